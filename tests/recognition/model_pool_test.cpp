#include "recognition/model_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace quillet {
namespace {

using namespace std::chrono_literals;

// A model that remembers the thread that made it and checks every use and its destruction
// happen there.
struct ThreadBoundModel {
    explicit ThreadBoundModel(std::string n, std::atomic<int>& wrong, std::atomic<int>& alive)
        : name(std::move(n)), owner(std::this_thread::get_id()), wrongThread(wrong), alive(alive) {
        ++alive;
    }
    ~ThreadBoundModel() {
        if (std::this_thread::get_id() != owner) ++wrongThread;
        --alive;
    }
    void use() const {
        if (std::this_thread::get_id() != owner) ++wrongThread;
    }
    std::string name;
    std::thread::id owner;
    std::atomic<int>& wrongThread;
    std::atomic<int>& alive;
};

struct Counters {
    std::atomic<int> wrongThread = 0;
    std::atomic<int> alive = 0;
    std::atomic<int> loads = 0;
};

ModelPool<ThreadBoundModel>::Load loader(Counters& c) {
    return [&c](const std::string& name, std::string& error) {
        ++c.loads;
        if (name == "missing") {
            error = "no such model";
            return std::unique_ptr<ThreadBoundModel>();
        }
        return std::make_unique<ThreadBoundModel>(name, c.wrongThread, c.alive);
    };
}

// Waits until `n` jobs reported.
struct Done {
    void report() {
        std::lock_guard lock(mutex);
        ++count;
        changed.notify_all();
    }
    void waitFor(int n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return count >= n; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

TEST(ModelPoolTest, EachModelLivesOnOneThreadAndOnlyTheSharedOneIsCopied) {
    Counters c;
    std::mutex mutex;
    std::map<std::string, std::set<const ThreadBoundModel*>> instances;
    std::map<const ThreadBoundModel*, std::thread::id> users;
    {
        ModelPool<ThreadBoundModel> pool(loader(c), {4, 60s, "eng", nullptr});
        Done done;
        const std::vector<std::string> names = {"eng", "rus+eng", "ara+eng", "chi_sim+eng"};
        int jobs = 0;
        for (int round = 0; round < 8; ++round) {
            for (const auto& name : names) {
                ++jobs;
                pool.submit(name, [&, name](ThreadBoundModel* m, const std::string&) {
                    ASSERT_NE(m, nullptr);
                    m->use();
                    EXPECT_EQ(m->name, name);
                    std::this_thread::sleep_for(1ms);  // long enough for jobs to overlap
                    {
                        std::lock_guard lock(mutex);
                        instances[name].insert(m);
                    }
                    done.report();
                });
            }
        }
        done.waitFor(jobs);
        std::string error;
        Done failed;
        pool.submit("missing", [&](ThreadBoundModel* m, const std::string& e) {
            EXPECT_EQ(m, nullptr);
            error = e;
            failed.report();
        });
        failed.waitFor(1);
        EXPECT_EQ(error, "no such model");
    }
    EXPECT_EQ(c.wrongThread, 0) << "a model was used or destroyed off its thread";
    EXPECT_EQ(c.alive, 0) << "the pool left models behind";
    for (const char* pinned : {"rus+eng", "ara+eng", "chi_sim+eng"})
        EXPECT_EQ(instances[pinned].size(), 1u) << pinned << " was loaded more than once";
    EXPECT_GE(instances["eng"].size(), 1u);
}

TEST(ModelPoolTest, UnusedModelsAreReleasedButOneCopyOfTheSharedOneStays) {
    Counters c;
    std::atomic<int> releases = 0;
    ModelPool<ThreadBoundModel> pool(loader(c), {2, 40ms, "eng", [&] { ++releases; }});
    Done done;
    for (const char* name : {"eng", "kor+eng", "fra"})
        pool.submit(name, [&](ThreadBoundModel*, const std::string&) { done.report(); });
    done.waitFor(3);
    // Released after the idle time: a positive signal, awaited without a fixed sleep.
    while (pool.loadedModels() > 1) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(pool.loadedModels(), 1u);
    EXPECT_GE(releases, 1);
    // The remaining model is English, used again without a new load.
    const int loads = c.loads;
    pool.submit("eng", [&](ThreadBoundModel* m, const std::string&) {
        EXPECT_EQ(m->name, "eng");
        done.report();
    });
    done.waitFor(4);
    EXPECT_EQ(c.loads, loads);
}

TEST(ModelPoolTest, DestructionAnswersQueuedJobsWithoutAModelAndJoins) {
    Counters c;
    std::atomic<int> withModel = 0, without = 0;
    std::mutex gate;
    std::unique_lock hold(gate);
    Done started;
    {
        ModelPool<ThreadBoundModel> pool(loader(c), {1, 60s, "eng", nullptr});
        pool.submit("eng", [&](ThreadBoundModel* m, const std::string&) {
            started.report();
            std::lock_guard wait(gate);  // runs until the test lets it go
            if (m) ++withModel;
        });
        for (int i = 0; i < 3; ++i)
            pool.submit("eng", [&](ThreadBoundModel* m, const std::string&) {
                if (m)
                    ++withModel;
                else
                    ++without;
            });
        started.waitFor(1);
        std::thread release([&] {
            std::this_thread::sleep_for(20ms);
            hold.unlock();
        });
        release.detach();
    }
    EXPECT_EQ(withModel, 1);
    EXPECT_EQ(without, 3);
    EXPECT_EQ(c.alive, 0);
    EXPECT_EQ(c.wrongThread, 0);
}

}  // namespace
}  // namespace quillet
