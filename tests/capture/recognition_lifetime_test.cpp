// Quitting while recognitions are queued and one is running, with the real worker thread and
// the objects declared in the program's order (worker, engine, service): destruction must
// neither crash (under AddressSanitizer a queued job that reached a destroyed engine shows as
// "pure virtual method called" or a use after scope) nor wait for the queued captures.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/ocr_service.h"
#include "capture/worker_thread_queue.h"

namespace quillet {
namespace {

// Performs like a long recognition: announces that it started, then works in small steps
// until its request is cancelled.
class LongRecognitionEngine final : public RecognitionEngine {
  public:
    SupportedLanguages supportedRecognitionLanguages(const RecognitionRequest&) override {
        return std::vector<std::string>{"en-US"};
    }
    std::optional<EngineError> perform(const RecognitionRequest& request, const Image&,
                                       const ResultHandler& handler) override {
        {
            std::lock_guard lock(mutex);
            ++started;
        }
        startedSignal.notify_all();
        while (!request.cancellation.cancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++stopped;
        (void)handler;
        return std::nullopt;
    }

    void waitUntilStarted() {
        std::unique_lock lock(mutex);
        startedSignal.wait(lock, [this] { return started > 0; });
    }

    std::mutex mutex;
    std::condition_variable startedSignal;
    int started = 0;
    std::atomic<int> stopped = 0;
};

// A main queue that only collects what is posted to it, from any thread.
class CollectingMainQueue final : public MainQueue {
  public:
    void post(Task task) override {
        std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
    }
    void after(double, Task task) override { post(std::move(task)); }
    std::mutex mutex;
    std::vector<Task> tasks;
};

TEST(RecognitionLifetimeTest, QuittingDuringRecognitionStopsItAndSkipsQueuedCaptures) {
    CollectingMainQueue main;
    std::atomic<int> completions = 0;
    int started = 0;
    int stopped = 0;
    {
        // Records what the engine saw once the service is gone and before the engine goes.
        struct Record {
            LongRecognitionEngine& engine;
            int& started;
            int& stopped;
            ~Record() {
                std::lock_guard lock(engine.mutex);
                started = engine.started;
                stopped = engine.stopped;
            }
        };
        WorkerThreadQueue worker;
        LongRecognitionEngine engine;
        Record record{engine, started, stopped};
        OCRService service(engine, worker, main);
        for (int i = 0; i < 3; ++i) service.recognize(Image{}, [&](OCRResult) { ++completions; });
        engine.waitUntilStarted();
        // Leaving the scope destroys the service, the engine, then the worker.
    }
    EXPECT_EQ(started, 1) << "a queued capture started after quitting began";
    EXPECT_EQ(stopped, 1) << "the running recognition was not asked to stop";
    for (auto& task : main.tasks) task();
    EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace quillet
