/*
 * Checks the settings file format at three levels: unescaping one raw value, reading and writing
 * keys in a whole document, and judging whether bytes are a settings file at all. The document
 * tests go through parse or an empty document, a setter and serialize, then compare the text or
 * parse it again. Together they fix that a rewrite changes the line of the key being set and
 * leaves the others as they were.
 */
#include "settings/ini_document.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(IniDocument, ReadsValuesAsQtWritesThem) {
    struct Case {
        const char* raw;
        std::optional<std::string> text;
    };
    // The raw texts are C++ literals, so a doubled backslash is one in the file. Hex escapes take
    // as many digits as follow: \x00e9z is U+00E9, two bytes in UTF-8, and then z. \101 is octal
    // 65, the letter A. A semicolon outside quotes starts a comment, and a doubled @ stands for
    // one.
    const Case cases[] = {
        {"popup", "popup"},
        {"\"{{120, 300}, {380, 420}}\"", "{{120, 300}, {380, 420}}"},
        {"{412, 300}", "{412, 300}"},  // written by hand: a list of two parts, joined again
        {"\" x\"", " x"},
        {"x\\\"y", "x\"y"},
        {"back\\\\slash", "back\\slash"},
        {"line\\nbreak", "line\nbreak"},
        {"\\x1\\x63tl",
         "\x01"
         "ctl"},
        {"\\x41\\x00e9z", "A\xc3\xa9z"},
        {"a;comment", "a"},
        {"\"a;b\"", "a;b"},
        {"a#b", "a#b"},
        {"@@at", "@at"},
        {"@Invalid()", std::nullopt},
        {"@ByteArray(raw)", "raw"},
        {"\\101", "A"},
        {"", ""},
        {"  spaced out  ", "spaced out"},
    };
    for (const Case& c : cases) EXPECT_EQ(iniUnescape(c.raw), c.text) << c.raw;
}

TEST(IniDocument, WrittenTextsReadBackUnchanged) {
    // Chosen for characters with a meaning in the format: separators, quotes, outer spaces, a
    // leading @. The control character is a literal of its own because C++ would read the letters
    // of "cafe" as further hex digits.
    const char* texts[] = {"cmd+shift+o",
                           "cmd+,",
                           "{{120, 300}, {380, 420}}",
                           " lead",
                           "trail ",
                           "q\"uote",
                           "back\\slash",
                           "@at",
                           "semi;colon",
                           "eq=",
                           "",
                           "line\nbreak\ttab",
                           "\x01"
                           "cafe",
                           "\xc3\xa9t\xc3\xa9"};
    for (const char* t : texts) {
        IniDocument doc;
        doc.setText("k", t);
        const std::string file = doc.serialize();
        // whyUnreadable gives a reason only for a bad file, so an empty result means the written
        // text is accepted.
        ASSERT_FALSE(IniDocument::whyUnreadable(file)) << file;
        const auto v = IniDocument::parse(file).value("k");
        ASSERT_TRUE(v) << t;
        EXPECT_EQ(v->text, std::string(t)) << file;
    }
}

TEST(IniDocument, RewritesKeepEveryLineTheProgramDoesNotOwn) {
    struct Case {
        const char* name;
        const char* before;
        const char* after;  // once outputMode is set to "popup"
    };
    // A new key goes after the last key line of General, ahead of a trailing unknown line. Keys
    // before any section count as General, and a missing General is put in front with a blank line
    // after it. A replaced line loses its trailing comment, and a new line ends in a plain newline
    // even among carriage returns.
    const Case cases[] = {
        {"empty file", "", "[General]\noutputMode=popup\n"},
        {"comments and an unknown line",
         "; my notes\n[General]\n# keep\nshutterSound=false\nnot a key line\n",
         "; my notes\n[General]\n# keep\nshutterSound=false\noutputMode=popup\nnot a key line\n"},
        {"value replaced in place", "[General]\noutputMode=both ; mine\nx=1\n",
         "[General]\noutputMode=popup\nx=1\n"},
        {"other sections stay", "[Other]\noutputMode=clipboard\n",
         "[General]\noutputMode=popup\n\n[Other]\noutputMode=clipboard\n"},
        {"keys before any section", "shutterSound=true\n[Other]\na=1",
         "shutterSound=true\noutputMode=popup\n[Other]\na=1"},
        {"a group named general is not General", "[general]\noutputMode=clipboard\n",
         "[General]\noutputMode=popup\n\n[general]\noutputMode=clipboard\n"},
        {"carriage returns kept", "[General]\r\nx=1\r\n", "[General]\r\nx=1\r\noutputMode=popup\n"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(IniDocument::whyUnreadable(c.before)) << c.name;
        IniDocument doc = IniDocument::parse(c.before);
        doc.setText("outputMode", "popup");
        EXPECT_EQ(doc.serialize(), c.after) << c.name;
        EXPECT_EQ(IniDocument::parse(doc.serialize()).value("outputMode")->text, "popup") << c.name;
    }
}

TEST(IniDocument, TheLastOfTwoLinesWinsAndIsTheOneRewritten) {
    // Reading and writing must pick the same line: if the first were rewritten, the second would
    // still win and the change would have no effect.
    IniDocument doc = IniDocument::parse("[General]\nk=1\nk=2\n");
    EXPECT_EQ(doc.value("k")->text, "2");
    doc.setBoolean("k", true);
    EXPECT_EQ(doc.serialize(), "[General]\nk=1\nk=true\n");
    EXPECT_FALSE(doc.value("absent"));
}

TEST(IniDocument, TextsThatAreNoSettingsFile) {
    struct Case {
        const char* name;
        std::string bytes;
        bool readable;
    };
    // Lengths are given where needed, since a literal would otherwise end at the NUL. The bytes C0
    // AF spell a slash in two bytes where one is enough, which UTF-8 forbids. The last two cases
    // pin the limit: kMaxBytes itself is accepted, one byte more is not.
    const Case cases[] = {
        {"settings", "[General]\noutputMode=popup\n", true},
        {"utf-8 words", "; caf\xc3\xa9 \xe6\x96\x87\n", true},
        {"open section", "[General\noutputMode=popup\n", false},
        {"random bytes", std::string("\x93\xff\x01\xfe[[", 6), false},
        {"a NUL byte", std::string("a=1\0b", 5), false},
        {"overlong utf-8", "a=\xc0\xaf\n", false},
        {"too large", std::string(IniDocument::kMaxBytes + 1, 'a'), false},
        {"largest allowed", std::string(IniDocument::kMaxBytes, '#'), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!IniDocument::whyUnreadable(c.bytes), c.readable) << c.name;
}

}  // namespace
}  // namespace quillet
