#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capture/recognition_engine.h"
#include "platform/background_queue.h"

namespace quillet::test {

// An engine that answers from a script: a supported list (or a query error), the results it
// hands to the handler and the error `perform` returns. Records every request it sees.
class FakeRecognitionEngine final : public RecognitionEngine {
  public:
    SupportedLanguages supported = std::vector<std::string>{};
    std::optional<RecognitionResults> results = RecognitionResults{};  // nothing: no handler call
    std::optional<EngineError> performError;

    std::vector<RecognitionRequest> queried;
    std::vector<RecognitionRequest> performed;
    // Runs inside `perform`, before the handler: a test's stand-in for a step of the work.
    std::function<void(const RecognitionRequest&)> duringPerform;

    SupportedLanguages supportedRecognitionLanguages(const RecognitionRequest& r) override {
        queried.push_back(r);
        return supported;
    }
    std::optional<EngineError> perform(const RecognitionRequest& r, const Image&,
                                       const ResultHandler& handler) override {
        performed.push_back(r);
        if (duringPerform) duringPerform(r);
        if (r.cancellation.cancelled()) return std::nullopt;
        if (results) handler(*results);
        return performError;
    }
};

// Keeps tasks until the test runs them.
class ManualBackgroundQueue final : public BackgroundQueue {
  public:
    void run(Task task) override { tasks.push_back(std::move(task)); }
    void runAll() {
        auto now = std::move(tasks);
        tasks.clear();
        for (auto& t : now) t();
    }
    std::vector<Task> tasks;
};

// Runs each task at once, inside `run`: the harshest case for "never before recognize returns".
class InlineBackgroundQueue final : public BackgroundQueue {
  public:
    void run(Task task) override { task(); }
};

inline RecognitionObservation textObservation(std::vector<std::string> candidates) {
    RecognitionObservation o;
    for (auto& c : candidates) o.candidates.push_back({std::move(c), 0.5f});
    return o;
}

}  // namespace quillet::test
