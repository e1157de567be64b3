#pragma once
// A few worker threads that own loaded models and run jobs with them.
//
// A model is loaded, used and destroyed on one thread only and never shared: each named model
// (a recognizer's model set) belongs to one worker, which runs every job for it in order;
// different models run in parallel on different workers. One name, the cheap model every job
// mix needs most, may be loaded on several workers at once, each owning its own copy, and its
// jobs go to the least busy worker. Models unused for `idleRelease` are destroyed, except the
// shared one's first copy, so an idle program stays small.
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
        std::string shared;                  // may be loaded on every worker; one copy is kept
        std::function<void()> afterRelease;  // on the worker, after models were destroyed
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
        for (const auto& w : workers_) n += w->loaded;
        return n;
    }

  private:
    struct Task {
        std::string name;
        Job job;
    };
    struct Entry {
        std::unique_ptr<Model> model;
        Clock::time_point lastUse;
    };
    struct Worker {
        std::thread thread;
        std::deque<Task> queue;               // under mutex_
        bool busy = false;                    // under mutex_
        std::size_t loaded = 0;               // under mutex_
        std::map<std::string, Entry> models;  // the worker thread's own
    };

    // Under mutex_.
    std::size_t workerFor(const std::string& name) {
        auto load = [&](std::size_t i) { return workers_[i]->queue.size() + workers_[i]->busy; };
        if (name == options_.shared) {
            std::size_t best = 0;
            for (std::size_t i = 1; i < workers_.size(); ++i)
                if (load(i) < load(best)) best = i;
            return best;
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

    void loop(std::size_t index) {
        Worker& me = *workers_[index];
        std::unique_lock lock(mutex_);
        for (;;) {
            if (me.queue.empty() && !stopping_) {
                const bool idle = !me.models.empty();
                if (idle)
                    wake_.wait_for(lock, options_.idleRelease / 2);
                else
                    wake_.wait(lock);
            }
            if (stopping_) break;
            if (me.queue.empty()) {
                releaseIdle(index, lock);
                continue;
            }
            Task task = std::move(me.queue.front());
            me.queue.pop_front();
            me.busy = true;
            lock.unlock();
            run(me, task);
            lock.lock();
            me.busy = false;
            me.loaded = me.models.size();
        }
        lock.unlock();
        me.models.clear();  // destroyed on their own thread
    }

    void run(Worker& me, Task& task) {
        auto it = me.models.find(task.name);
        std::string error;
        if (it == me.models.end()) {
            std::unique_ptr<Model> model = load_(task.name, error);
            if (!model) {
                if (error.empty()) error = "the model \"" + task.name + "\" did not load";
                task.job(nullptr, error);
                return;
            }
            it = me.models.emplace(task.name, Entry{std::move(model), Clock::now()}).first;
        }
        task.job(it->second.model.get(), error);
        it->second.lastUse = Clock::now();
    }

    // Under mutex_ (released while models are destroyed).
    void releaseIdle(std::size_t index, std::unique_lock<std::mutex>& lock) {
        Worker& me = *workers_[index];
        const auto now = Clock::now();
        std::vector<std::unique_ptr<Model>> gone;
        for (auto it = me.models.begin(); it != me.models.end();) {
            const bool kept = index == 0 && it->first == options_.shared;
            if (kept || now - it->second.lastUse < options_.idleRelease) {
                ++it;
                continue;
            }
            if (auto o = owner_.find(it->first); o != owner_.end() && o->second == index)
                owner_.erase(o);
            gone.push_back(std::move(it->second.model));
            it = me.models.erase(it);
        }
        me.loaded = me.models.size();
        if (gone.empty()) return;
        lock.unlock();
        gone.clear();
        if (options_.afterRelease) options_.afterRelease();
        lock.lock();
    }

    Load load_;
    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<std::string, std::size_t> owner_;
    std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace quillet
