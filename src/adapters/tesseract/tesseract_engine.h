#pragma once
#include <memory>
#include <optional>
#include <string>

#include "capture/recognition_engine.h"
#include "platform/background_queue.h"

namespace quillet {

// Recognition with Tesseract's LSTM models.
//
// Supported identifiers are those whose model is installed. Per image the engine picks the
// script: it reads the widest line with English, and when that is not convincing probes the
// other scripts' models on that line and keeps the most confident one whose output is in its
// own script; the whole crop is then read with that script's models, plus English beside any
// non-Latin script for the Latin words inside such text. The crop is prepared for the models
// (see screen_text_image.h) and read as one block; lines come top to bottom, right-to-left
// lines in their reading (logical) order.
//
// Every Tesseract object lives on `worker`, the queue `perform` is called on: `perform` must
// only be called from tasks of that queue (OCRService does so), and the worker must outlive the
// engine. Loaded model sets stay in a cache bounded by their estimated resident size
// (`modelMegabytes`), least recently used first out.
class TesseractEngine final : public RecognitionEngine {
  public:
    explicit TesseractEngine(BackgroundQueue& worker,
                             std::optional<std::string> tessdataDirectory = defaultDirectory(),
                             std::size_t modelMegabytes = 120);
    ~TesseractEngine() override;
    TesseractEngine(const TesseractEngine&) = delete;
    TesseractEngine& operator=(const TesseractEngine&) = delete;

    // Queues the loading of the first model every image needs, so that the first recognition
    // does not wait for it.
    void warmUp();

    SupportedLanguages supportedRecognitionLanguages(const RecognitionRequest& request) override;
    std::optional<EngineError> perform(const RecognitionRequest& request, const Image& image,
                                       const ResultHandler& handler) override;

    static std::optional<std::string> defaultDirectory();

  private:
    class Models;
    BackgroundQueue& worker_;
    std::optional<std::string> directory_;
    std::shared_ptr<Models> models_;
};

}  // namespace quillet
