#pragma once
// The settings file as the user sees it: an INI text whose lines are kept as they are.
//
// The program owns only the keys of the [General] section it writes; every other line
// (comments, blank lines, other sections, keys it does not know, lines it cannot read) is
// written back unchanged, so a rewrite never loses what the user put there. Values are read
// and written in the escaped form Qt's INI files use, so files written by earlier versions
// read the same.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

class IniDocument {
  public:
    // Files larger than this are not settings files a person or this program wrote.
    static constexpr std::size_t kMaxBytes = 1 << 20;

    // Why a text cannot be a settings file; nothing when it can.
    static std::optional<std::string> whyUnreadable(std::string_view bytes);

    // Reads `bytes`, which must pass whyUnreadable.
    static IniDocument parse(std::string_view bytes);

    // The value under `key` of the [General] section (keys before any section belong to it
    // too); the last line wins when a key appears twice.
    struct Value {
        // The value as text: unescaped, unquoted, a list of parts joined by ", ". Nothing for
        // a value of another kind ("@Variant(...)").
        std::optional<std::string> text;
    };
    std::optional<Value> value(std::string_view key) const;

    // Sets `key` in [General]: its line is rewritten in place, or added at the end of the
    // section (which is created at the top when there is none).
    void setText(std::string_view key, std::string_view text);
    void setBoolean(std::string_view key, bool value);

    std::string serialize() const;

  private:
    struct Line {
        std::string raw;       // as read, without the line break
        bool general = false;  // inside [General] or before any section
        bool header = false;   // a "[section]" line
        std::string key;       // empty unless a "key=value" line
        std::string rawValue;  // the text after "=", trimmed
    };
    void setRaw(std::string_view key, const std::string& rawValue);
    std::vector<Line> lines_;
    bool finalNewline_ = true;
};

// The value text as Qt's INI reader understands it (exposed for tests).
std::optional<std::string> iniUnescape(std::string_view raw);
std::string iniEscape(std::string_view text);

}  // namespace quillet
