#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "capture/recognition_engine.h"
#include "recognition/script.h"

namespace quillet {

// Recognition with Tesseract's LSTM models.
//
// Supported identifiers are those whose model is installed. The crop is prepared for the
// models (see screen_text_image.h); Tesseract's layout analysis finds its lines, and the
// recognition policy (see recognition/line_choice.h) chooses per line which model sets read
// it. This class only runs Tesseract: it reads lines with model sets on a small pool of worker
// threads, each Tesseract object loaded, used and destroyed on one of them. Model sets unused
// for a while are released; English stays loaded. `perform` may be called from any thread.
class TesseractEngine final : public RecognitionEngine {
  public:
    // Room for every model set the recognition uses with Debian's 14 models at once (a copy of
    // English on each of four workers among them), so that none is loaded again, and not much
    // more.
    static std::size_t defaultModelBudget();

    struct Options {
        // Worker threads; 0 picks up to four, one per core.
        std::size_t threads = 0;
        std::chrono::steady_clock::duration idleRelease = std::chrono::seconds(60);
        // What the loaded model sets may take together, by their estimated size (0: no limit);
        // the least recently used ones make room for others.
        std::size_t modelBudget = defaultModelBudget();
        // Workers that may hold a copy of English at once; 0: every worker. English reads every
        // line of every crop first, and a copy of it is small: on every worker the five lines
        // of a crop take two reads' time on four workers instead of three.
        std::size_t englishCopies = 0;
        // Workers that may hold a copy of any other model set at once, where it fits the budget:
        // a set that reads every line of a crop (the first guess, an accented language) then
        // reads them on two workers.
        std::size_t copies = 2;
    };

    explicit TesseractEngine(std::optional<std::string> tessdataDirectory = defaultDirectory());
    TesseractEngine(std::optional<std::string> tessdataDirectory, Options options);
    ~TesseractEngine() override;
    TesseractEngine(const TesseractEngine&) = delete;
    TesseractEngine& operator=(const TesseractEngine&) = delete;

    // Loads English ahead, so that the first recognition does not wait for it.
    void warmUp();

    SupportedLanguages supportedRecognitionLanguages(const RecognitionRequest& request) override;
    std::optional<EngineError> perform(const RecognitionRequest& request, const Image& image,
                                       const ResultHandler& handler) override;

    // How many Tesseract model sets are loaded now, over all workers.
    std::size_t loadedModelSets() const;

    static std::optional<std::string> defaultDirectory();

    // Whether the linked Tesseract runs OpenMP threads in recognition: those spin-wait beside
    // the workers, and their number is fixed when the process starts (see
    // capture/openmp_thread_limit.h).
    static bool runsOpenMPThreads();

  private:
    class Pool;
    std::optional<std::string> directory_;
    std::unique_ptr<Pool> pool_;
    // The main script of the last capture: the first guess for the next one.
    std::atomic<Script> lastScript_ = Script::latin;
};

}  // namespace quillet
