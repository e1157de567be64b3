#pragma once
// Which Tesseract models stand behind the program's language identifiers, which script each
// model reads, and where the models are installed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recognition/script.h"

namespace quillet {

struct TessdataLanguage {
    std::string_view identifier;  // "en-US"
    std::string_view model;       // "eng": <model>.traineddata
    std::string_view package;     // Debian package that installs the model
    Script script;
};

// The identifiers the engine knows, in the program's priority order. "ar-SA" and "ars-SA"
// share one model.
const std::vector<TessdataLanguage>& tessdataLanguages();
const TessdataLanguage* tessdataLanguage(std::string_view identifier);

// The tessdata directory: $TESSDATA_PREFIX when set (with or without a trailing "tessdata"
// level), else the first existing one of Debian's Tesseract 5 and 4 directories.
std::optional<std::string> findTessdataDirectory();

// What the Tesseract library builds for a loaded model besides the LSTM recognizer's data: a
// library with the legacy engine also builds that engine's classifier tables for each
// character and its table of look-alike characters, which LSTM recognition never reads.
enum class ModelTables { lstmOnly, withLegacyEngine };

// About how many bytes Tesseract takes for <dir>/<model>.traineddata once loaded for its LSTM
// recognizer, from the sizes of the file's parts (0 when it cannot be read).
std::size_t modelBytes(const std::string& dir, std::string_view model, ModelTables tables);

// True when the model's own characters include the whole Latin alphabet (the Chinese and
// Japanese models do: they read Latin words inside their lines themselves).
bool modelHasLatinAlphabet(const std::string& dir, std::string_view model);

// True when <dir>/<model>.traineddata exists and is not empty.
bool modelInstalled(const std::string& dir, std::string_view model);

}  // namespace quillet
