#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// The user's persistent key-value preferences.
class DefaultsStore {
  public:
    virtual ~DefaultsStore() = default;
    // The text stored under `key`, or nothing when the key is absent or holds no text.
    virtual std::optional<std::string> text(std::string_view key) = 0;
    // Whether any value at all is stored under `key`.
    virtual bool hasValue(std::string_view key) = 0;
    // The Boolean stored under `key`; false when absent or not readable as a Boolean.
    virtual bool boolean(std::string_view key) = 0;
    // Both writes reach the disk before they return.
    virtual void setText(std::string_view key, const std::string& value) = 0;
    virtual void setBoolean(std::string_view key, bool value) = 0;
};

}  // namespace quillet
