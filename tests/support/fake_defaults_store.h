/*
 * Tests preset stored settings through values and check what was saved through writes; a preset
 * made directly in values is not recorded as a write.
 */
#pragma once
// An in-memory defaults store that records every write as "key=value", in order.
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "settings/defaults_store.h"

namespace quillet::test {

class FakeDefaultsStore final : public DefaultsStore {
  public:
    using Value = std::variant<std::string, bool>;

    std::optional<std::string> text(std::string_view key) override {
        // A value of the other type reads as absent: a key holding true gives nullopt here,
        // although hasValue() reports it.
        auto it = values.find(std::string(key));
        if (it == values.end() || !std::holds_alternative<std::string>(it->second))
            return std::nullopt;
        return std::get<std::string>(it->second);
    }
    bool hasValue(std::string_view key) override { return values.count(std::string(key)) > 0; }
    bool boolean(std::string_view key) override {
        // A missing key and a text value both read as false, even when the text is "true".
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

    std::map<std::string, Value> values;
    std::vector<std::string> writes;
};

}  // namespace quillet::test
