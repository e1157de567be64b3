/*
 * Keeps settings in a map and records calls in vectors, so that tests can check both the final
 * values and the calls that led to them. Reads go by the type a value was stored with and convert
 * nothing.
 */
#pragma once
// In-memory stand-ins for the settings store's two ports.
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "settings/defaults_store.h"
#include "settings/login_item.h"

namespace quillet::test {

class MemoryDefaultsStore final : public DefaultsStore {
  public:
    std::optional<std::string> text(std::string_view key) override {
        auto it = values.find(std::string(key));
        if (it == values.end() || !std::holds_alternative<std::string>(it->second))
            return std::nullopt;
        return std::get<std::string>(it->second);
    }
    bool hasValue(std::string_view key) override { return values.count(std::string(key)) > 0; }
    bool boolean(std::string_view key) override {
        // A missing key and a stored text such as "true" both read as false; hasValue tells a
        // missing key from a stored false.
        auto it = values.find(std::string(key));
        return it != values.end() && std::holds_alternative<bool>(it->second) &&
               std::get<bool>(it->second);
    }
    void setText(std::string_view key, const std::string& value) override {
        values[std::string(key)] = value;
        writes.push_back(std::string(key) + "=" + value);
    }
    void setBoolean(std::string_view key, bool value) override {
        values[std::string(key)] = value;
        writes.push_back(std::string(key) + "=" + (value ? "true" : "false"));
    }

    // Filling this directly sets up a starting state without an entry in writes.
    std::map<std::string, std::variant<std::string, bool>> values;
    std::vector<std::string> writes;  // "key=value", in order
};

class RecordingLoginItem final : public LoginItem {
  public:
    void update(bool enabled) override { calls.push_back(enabled); }
    // Repeated equal updates are kept, so two calls with true give two entries.
    std::vector<bool> calls;
};

}  // namespace quillet::test
