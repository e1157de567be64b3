#include "recognition/model_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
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
    std::mutex mutex;
    std::map<std::string, int> loadsOf;
    int loadsOfName(const std::string& name) {
        std::lock_guard lock(mutex);
        return loadsOf[name];
    }
};

ModelPool<ThreadBoundModel>::Load loader(Counters& c) {
    return [&c](const std::string& name, std::string& error) {
        ++c.loads;
        {
            std::lock_guard lock(c.mutex);
            ++c.loadsOf[name];
        }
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

// Jobs that use their model and report when done; a held one reports its start first and ends
// only once `gate` is free.
auto usingJobs(Done& started, Done& done, std::mutex& gate) {
    return [&](bool held) {
        return [&, held](ThreadBoundModel* m, const std::string&) {
            ASSERT_NE(m, nullptr);
            m->use();
            if (held) {
                started.report();
                std::lock_guard wait(gate);
            }
            done.report();
        };
    };
}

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

// Sizes of 10 per model against a budget of 20: English (the shared model, whose last copy
// stays) and one more fit.
ModelPool<ThreadBoundModel>::Options budgeted(std::size_t threads) {
    ModelPool<ThreadBoundModel>::Options o{threads, 60s, "eng", nullptr};
    o.budget = 20;
    o.size = [](const std::string&) { return std::size_t(10); };
    return o;
}

TEST(ModelPoolTest, OverTheBudgetTheLeastRecentlyUsedModelGoesAndIsLoadedAgainWhenAsked) {
    Counters c;
    {
        ModelPool<ThreadBoundModel> pool(loader(c), budgeted(1));
        Done done;
        int jobs = 0;
        // One at a time, each waited for: the order of use is the order here.
        auto use = [&](const std::string& name) {
            pool.submit(name, [&, name](ThreadBoundModel* m, const std::string&) {
                ASSERT_NE(m, nullptr);
                m->use();
                EXPECT_EQ(m->name, name);
                done.report();
            });
            done.waitFor(++jobs);
        };
        struct Step {
            const char* name;
            int loadsOfIt;  // after the step
            int alive;      // models loaded after the step
        };
        const Step steps[] = {
            {"eng", 1, 1}, {"rus", 1, 2},
            {"ara", 1, 2},                 // rus goes; English is the shared model's last copy
            {"eng", 1, 2}, {"rus", 2, 2},  // loaded again; ara goes
            {"rus", 2, 2}, {"ara", 2, 2},
        };
        for (const Step& s : steps) {
            use(s.name);
            // A model asked to go is destroyed by its worker between jobs: awaited, no sleep.
            while (c.alive > s.alive) std::this_thread::yield();
            EXPECT_EQ(c.loadsOfName(s.name), s.loadsOfIt) << s.name;
            EXPECT_EQ(c.alive, s.alive) << "after " << s.name;
            EXPECT_LE(pool.loadedSize(), 20u);
        }
    }
    EXPECT_EQ(c.wrongThread, 0) << "a model was used or destroyed off its thread";
    EXPECT_EQ(c.alive, 0);
}

TEST(ModelPoolTest, AModelThatAQueuedJobNeedsIsPassedOverWhenRoomIsMade) {
    Counters c;
    std::mutex gate;
    std::unique_lock hold(gate);
    Done started, done;
    {
        // No shared model, two workers, room for three models.
        ModelPool<ThreadBoundModel>::Options o{2, 60s, "", nullptr};
        o.budget = 30;
        o.size = [](const std::string&) { return std::size_t(10); };
        ModelPool<ThreadBoundModel> pool(loader(c), o);
        int jobs = 0;
        const auto job = usingJobs(started, done, gate);
        // a and c on the first worker, b on the second, used in that order.
        for (const char* name : {"a", "b", "c"}) {
            pool.submit(name, job(false));
            done.waitFor(++jobs);
        }
        // The first worker runs c, held, with a job for a queued behind it; d loads on the
        // second worker and needs room: a, the least recently used, is needed, so b goes.
        pool.submit("c", job(true));
        started.waitFor(1);
        pool.submit("a", job(false));
        pool.submit("d", job(false));
        done.waitFor(++jobs);
        // b is destroyed by its worker before d loads; a wrongly chosen a would stay alive
        // until the held job ends, so the wait is bounded.
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (c.alive > 3 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        EXPECT_EQ(c.alive, 3);
        hold.unlock();
        jobs += 2;
        done.waitFor(jobs);
        pool.submit("b", job(false));
        done.waitFor(++jobs);
    }
    EXPECT_EQ(c.loadsOfName("a"), 1) << "the queued job's model was dropped";
    EXPECT_EQ(c.loadsOfName("b"), 2) << "the model that went was not loaded again";
    EXPECT_EQ(c.wrongThread, 0) << "a model was used or destroyed off its thread";
    EXPECT_EQ(c.alive, 0);
}

TEST(ModelPoolTest, TheSharedModelIsCopiedOntoAtMostItsCopiesWorkers) {
    for (std::size_t copies : {1u, 2u, 4u}) {
        Counters c;
        std::mutex mutex;
        std::set<const ThreadBoundModel*> instances;
        {
            ModelPool<ThreadBoundModel>::Options o{4, 60s, "eng", nullptr};
            o.sharedCopies = copies;
            ModelPool<ThreadBoundModel> pool(loader(c), o);
            Done done;
            for (int i = 0; i < 32; ++i)
                pool.submit("eng", [&](ThreadBoundModel* m, const std::string&) {
                    m->use();
                    std::this_thread::sleep_for(1ms);  // long enough for jobs to overlap
                    {
                        std::lock_guard lock(mutex);
                        instances.insert(m);
                    }
                    done.report();
                });
            done.waitFor(32);
        }
        EXPECT_LE(instances.size(), copies);
        EXPECT_GE(instances.size(), 1u);
        EXPECT_EQ(c.wrongThread, 0);
    }
}

// English, a and b are loaded, and English is busy when another English job comes while a
// worker is free. A second copy is made only where the budget has room beside the three;
// otherwise the job waits for the busy copy and nothing is sent away.
TEST(ModelPoolTest, AnotherCopyOfTheSharedModelIsMadeOnlyWhereItFits) {
    struct Case {
        std::size_t budget;
        int englishLoads;
        int loadsOfA;  // a is the least recently used, the one a copy would send away
    };
    for (const Case& k : {Case{30, 1, 1}, Case{40, 2, 1}}) {
        Counters c;
        std::mutex gate;
        std::unique_lock hold(gate);
        Done started, done;
        {
            // Three workers: whichever took a and b, one is left that never ran a job.
            ModelPool<ThreadBoundModel>::Options o = budgeted(3);
            o.budget = k.budget;
            o.sharedCopies = 2;
            ModelPool<ThreadBoundModel> pool(loader(c), o);
            int jobs = 0;
            const auto job = usingJobs(started, done, gate);
            for (const char* name : {"eng", "a", "b"}) {
                pool.submit(name, job(false));
                done.waitFor(++jobs);
            }
            pool.submit("eng", job(true));
            started.waitFor(1);
            pool.submit("eng", job(false));
            if (k.englishLoads == 2) done.waitFor(jobs + 1);  // read by the new copy meanwhile
            hold.unlock();
            jobs += 2;
            done.waitFor(jobs);
            for (const char* name : {"a", "b"}) {
                pool.submit(name, job(false));
                done.waitFor(++jobs);
            }
            EXPECT_LE(pool.loadedSize(), k.budget);
        }
        EXPECT_EQ(c.loadsOfName("eng"), k.englishLoads) << "budget " << k.budget;
        EXPECT_EQ(c.loadsOfName("a"), k.loadsOfA) << "budget " << k.budget;
        EXPECT_EQ(c.loadsOfName("b"), 1) << "budget " << k.budget;
        EXPECT_EQ(c.wrongThread, 0);
        EXPECT_EQ(c.alive, 0);
    }
}

// A model other than the shared one gets another copy only where a job would wait for more
// than one job of it, up to its copies and where it fits; the copy reads while the first is
// busy.
TEST(ModelPoolTest, AnotherCopyOfAnyModelIsMadeWhereAJobWouldWaitAndItFits) {
    struct Case {
        std::size_t copies;
        std::size_t budget;  // each model takes 10
        int loadsOfA;
    };
    for (const Case& k : {Case{1, 0, 1}, Case{2, 0, 2}, Case{2, 15, 1}, Case{4, 0, 2}}) {
        Counters c;
        std::mutex gate;
        std::unique_lock hold(gate);
        Done started, done;
        {
            ModelPool<ThreadBoundModel>::Options o = budgeted(3);
            o.budget = k.budget;
            o.copies = k.copies;
            ModelPool<ThreadBoundModel> pool(loader(c), o);
            const auto job = usingJobs(started, done, gate);
            pool.submit("a", job(true));
            started.waitFor(1);
            // The second job waits for one job only: it queues behind the held one. The third
            // would wait for two.
            pool.submit("a", job(false));
            pool.submit("a", job(false));
            if (k.loadsOfA == 2) done.waitFor(1);  // read by the copy while the first is held
            hold.unlock();
            done.waitFor(3);
        }
        EXPECT_EQ(c.loadsOfName("a"), k.loadsOfA)
            << "copies " << k.copies << ", budget " << k.budget;
        EXPECT_EQ(c.wrongThread, 0);
        EXPECT_EQ(c.alive, 0);
    }
}

// b has copies on two workers and a one, which fills the budget; a job for a that would wait for
// two jobs of it gets a copy of a once b's idle spare went, and b keeps its other copy.
TEST(ModelPoolTest, AnIdleSpareOfAnotherModelGivesWayToACopyThatSavesWaiting) {
    Counters c;
    std::mutex gate;
    std::unique_lock hold(gate);
    Done started, done;
    {
        ModelPool<ThreadBoundModel>::Options o = budgeted(3);
        o.budget = 30;  // each model takes 10
        o.copies = 2;
        ModelPool<ThreadBoundModel> pool(loader(c), o);
        const auto job = usingJobs(started, done, gate);
        int jobs = 0;
        for (const char* name : {"b", "a"}) {
            pool.submit(name, job(true));
            started.waitFor(jobs / 3 + 1);
            pool.submit(name, job(false));
            pool.submit(name, job(false));  // would wait for two jobs: read by a copy
            hold.unlock();
            jobs += 3;
            done.waitFor(jobs);
            hold.lock();
        }
        pool.submit("b", job(false));
        done.waitFor(++jobs);
        EXPECT_LE(pool.loadedSize(), o.budget);
    }
    EXPECT_EQ(c.loadsOfName("a"), 2);
    EXPECT_EQ(c.loadsOfName("b"), 2);
    EXPECT_EQ(c.wrongThread, 0);
    EXPECT_EQ(c.alive, 0);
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
