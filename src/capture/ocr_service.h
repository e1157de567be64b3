#pragma once
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "capture/ocr_result.h"
#include "capture/recognition_engine.h"
#include "platform/background_queue.h"
#include "platform/main_queue.h"

namespace quillet {

// The recognition languages, highest priority first. The order is handed to the engine.
inline constexpr std::array<std::string_view, 15> kPreferredRecognitionLanguages = {
    "ar-SA", "ars-SA",  "en-US",   "fr-FR", "de-DE", "es-ES", "it-IT", "pt-BR",
    "ru-RU", "zh-Hans", "zh-Hant", "ja-JP", "ko-KR", "tr-TR", "nl-NL"};

// The preferred identifiers that `supported` holds (exact string equality), in preferred order.
std::vector<std::string> restrictedRecognitionLanguages(const std::vector<std::string>& supported);

// Turns one image into text with the engine: configures the request on the calling thread,
// performs it on the background queue and delivers the result through the main queue.
//
// The service is the one owner of the work it queued. Destroying it cancels that work and
// waits only for a `perform` that is running at that moment (which stops at its next step);
// queued work left behind on the background queue then does nothing and touches neither the
// engine nor the main queue. So the engine may be destroyed right after the service, and
// quitting never waits for queued captures.
class OCRService final : public TextRecognizing {
  public:
    OCRService(RecognitionEngine& engine, BackgroundQueue& background, MainQueue& main);
    ~OCRService() override;
    OCRService(const OCRService&) = delete;
    OCRService& operator=(const OCRService&) = delete;

    void recognize(Image image, Completion completion) override;
    void cancel() override;

    // The text of one run's results: the best candidate of each text observation joined by
    // line feeds; an empty string when there is nothing to join.
    static std::string assembleText(const RecognitionResults& results);

  private:
    struct Shared;
    RecognitionEngine& engine_;
    BackgroundQueue& background_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace quillet
