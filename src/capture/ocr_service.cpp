#include "capture/ocr_service.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace quillet {

std::vector<std::string> restrictedRecognitionLanguages(const std::vector<std::string>& supported) {
    std::vector<std::string> kept;
    for (std::string_view preferred : kPreferredRecognitionLanguages) {
        if (std::find(supported.begin(), supported.end(), preferred) != supported.end())
            kept.emplace_back(preferred);
    }
    return kept;
}

std::string OCRService::assembleText(const RecognitionResults& results) {
    if (!results.observations) return {};
    const auto& observations = *results.observations;
    // A result list with anything but text observations is not read at all.
    for (const auto& o : observations)
        if (o.kind != RecognitionObservation::Kind::text) return {};
    std::string text;
    bool first = true;
    for (const auto& o : observations) {
        const auto top = o.topCandidates(1);
        if (top.empty()) continue;
        if (!first) text += '\n';
        text += top.front().string;
        first = false;
    }
    return text;
}

OCRService::OCRService(RecognitionEngine& engine, BackgroundQueue& background, MainQueue& main)
    : engine_(engine), background_(background), main_(main) {}

void OCRService::recognize(Image image, Completion completion) {
    RecognitionRequest request;
    request.recognitionLevel = RecognitionLevel::accurate;
    request.usesLanguageCorrection = true;
    request.automaticallyDetectsLanguage = true;

    // A failing query counts as an empty list and is not reported.
    std::vector<std::string> supported;
    auto answer = engine_.supportedRecognitionLanguages(request);
    if (auto* list = std::get_if<std::vector<std::string>>(&answer)) supported = std::move(*list);
    auto languages = restrictedRecognitionLanguages(supported);
    if (!languages.empty()) request.recognitionLanguages = std::move(languages);

    // Shared so that the queued work, the result handler and the deliveries all keep it alive.
    auto shared = std::make_shared<Completion>(std::move(completion));
    MainQueue& main = main_;
    RecognitionEngine& engine = engine_;
    background_.run(
        [&engine, &main, shared, request = std::move(request), image = std::move(image)] {
            auto deliver = [&main, shared](OCRResult result) {
                main.post([shared, result = std::move(result)]() mutable {
                    if (*shared) (*shared)(std::move(result));
                });
            };
            auto handler = [&deliver](const RecognitionResults& results) {
                if (results.error) {
                    deliver(OCRError::vision(results.error->description));
                    return;
                }
                std::string text = assembleText(results);
                if (text.empty())
                    deliver(OCRError::noText());
                else
                    deliver(std::move(text));
            };
            if (auto error = engine.perform(request, image, handler))
                deliver(OCRError::vision(error->description));
        });
}

}  // namespace quillet
