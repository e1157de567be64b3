#pragma once
// The text-recognition engine behind OCRService.
//
// It mirrors the shape of a request-based recognizer: OCRService configures a request (level,
// language correction, automatic language detection, recognition languages), asks the engine
// which language identifiers it supports for that request, and then has the engine perform the
// request on one image. The engine calls the result handler while `perform` runs, on the
// calling thread, and `perform` itself reports whether performing failed. The two failure
// reports are independent: an engine may use either or both.
//
// A request carries a cancellation token. A running `perform` checks it between its steps
// (lines, probes) and, once it is raised, returns as soon as it can without calling the
// handler; what it would have delivered is dropped.
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "capture/cancellation.h"
#include "platform/image.h"

namespace quillet {

enum class RecognitionLevel { accurate = 0, fast = 1 };

// An error of the engine; only its description is shown to the user.
struct EngineError {
    std::string description;
    friend bool operator==(const EngineError&, const EngineError&) = default;
};

struct RecognitionRequest {
    RecognitionLevel recognitionLevel = RecognitionLevel::accurate;
    bool usesLanguageCorrection = false;
    bool automaticallyDetectsLanguage = false;
    // Language identifiers in priority order. Empty leaves the engine's default languages.
    std::vector<std::string> recognitionLanguages;
    // Raised by the asker to stop the request; each request gets a flag of its own.
    CancellationToken cancellation;
};

// One candidate reading of an observation.
struct RecognizedText {
    std::string string;
    float confidence = 0;  // 0..1
};

// One thing the engine found in the image. Only text observations carry candidates; an engine
// may report other kinds of observation too.
struct RecognitionObservation {
    enum class Kind { text, other };
    Kind kind = Kind::text;
    std::vector<RecognizedText> candidates;  // best first, possibly empty

    // At most `count` candidates, best first.
    std::vector<RecognizedText> topCandidates(std::size_t count) const {
        std::vector<RecognizedText> out(candidates.begin(),
                                        candidates.begin() + std::min(count, candidates.size()));
        return out;
    }
};

// What the engine hands to the result handler: the observations in the engine's own order
// (absent when it has none to give), or an error.
struct RecognitionResults {
    std::optional<std::vector<RecognitionObservation>> observations;
    std::optional<EngineError> error;
};

class RecognitionEngine {
  public:
    using ResultHandler = std::function<void(const RecognitionResults&)>;
    using SupportedLanguages = std::variant<std::vector<std::string>, EngineError>;

    virtual ~RecognitionEngine() = default;

    // The language identifiers the engine can recognize with the request's settings. Cheap and
    // safe to call on any thread.
    virtual SupportedLanguages supportedRecognitionLanguages(const RecognitionRequest& request) = 0;

    // Runs the request on the image synchronously on the calling thread, calling `handler`
    // once while it runs (not at all once the request's token is raised). Returns an error
    // when performing failed.
    virtual std::optional<EngineError> perform(const RecognitionRequest& request,
                                               const Image& image,
                                               const ResultHandler& handler) = 0;
};

}  // namespace quillet
