#pragma once
// A few worker threads that own loaded models and run jobs with them.
//
// A model is loaded, used and destroyed on one thread only and never shared: each named model
// (a recognizer's model set) belongs to one worker, which runs every job for it in order;
// different models run in parallel on different workers. One name, the cheap model every job
// mix needs most, may be loaded on several workers at once (on at most `sharedCopies`), each
// owning its own copy, and its jobs go to the least busy of them. Any other model may have up
// to `copies` copies the same way, another one made only where a job would otherwise wait for
// more than one job of that model. Models unused for `idleRelease` are destroyed, except one
// copy of the shared one, so an idle program stays small.
//
// With a memory budget, a further copy of a model is made only where it fits beside the loaded
// models once idle copies of other models that have a copy elsewhere too (spares, the shared
// model's aside) went, least recently used first: a spare costs no model its last copy, and a
// copy loads faster than a worker reads a few lines. Loading a model first asks the least
// recently used others to go until the loaded ones fit: a model that a running or queued job
// needs and the last copy of the shared one never go (the budget is exceeded rather than a job
// delayed), and a job for a model that went loads it again. Each model is destroyed by its own
// worker, between jobs.
//
// The pool is the one owner of its threads: destroying it calls the jobs still queued with no
// model (so that nobody waits on them forever), lets running ones finish, destroys every model
// on its own thread and joins.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillet {

template <class Model>
class ModelPool {
  public:
    // Loads a model by name on the calling worker; nothing (with `error` set) when it fails.
    using Load = std::function<std::unique_ptr<Model>(const std::string& name, std::string& error)>;
    // Runs on the model's worker with the model, or with none and the reason.
    using Job = std::function<void(Model* model, const std::string& error)>;
    using Clock = std::chrono::steady_clock;

    struct Options {
        std::size_t threads = 1;
        Clock::duration idleRelease = std::chrono::seconds(60);
        std::string shared;                  // may be loaded on several workers; one copy is kept
        std::function<void()> afterRelease;  // on the worker, after models were destroyed
        // What the loaded models may take together (0: no limit), and what one takes, in the
        // same unit.
        std::size_t budget = 0;
        std::function<std::size_t(const std::string& name)> size = {};
        std::size_t sharedCopies = 0;  // workers holding the shared model at once; 0: all
        std::size_t copies = 1;        // workers holding any other model at once; 0: all
    };

    ModelPool(Load load, Options options) : load_(std::move(load)), options_(std::move(options)) {
        const std::size_t n = std::max<std::size_t>(1, options_.threads);
        for (std::size_t i = 0; i < n; ++i) workers_.push_back(std::make_unique<Worker>());
        for (std::size_t i = 0; i < n; ++i)
            workers_[i]->thread = std::thread([this, i] { loop(i); });
    }

    ~ModelPool() {
        std::vector<Task> dropped;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (auto& w : workers_) {
                for (auto& t : w->queue) dropped.push_back(std::move(t));
                w->queue.clear();
            }
        }
        wake_.notify_all();
        for (auto& t : dropped)
            if (t.job) t.job(nullptr, "the recognition workers have stopped");
        for (auto& w : workers_) w->thread.join();
    }

    ModelPool(const ModelPool&) = delete;
    ModelPool& operator=(const ModelPool&) = delete;

    void submit(const std::string& name, Job job) {
        bool stopped = false;
        {
            std::lock_guard lock(mutex_);
            stopped = stopping_;
            if (!stopped) workers_[workerFor(name)]->queue.push_back({name, std::move(job)});
        }
        if (stopped) {
            job(nullptr, "the recognition workers have stopped");
            return;
        }
        wake_.notify_all();
    }

    std::size_t threads() const { return workers_.size(); }

    // How many models are loaded, over all workers.
    std::size_t loadedModels() const {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const auto& w : workers_) n += w->models.size();
        return n;
    }

    // What the loaded models take by `Options::size`, those asked to go left out.
    std::size_t loadedSize() const {
        std::lock_guard lock(mutex_);
        return committed_;
    }

  private:
    struct Task {
        std::string name;
        Job job;
    };
    struct Entry {
        std::unique_ptr<Model> model;  // used and destroyed by the worker only
        Clock::time_point lastUse;
        std::size_t size = 0;
        bool leaving = false;  // asked to go to make room for another model
    };
    struct Worker {
        std::thread thread;
        std::deque<Task> queue;  // under mutex_
        std::string running;     // the running job's model; under mutex_
        bool busy = false;       // under mutex_
        // The map under mutex_; a model itself is touched by this worker's thread only.
        std::map<std::string, Entry> models;
    };

    // Everything below runs under mutex_ unless it says otherwise.

    static bool queued(const Worker& w, const std::string& name) {
        return std::any_of(w.queue.begin(), w.queue.end(),
                           [&](const Task& t) { return t.name == name; });
    }

    // Whether the worker has the model loaded (and staying), or a job for it queued or running.
    static bool holds(const Worker& w, const std::string& name) {
        auto it = w.models.find(name);
        return (it != w.models.end() && !it->second.leaving) || queued(w, name) ||
               (w.busy && w.running == name);
    }

    // The one copy of the shared model that stays: the first worker's that holds one.
    bool keptShared(std::size_t index, const std::string& name) const {
        if (name != options_.shared) return false;
        for (std::size_t i = 0; i < index; ++i) {
            auto it = workers_[i]->models.find(name);
            if (it != workers_[i]->models.end() && !it->second.leaving) return false;
        }
        return true;
    }

    std::size_t workerFor(const std::string& name) {
        auto load = [&](std::size_t i) { return workers_[i]->queue.size() + workers_[i]->busy; };
        const bool shared = name == options_.shared;
        std::size_t holders = 0;
        for (const auto& w : workers_) holders += holds(*w, name);
        if (shared || holders > 0) {
            // Another copy only saves waiting: it is made where it fits beside the loaded
            // models, never by sending one of them away (which another job would load again).
            // A copy of a model other than the shared one costs a load that takes longer than a
            // job: it is made only where the job would wait for more than one job.
            const std::size_t limit = shared ? options_.sharedCopies : options_.copies;
            const bool newCopy =
                holders == 0 || ((limit == 0 || holders < limit) &&
                                 (fits(sizeOf(name)) || roomFromSpares(name, false)));
            const std::size_t wait = shared ? 0 : 1;
            auto score = [&](std::size_t i) {
                return load(i) + (holds(*workers_[i], name) ? 0 : wait);
            };
            std::size_t best = workers_.size();
            for (std::size_t i = 0; i < workers_.size(); ++i) {
                const bool has = holds(*workers_[i], name);
                if (!has && !newCopy) continue;
                if (best == workers_.size() || score(i) < score(best) ||
                    (score(i) == score(best) && has && !holds(*workers_[best], name)))
                    best = i;
            }
            if (best < workers_.size()) {
                if (holders > 0 && !holds(*workers_[best], name) && !fits(sizeOf(name)))
                    roomFromSpares(name, true);
                return best;
            }
        }
        if (auto it = owner_.find(name); it != owner_.end()) return it->second;
        std::vector<std::size_t> owned(workers_.size(), 0);
        for (const auto& [n, w] : owner_) ++owned[w];
        std::size_t best = 0;
        for (std::size_t i = 1; i < workers_.size(); ++i)
            if (owned[i] < owned[best] || (owned[i] == owned[best] && load(i) < load(best)))
                best = i;
        owner_[name] = best;
        return best;
    }

    std::size_t sizeOf(const std::string& name) const {
        return options_.size ? options_.size(name) : 0;
    }

    bool fits(std::size_t size) const {
        return options_.budget == 0 || committed_ + size <= options_.budget;
    }

    // Whether idle spares of models other than `name` (see the class comment) leave room for
    // another copy of it; with `ask`, they are asked to go, least recently used first, until it
    // fits.
    bool roomFromSpares(const std::string& name, bool ask) {
        if (options_.budget == 0) return true;
        const std::size_t size = sizeOf(name);
        std::vector<std::pair<std::size_t, Entry*>> chosen;  // worker, copy
        std::size_t freed = 0;
        while (committed_ - freed + size > options_.budget) {
            Entry* victim = nullptr;
            std::size_t at = 0;
            for (std::size_t i = 0; i < workers_.size(); ++i) {
                Worker& w = *workers_[i];
                for (auto& [n, e] : w.models) {
                    const bool taken = std::any_of(chosen.begin(), chosen.end(),
                                                   [&](const auto& c) { return c.second == &e; });
                    if (n == name || n == options_.shared || e.leaving || taken ||
                        (w.busy && w.running == n) || queued(w, n) ||
                        !copiedElsewhere(i, n, chosen))
                        continue;
                    if (!victim || e.lastUse < victim->lastUse) victim = &e, at = i;
                }
            }
            if (!victim) return false;
            chosen.emplace_back(at, victim);
            freed += victim->size;
        }
        if (!ask) return true;
        for (auto& [worker, e] : chosen) {
            e->leaving = true;
            committed_ -= e->size;
        }
        if (!chosen.empty()) wake_.notify_all();
        return true;
    }

    // Whether a model of worker `index` has a copy on another worker that stays (is neither
    // leaving nor among `going`).
    bool copiedElsewhere(std::size_t index, const std::string& name,
                         const std::vector<std::pair<std::size_t, Entry*>>& going) const {
        for (std::size_t i = 0; i < workers_.size(); ++i) {
            if (i == index) continue;
            auto it = workers_[i]->models.find(name);
            if (it == workers_[i]->models.end() || it->second.leaving) continue;
            const Entry* e = &it->second;
            if (std::none_of(going.begin(), going.end(),
                             [&](const auto& g) { return g.second == e; }))
                return true;
        }
        return false;
    }

    // Asks the least recently used models that no job needs to go until `size` more fits.
    void makeRoom(std::size_t size) {
        if (options_.budget == 0) return;
        bool asked = false;
        while (!fits(size)) {
            Entry* victim = nullptr;
            for (std::size_t i = 0; i < workers_.size(); ++i) {
                Worker& w = *workers_[i];
                for (auto& [name, e] : w.models) {
                    if (e.leaving || (w.busy && w.running == name) || queued(w, name) ||
                        keptShared(i, name))
                        continue;
                    if (!victim || e.lastUse < victim->lastUse) victim = &e;
                }
            }
            if (!victim) break;
            victim->leaving = true;
            committed_ -= victim->size;
            asked = true;
        }
        if (asked) wake_.notify_all();
    }

    // Destroys this worker's models that were asked to go and that no queued job needs
    // (released while they are destroyed).
    void destroyLeaving(std::size_t index, std::unique_lock<std::mutex>& lock) {
        Worker& me = *workers_[index];
        std::vector<std::unique_ptr<Model>> gone;
        for (auto it = me.models.begin(); it != me.models.end();) {
            if (!it->second.leaving) {
                ++it;
                continue;
            }
            if (queued(me, it->first)) {
                it->second.leaving = false;
                committed_ += it->second.size;
                ++it;
                continue;
            }
            forget(index, it->first);
            gone.push_back(std::move(it->second.model));
            it = me.models.erase(it);
        }
        release(gone, lock);
    }

    void forget(std::size_t index, const std::string& name) {
        if (auto o = owner_.find(name); o != owner_.end() && o->second == index) owner_.erase(o);
    }

    void release(std::vector<std::unique_ptr<Model>>& gone, std::unique_lock<std::mutex>& lock) {
        if (gone.empty()) return;
        lock.unlock();
        gone.clear();
        if (options_.afterRelease) options_.afterRelease();
        lock.lock();
    }

    bool anyLeaving(const Worker& w) const {
        return std::any_of(w.models.begin(), w.models.end(),
                           [](const auto& m) { return m.second.leaving; });
    }

    void loop(std::size_t index) {
        Worker& me = *workers_[index];
        std::unique_lock lock(mutex_);
        for (;;) {
            if (me.queue.empty() && !stopping_ && !anyLeaving(me)) {
                if (!me.models.empty())
                    wake_.wait_for(lock, options_.idleRelease / 2);
                else
                    wake_.wait(lock);
            }
            if (stopping_) break;
            destroyLeaving(index, lock);
            if (stopping_) break;
            if (me.queue.empty()) {
                releaseIdle(index, lock);
                continue;
            }
            Task task = std::move(me.queue.front());
            me.queue.pop_front();
            me.busy = true;
            me.running = task.name;
            run(index, task, lock);
            me.busy = false;
            me.running.clear();
        }
        std::map<std::string, Entry> models = std::move(me.models);
        me.models.clear();
        lock.unlock();
        models.clear();  // destroyed on their own thread
    }

    // Called and returns under mutex_, released while loading and running.
    void run(std::size_t index, Task& task, std::unique_lock<std::mutex>& lock) {
        Worker& me = *workers_[index];
        auto it = me.models.find(task.name);
        std::string error;
        if (it != me.models.end() && it->second.leaving) {
            it->second.leaving = false;
            committed_ += it->second.size;
        }
        if (it == me.models.end()) {
            const std::size_t size = sizeOf(task.name);
            makeRoom(size);
            destroyLeaving(index, lock);
            committed_ += size;  // held for the model while it loads
            lock.unlock();
            std::unique_ptr<Model> model = load_(task.name, error);
            lock.lock();
            if (!model) {
                committed_ -= size;
                if (error.empty()) error = "the model \"" + task.name + "\" did not load";
                lock.unlock();
                task.job(nullptr, error);
                lock.lock();
                return;
            }
            it = me.models.emplace(task.name, Entry{std::move(model), Clock::now(), size}).first;
        }
        Model* model = it->second.model.get();
        lock.unlock();
        task.job(model, error);
        lock.lock();
        it->second.lastUse = Clock::now();
    }

    void releaseIdle(std::size_t index, std::unique_lock<std::mutex>& lock) {
        Worker& me = *workers_[index];
        const auto now = Clock::now();
        std::vector<std::unique_ptr<Model>> gone;
        for (auto it = me.models.begin(); it != me.models.end();) {
            if (keptShared(index, it->first) || now - it->second.lastUse < options_.idleRelease) {
                ++it;
                continue;
            }
            forget(index, it->first);
            if (!it->second.leaving) committed_ -= it->second.size;
            gone.push_back(std::move(it->second.model));
            it = me.models.erase(it);
        }
        release(gone, lock);
    }

    Load load_;
    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::size_t committed_ = 0;  // sizes of the loaded models not asked to go, and loading ones
    std::map<std::string, std::size_t> owner_;
    std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace quillet
