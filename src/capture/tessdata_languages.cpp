#include "capture/tessdata_languages.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <filesystem>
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

// A traineddata file starts with the number of its parts (int32) and each part's offset
// (int64, -1 for a missing part), little-endian; a part runs to the next present one.
// Measured on Debian's models (within about 10 % for all 14): word lists take about their size
// in memory, the network about twice its size, and the character set about 160 times its size
// (per-character tables); every model with a Latin alphabet also builds Tesseract's table of
// characters that look alike in any language, about 8 MiB.
std::size_t modelBytes(const std::string& dir, std::string_view model) {
    enum Part { lstm = 17, puncDawg = 18, wordDawg = 19, numberDawg = 20, unicharset = 21 };
    constexpr std::size_t kLookAlikeTable = std::size_t(8) << 20;
    const fs::path path = fs::path(dir) / (std::string(model) + ".traineddata");
    std::error_code ec;
    const auto fileSize = fs::file_size(path, ec);
    if (ec) return 0;
    std::ifstream in(path, std::ios::binary);
    std::int32_t count = 0;
    in.read(reinterpret_cast<char*>(&count), sizeof count);
    if (!in || count <= unicharset || count > 100) return fileSize * 2;
    std::vector<std::int64_t> offsets(static_cast<std::size_t>(count));
    in.read(reinterpret_cast<char*>(offsets.data()),
            static_cast<std::streamsize>(offsets.size() * sizeof(std::int64_t)));
    if (!in) return fileSize * 2;
    auto part = [&](int index) -> std::size_t {
        const std::int64_t start = offsets[static_cast<std::size_t>(index)];
        if (start < 0) return 0;
        std::int64_t end = static_cast<std::int64_t>(fileSize);
        for (std::size_t i = static_cast<std::size_t>(index) + 1; i < offsets.size(); ++i)
            if (offsets[i] >= 0) {
                end = offsets[i];
                break;
            }
        return end > start ? static_cast<std::size_t>(end - start) : 0;
    };
    if (part(lstm) == 0) return fileSize * 2;
    std::size_t bytes = part(puncDawg) + part(wordDawg) + part(numberDawg) + 2 * part(lstm) +
                        160 * part(unicharset);
    for (const auto& l : tessdataLanguages())
        if (l.model == model) {
            if (l.script == Script::latin) bytes += kLookAlikeTable;
            break;
        }
    return bytes;
}

bool modelInstalled(const std::string& dir, std::string_view model) {
    std::error_code ec;
    const auto size = fs::file_size(fs::path(dir) / (std::string(model) + ".traineddata"), ec);
    return !ec && size > 0;
}

}  // namespace quillet
