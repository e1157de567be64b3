#include "capture/tessdata_languages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace quillet {

const std::vector<TessdataLanguage>& tessdataLanguages() {
    static const std::vector<TessdataLanguage> table = {
        {"ar-SA", "ara", "tesseract-ocr-ara", Script::arabic},
        {"ars-SA", "ara", "tesseract-ocr-ara", Script::arabic},
        {"en-US", "eng", "tesseract-ocr-eng", Script::latin},
        {"fr-FR", "fra", "tesseract-ocr-fra", Script::latin},
        {"de-DE", "deu", "tesseract-ocr-deu", Script::latin},
        {"es-ES", "spa", "tesseract-ocr-spa", Script::latin},
        {"it-IT", "ita", "tesseract-ocr-ita", Script::latin},
        {"pt-BR", "por", "tesseract-ocr-por", Script::latin},
        {"ru-RU", "rus", "tesseract-ocr-rus", Script::cyrillic},
        {"zh-Hans", "chi_sim", "tesseract-ocr-chi-sim", Script::hanSimplified},
        {"zh-Hant", "chi_tra", "tesseract-ocr-chi-tra", Script::hanTraditional},
        {"ja-JP", "jpn", "tesseract-ocr-jpn", Script::japanese},
        {"ko-KR", "kor", "tesseract-ocr-kor", Script::korean},
        {"tr-TR", "tur", "tesseract-ocr-tur", Script::latin},
        {"nl-NL", "nld", "tesseract-ocr-nld", Script::latin},
    };
    return table;
}

const TessdataLanguage* tessdataLanguage(std::string_view identifier) {
    for (const auto& l : tessdataLanguages())
        if (l.identifier == identifier) return &l;
    return nullptr;
}

namespace fs = std::filesystem;

static bool isDirectory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

std::optional<std::string> findTessdataDirectory() {
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) {
        const fs::path p(prefix);
        if (isDirectory(p / "tessdata")) return (p / "tessdata").string();
        if (isDirectory(p)) return p.string();
        return std::nullopt;
    }
    for (const char* dir : {"/usr/share/tesseract-ocr/5/tessdata",
                            "/usr/share/tesseract-ocr/4.00/tessdata", "/usr/share/tessdata"})
        if (isDirectory(dir)) return std::string(dir);
    return std::nullopt;
}

namespace {

enum Part { lstm = 17, puncDawg = 18, wordDawg = 19, numberDawg = 20, lstmUnicharset = 21 };

// A traineddata file starts with the number of its parts (int32) and each part's offset
// (int64, -1 for a missing part), little-endian; a part runs to the next present one.
struct Parts {
    std::vector<std::int64_t> offsets;
    std::uintmax_t fileSize = 0;
    std::size_t size(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= offsets.size()) return 0;
        const std::int64_t start = offsets[static_cast<std::size_t>(index)];
        if (start < 0) return 0;
        auto end = static_cast<std::int64_t>(fileSize);
        for (std::size_t i = static_cast<std::size_t>(index) + 1; i < offsets.size(); ++i)
            if (offsets[i] >= 0) {
                end = offsets[i];
                break;
            }
        return end > start ? static_cast<std::size_t>(end - start) : 0;
    }
};

fs::path modelPath(const std::string& dir, std::string_view model) {
    return fs::path(dir) / (std::string(model) + ".traineddata");
}

std::optional<Parts> readParts(const fs::path& path, std::ifstream& in) {
    Parts parts;
    std::error_code ec;
    parts.fileSize = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    in.open(path, std::ios::binary);
    std::int32_t count = 0;
    in.read(reinterpret_cast<char*>(&count), sizeof count);
    if (!in || count <= 0 || count > 100) return std::nullopt;
    parts.offsets.resize(static_cast<std::size_t>(count));
    in.read(reinterpret_cast<char*>(parts.offsets.data()),
            static_cast<std::streamsize>(parts.offsets.size() * sizeof(std::int64_t)));
    if (!in) return std::nullopt;
    return parts;
}

}  // namespace

// Measured on Debian's models (within about 15 % for all 14): word lists take about their size
// in memory, the network about twice its size, the character set about 20 times its size, and
// each instance a quarter of a MiB more. A library with the legacy engine makes the character
// set's tables about 160 times its size (its classifier templates) and adds Tesseract's table
// of characters that look alike in any language, about 8 MiB, to every model with a Latin
// alphabet.
std::size_t modelBytes(const std::string& dir, std::string_view model, ModelTables tables) {
    constexpr std::size_t kInstance = std::size_t(256) << 10;
    constexpr std::size_t kLookAlikeTable = std::size_t(8) << 20;
    const bool legacy = tables == ModelTables::withLegacyEngine;
    std::ifstream in;
    const std::optional<Parts> parts = readParts(modelPath(dir, model), in);
    if (!parts) return 0;
    if (parts->size(lstm) == 0) return parts->fileSize * 2;
    std::size_t bytes = kInstance + parts->size(puncDawg) + parts->size(wordDawg) +
                        parts->size(numberDawg) + 2 * parts->size(lstm) +
                        (legacy ? 160 : 20) * parts->size(lstmUnicharset);
    if (!legacy) return bytes;
    for (const auto& l : tessdataLanguages())
        if (l.model == model) {
            if (l.script == Script::latin) bytes += kLookAlikeTable;
            break;
        }
    return bytes;
}

// The character set is text: the number of characters on the first line, then one line per
// character that starts with it.
bool modelHasLatinAlphabet(const std::string& dir, std::string_view model) {
    std::ifstream in;
    const std::optional<Parts> parts = readParts(modelPath(dir, model), in);
    const std::size_t size = parts ? parts->size(lstmUnicharset) : 0;
    if (size == 0) return false;
    std::string text(size, '\0');
    in.seekg(parts->offsets[lstmUnicharset]);
    in.read(text.data(), static_cast<std::streamsize>(size));
    if (!in) return false;
    std::vector<bool> seen(52, false);
    std::size_t at = text.find('\n');
    while (at != std::string::npos && at + 2 < text.size()) {
        const char c = text[at + 1];
        if (text[at + 2] == ' ' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            seen[static_cast<std::size_t>(c >= 'a' ? c - 'a' + 26 : c - 'A')] = true;
        at = text.find('\n', at + 1);
    }
    return std::all_of(seen.begin(), seen.end(), [](bool b) { return b; });
}

bool modelInstalled(const std::string& dir, std::string_view model) {
    std::error_code ec;
    const auto size = fs::file_size(modelPath(dir, model), ec);
    return !ec && size > 0;
}

}  // namespace quillet
