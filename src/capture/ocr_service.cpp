#include "capture/ocr_service.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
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

// What the queued work shares with the service. The work holds it by shared pointer, so it
// outlives the service; `engine` and `main` are cleared when the service goes, after any
// `perform` that was running has returned.
struct OCRService::Shared {
    std::mutex mutex;
    std::condition_variable idle;
    RecognitionEngine* engine = nullptr;
    MainQueue* main = nullptr;
    int running = 0;                            // performs in progress
    std::vector<CancellationToken> unfinished;  // of recognitions not yet delivered

    void forget(const CancellationToken& token) {
        std::lock_guard lock(mutex);
        std::erase(unfinished, token);
    }
};

OCRService::OCRService(RecognitionEngine& engine, BackgroundQueue& background, MainQueue& main)
    : engine_(engine), background_(background), shared_(std::make_shared<Shared>()) {
    shared_->engine = &engine;
    shared_->main = &main;
}

OCRService::~OCRService() {
    std::unique_lock lock(shared_->mutex);
    for (const auto& token : shared_->unfinished) token.cancel();
    shared_->unfinished.clear();
    shared_->idle.wait(lock, [this] { return shared_->running == 0; });
    shared_->engine = nullptr;
    shared_->main = nullptr;
}

void OCRService::cancel() {
    std::lock_guard lock(shared_->mutex);
    for (const auto& token : shared_->unfinished) token.cancel();
    shared_->unfinished.clear();
}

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
    {
        std::lock_guard lock(shared_->mutex);
        shared_->unfinished.push_back(request.cancellation);
    }

    // Shared so that the queued work, the result handler and the deliveries all keep it alive.
    auto done = std::make_shared<Completion>(std::move(completion));
    background_.run(
        [shared = shared_, done, request = std::move(request), image = std::move(image)] {
            const CancellationToken& token = request.cancellation;
            RecognitionEngine* engine = nullptr;
            MainQueue* main = nullptr;
            {
                std::lock_guard lock(shared->mutex);
                if (token.cancelled() || !shared->engine) return;
                engine = shared->engine;
                main = shared->main;
                ++shared->running;
            }
            bool delivered = false;
            auto deliver = [main, shared, done, token, &delivered](OCRResult result) {
                delivered = true;
                if (token.cancelled()) return;
                main->post([shared, done, token, result = std::move(result)]() mutable {
                    // Cancelled after the result was posted: dropped all the same.
                    if (token.cancelled()) return;
                    shared->forget(token);
                    if (*done) (*done)(std::move(result));
                });
            };
            auto handler = [&deliver](const RecognitionResults& results) {
                if (results.error) {
                    deliver(OCRError::engine(results.error->description));
                    return;
                }
                std::string text = assembleText(results);
                if (text.empty())
                    deliver(OCRError::noText());
                else
                    deliver(std::move(text));
            };
            auto error = engine->perform(request, image, handler);
            if (error) deliver(OCRError::engine(error->description));
            if (!delivered) shared->forget(token);
            std::lock_guard lock(shared->mutex);
            --shared->running;
            shared->idle.notify_all();
        });
}

}  // namespace quillet
