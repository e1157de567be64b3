#pragma once
#include <functional>
#include <string>
#include <variant>

#include "platform/image.h"

namespace quillet {

// Why recognition delivered no text. `engine` carries the engine's error description.
struct OCRError {
    enum class Kind { engine, noText };
    Kind kind = Kind::noText;
    std::string description;  // localized description of the engine's error (engine only)

    static OCRError engine(std::string description) {
        return {Kind::engine, std::move(description)};
    }
    static OCRError noText() { return {Kind::noText, {}}; }
    friend bool operator==(const OCRError&, const OCRError&) = default;
};

// The recognized text (never empty) or the error.
using OCRResult = std::variant<std::string, OCRError>;

// Recognizes text in an image off the main thread and calls the completion once, on the main
// thread, never before `recognize` has returned.
class TextRecognizing {
  public:
    using Completion = std::function<void(OCRResult)>;
    virtual ~TextRecognizing() = default;
    virtual void recognize(Image image, Completion completion) = 0;
    // Abandons every recognition whose completion has not run yet: queued ones never start,
    // a running one stops at its next step, and none of their completions is called. Call it
    // on the main thread (the thread completions run on). Later recognitions are not affected.
    virtual void cancel() = 0;
};

}  // namespace quillet
