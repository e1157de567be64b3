#include "capture/tessdata_languages.h"

#include <cstdlib>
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

std::size_t modelMegabytes(std::string_view model) {
    static const std::vector<std::pair<std::string_view, std::size_t>> sizes = {
        {"eng", 22},     {"fra", 17},     {"deu", 18}, {"spa", 19}, {"ita", 20},
        {"por", 18},     {"tur", 22},     {"nld", 27}, {"ara", 10}, {"rus", 17},
        {"chi_sim", 51}, {"chi_tra", 55}, {"jpn", 41}, {"kor", 19}};
    for (const auto& [name, mb] : sizes)
        if (name == model) return mb;
    return 30;
}

bool modelInstalled(const std::string& dir, std::string_view model) {
    std::error_code ec;
    const auto size = fs::file_size(fs::path(dir) / (std::string(model) + ".traineddata"), ec);
    return !ec && size > 0;
}

}  // namespace quillet
