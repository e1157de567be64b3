/*
 * Reads, changes and writes INI text line by line. Parsing keeps each line's raw text beside the
 * key and value found in it; lookups go by the parsed fields, while serialize joins only the raw
 * texts, so a change has to replace both together, as setRaw does. Values stay escaped inside the
 * lines: iniUnescape runs when a value is looked up and iniEscape when text is set. The validity
 * check is a separate step that parse does not run itself.
 */
#include "settings/ini_document.h"

#include <algorithm>

namespace quillet {

namespace {

constexpr std::string_view kGeneral = "General";

// The carriage return counts as a blank, so in a file with CRLF line ends it is trimmed from keys
// and values and does not hide the closing bracket of a header.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Gives -1 for anything but a hex digit, which callers also use as the test for one.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Three bytes are enough here, because the escapes that feed this function reach 0xFFFF at most.
// For example 0xE9 becomes C3 A9: the top bits 3 go into the first byte and the low six bits 0x29
// into the second.
void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        // Escapes carry UTF-16 units; a lone surrogate becomes the replacement character.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Length of the UTF-8 sequence that starts at s[i], or 0 when it is not a valid one.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned cp = 0;
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0)
        n = 2, cp = b & 0x1F;
    else if ((b & 0xF0) == 0xE0)
        n = 3, cp = b & 0x0F;
    else if ((b & 0xF8) == 0xF0)
        n = 4, cp = b & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the text is invalid, and this check also keeps the loop
    // below within bounds.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Indexed by sequence length: the smallest code point that needs that many bytes. C0 80
    // decodes to 0 with a length of 2, which is below 0x80, so this overlong form is refused along
    // with surrogates and values past 0x10FFFF.
    const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool isHeader(std::string_view t) { return t.size() >= 2 && t.front() == '[' && t.back() == ']'; }

}  // namespace

std::optional<std::string> iniUnescape(std::string_view raw) {
    std::vector<std::string> parts;
    std::string cur;
    std::size_t keep = 0;  // length of `cur` without unquoted trailing blanks
    bool inQuotes = false;
    // Adds a character that must survive trimming, and moves the trimming mark past it. Quoted and
    // escaped characters come through here too, so a quoted blank at the end is kept.
    auto significant = [&](char c) {
        cur += c;
        keep = cur.size();
    };
    std::size_t i = 0;
    for (; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            inQuotes = !inQuotes;
            continue;
        }
        if (!inQuotes && c == ';') break;  // the rest of the line is a comment
        // An unquoted comma ends one part of a list. Cutting to `keep` first drops the blanks that
        // stood before the comma.
        if (!inQuotes && c == ',') {
            cur.resize(keep);
            parts.push_back(std::move(cur));
            cur.clear();
            keep = 0;
            continue;
        }
        if (c == '\\') {
            if (++i >= raw.size()) break;
            const char e = raw[i];
            switch (e) {
                case 'a':
                    significant('\a');
                    break;
                case 'b':
                    significant('\b');
                    break;
                case 'f':
                    significant('\f');
                    break;
                case 'n':
                    significant('\n');
                    break;
                case 'r':
                    significant('\r');
                    break;
                case 't':
                    significant('\t');
                    break;
                case 'v':
                    significant('\v');
                    break;
                case 'x': {
                    unsigned cp = 0;
                    int digits = 0;
                    // Takes up to four hex digits and stops at the first other character, so \x41g
                    // gives "A" and then "g".
                    while (digits < 4 && i + 1 < raw.size() && hexDigit(raw[i + 1]) >= 0) {
                        cp = cp * 16 + unsigned(hexDigit(raw[++i]));
                        ++digits;
                    }
                    appendUtf8(cur, cp);
                    // appendUtf8 writes to `cur` directly, possibly several bytes, so the mark has
                    // to be moved here.
                    keep = cur.size();
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        unsigned cp = unsigned(e - '0');
                        // Up to three octal digits, the first already read: \101 is 1 * 64 + 0 * 8
                        // + 1 = 65, the letter "A".
                        for (int d = 1;
                             d < 3 && i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7';
                             ++d)
                            cp = cp * 8 + unsigned(raw[++i] - '0');
                        appendUtf8(cur, cp);
                        keep = cur.size();
                    } else {
                        significant(e);  // \\, \", \', \? and anything else stand for themselves
                    }
            }
            continue;
        }
        if (!inQuotes && isSpace(c)) {
            // Leading blanks are dropped because `cur` is still empty. In "a b  " the blank before
            // "b" stays, since adding "b" moves `keep` to 3, and the two after it are cut at the
            // end.
            if (!cur.empty()) cur += c;  // kept only if something significant follows
            continue;
        }
        significant(c);
    }
    cur.resize(keep);
    // At least one unquoted comma was seen, so the text after the last one is the final part. The
    // spacing is normalized: "a,b" and "a ,  b" both give "a, b".
    if (!parts.empty()) {
        parts.push_back(std::move(cur));
        std::string joined;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (k) joined += ", ";
            joined += parts[k];
        }
        return joined;
    }
    // A leading "@" marks a value of another kind; "@@" is a literal "@".
    if (!cur.empty() && cur.front() == '@') {
        if (cur.rfind("@@", 0) == 0) return cur.substr(1);
        const std::string_view bytes = "@ByteArray(";
        // For "@ByteArray(abc)" this takes 15 - 11 - 1 = 3 characters from position 11, which is
        // "abc".
        if (cur.rfind(bytes, 0) == 0 && cur.back() == ')')
            return cur.substr(bytes.size(), cur.size() - bytes.size() - 1);
        return std::nullopt;
    }
    return cur;
}

// Writes text so that iniUnescape reads it back as one value. Without the quotes a comma would
// split it into a list, a semicolon would start a comment, and blanks at either end would be
// trimmed.
std::string iniEscape(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    const bool quote = text.find_first_of(",;=") != std::string_view::npos ||
                       (!text.empty() && (isSpace(text.front()) || isSpace(text.back())));
    std::string out;
    out.reserve(text.size() + 4);
    if (quote) out += '"';
    // Doubled so that the reader takes it as a literal sign and not as the mark of another kind of
    // value.
    if (!text.empty() && text.front() == '@') out += '@';
    bool afterHex = false;  // a hex digit right after a \x escape would join it
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // The reader takes up to four hex digits, so byte 1 followed by "a" is written \x01\x61; a
        // plain "a" would be read as part of the number, 0x1a. `afterHex` stays set, because this
        // escape can absorb a following digit just as well.
        if (afterHex && hexDigit(c) >= 0) {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
            continue;
        }
        afterHex = false;
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    out += "\\x";
                    out += hex[u >> 4];
                    out += hex[u & 15];
                    afterHex = true;
                } else {
                    out += c;
                }
        }
    }
    if (quote) out += '"';
    return out;
}

std::optional<std::string> IniDocument::whyUnreadable(std::string_view bytes) {
    if (bytes.size() > kMaxBytes)
        return "it is larger than " + std::to_string(kMaxBytes / 1024) + " KiB";
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const char c = bytes[i];
        const auto u = static_cast<unsigned char>(c);
        // Tab and the two line-break characters are the only ones below 0x20 that pass.
        if (u < 0x20 && c != '\n' && c != '\r' && c != '\t') return "it holds control characters";
        if (c == '\n' || i + 1 == bytes.size()) {
            const std::size_t end = c == '\n' ? i : i + 1;
            const std::string_view line = trimmed(bytes.substr(lineStart, end - lineStart));
            if (!line.empty() && line.front() == '[' && line.back() != ']')
                return "a section name is not closed";
            lineStart = i + 1;
        }
        const std::size_t n = utf8Length(bytes, i);
        if (n == 0) return "it is not UTF-8 text";
        // Stepping by whole sequences keeps `i` on the first byte of a character.
        i += n;
    }
    return std::nullopt;
}

IniDocument IniDocument::parse(std::string_view bytes) {
    IniDocument doc;
    if (bytes.empty()) return doc;
    doc.finalNewline_ = bytes.back() == '\n';
    // The last line break is remembered in the flag and removed, otherwise the loop would add an
    // empty line after it. serialize puts it back.
    if (doc.finalNewline_) bytes.remove_suffix(1);
    bool general = true;  // keys before any section are in [General]
    std::size_t start = 0;
    // Equality is let through so that an empty last line is kept: "a\n\n" is cut to "a\n" and
    // gives the lines "a" and "".
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        Line line;
        line.raw = std::string(bytes.substr(start, end - start));
        const std::string_view t = trimmed(line.raw);
        if (isHeader(t)) {
            line.header = true;
            // The name must match exactly, letter case included. Every section with this name
            // counts, not just the first.
            general = t.substr(1, t.size() - 2) == kGeneral;
        } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
            // Only the first equals sign splits, so "a=b=c" has key "a" and value "b=c". A line
            // with no sign, or nothing before it, keeps an empty key and lives on only as raw
            // text.
            const std::size_t eq = t.find('=');
            if (eq != std::string_view::npos && !trimmed(t.substr(0, eq)).empty()) {
                line.key = std::string(trimmed(t.substr(0, eq)));
                line.rawValue = std::string(trimmed(t.substr(eq + 1)));
            }
        }
        line.general = general;
        doc.lines_.push_back(std::move(line));
        start = end + 1;
    }
    return doc;
}

std::optional<IniDocument::Value> IniDocument::value(std::string_view key) const {
    // Searches from the end, as setRaw does, so a change lands on the very line that is read here.
    // `key` must not be empty, because comments and blank lines hold an empty key.
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
        if (it->general && !it->header && it->key == key) return Value{iniUnescape(it->rawValue)};
    return std::nullopt;
}

void IniDocument::setText(std::string_view key, std::string_view text) {
    setRaw(key, iniEscape(text));
}

void IniDocument::setBoolean(std::string_view key, bool value) {
    setRaw(key, value ? "true" : "false");
}

void IniDocument::setRaw(std::string_view key, const std::string& rawValue) {
    Line line;
    line.raw = std::string(key) + "=" + rawValue;
    line.general = true;
    line.key = std::string(key);
    line.rawValue = rawValue;
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
        if (it->general && !it->header && it->key == key) {
            *it = std::move(line);
            return;
        }
    }
    // After the last key of the [General] section, or right after its header; keys before
    // any section count only when there is no such header.
    auto isGeneralHeader = [](const Line& l) { return l.header && l.general; };
    auto header = std::find_if(lines_.begin(), lines_.end(), isGeneralHeader);
    // Index of the line to insert after; -1 means neither a [General] header nor a key before the
    // first section was found.
    std::ptrdiff_t at = -1;
    if (header != lines_.end()) {
        at = header - lines_.begin();
        // With no keys in the section `at` stays on the header. With [General], a=1, a blank line
        // and [X], it ends at 1, so the new line goes above the blank one.
        for (auto it = header + 1; it != lines_.end() && !it->header; ++it)
            if (!it->key.empty()) at = it - lines_.begin();
    } else {
        for (auto it = lines_.begin(); it != lines_.end() && !it->header; ++it)
            if (!it->key.empty()) at = it - lines_.begin();
    }
    if (at >= 0) {
        lines_.insert(lines_.begin() + at + 1, std::move(line));
        return;
    }
    Line head;
    head.raw = "[General]";
    head.header = true;
    head.general = true;
    // A blank line sets the new section apart, unless the text is empty or already starts with
    // one.
    const bool separate = !lines_.empty() && !trimmed(lines_.front().raw).empty();
    std::vector<Line> top;
    top.push_back(std::move(head));
    top.push_back(std::move(line));
    if (separate) top.push_back(Line{});
    lines_.insert(lines_.begin(), std::make_move_iterator(top.begin()),
                  std::make_move_iterator(top.end()));
    finalNewline_ = true;
}

// Without changes this gives back the parsed bytes exactly, including whether the last line ended
// in a line break.
std::string IniDocument::serialize() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].raw;
        if (i + 1 < lines_.size() || finalNewline_) out += '\n';
    }
    return out;
}

}  // namespace quillet
