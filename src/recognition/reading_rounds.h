#pragma once
// The readings of a crop's lines, asked for in rounds and kept, so that no line is read twice
// with one model set.
#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "capture/cancellation.h"
#include "recognition/line_reader.h"

namespace quillet::choice {

// Readings are asked for in rounds and kept, so no line is read twice with one model set.
class Readings {
  public:
    Readings(LineReader& reader, const CancellationToken& cancellation)
        : reader_(reader), cancellation_(cancellation) {}

    void fetch(const std::vector<LineProbe>& probes) { read(probes, done_); }

    // Reads the probes but holds the readings back: the choice sees one only once a fetch asks
    // for it, which then reads nothing. The first guess reads so, so that its readings count
    // only where the choice asks for them whatever the guess, and the text does not depend on
    // the capture before.
    void prefetch(const std::vector<LineProbe>& probes) { read(probes, held_); }
    const LineReading* held(const LineProbe& p) const { return find(held_, p); }

    const LineReading* get(std::size_t line, const ModelSet& models) const {
        return get({line, models});
    }
    const LineReading* get(const LineProbe& p) const { return find(done_, p); }

  private:
    using Key = std::tuple<std::size_t, ModelSet, int, int>;
    using Store = std::map<Key, std::optional<LineReading>>;
    static Key key(const LineProbe& p) {
        return p.piece() ? Key{p.line, p.models, p.left, p.right} : Key{p.line, p.models, 0, 0};
    }
    static const LineReading* find(const Store& store, const LineProbe& p) {
        const auto it = store.find(key(p));
        return it != store.end() && it->second ? &*it->second : nullptr;
    }
    void read(const std::vector<LineProbe>& probes, Store& into) {
        std::vector<LineProbe> missing;
        for (const auto& p : probes) {
            if (into.count(key(p)) || (&into == &held_ && done_.count(key(p))) ||
                std::find(missing.begin(), missing.end(), p) != missing.end())
                continue;
            if (auto h = held_.find(key(p)); h != held_.end()) {
                into.insert(held_.extract(h));
                continue;
            }
            missing.push_back(p);
        }
        if (missing.empty() || cancellation_.cancelled()) return;
        auto got = reader_.read(missing);
        for (std::size_t i = 0; i < missing.size(); ++i) {
            std::optional<LineReading> r = i < got.size() ? std::move(got[i]) : std::nullopt;
            into.emplace(key(missing[i]), std::move(r));
        }
    }
    LineReader& reader_;
    const CancellationToken& cancellation_;
    Store done_;
    Store held_;  // read ahead, not yet asked for
};

}  // namespace quillet::choice
