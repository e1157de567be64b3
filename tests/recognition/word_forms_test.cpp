// Letter-level forms of read words, as tables of read and delivered words.
#include "recognition/word_forms.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(WordFormsTest, CapitalIBetweenSmallLettersOfAFileNameEndingIsSmallL) {
    const struct {
        const char* read;
        const char* delivered;
    } cases[] = {
        {"(*.xItx)", "(*.xltx)"},
        {"(*.xIsx,", "(*.xlsx,"},
        {"details.xIsx", "details.xlsx"},
        {"archive.tar.xIz", "archive.tar.xlz"},
        {".xIIx", ".xllx"},
        // Not between small letters of the ending, or not an ending at all.
        {"(*.Ixt)", "(*.Ixt)"},
        {"(*.xI)", "(*.xI)"},
        {"LinkedIn", "LinkedIn"},
        {"getItem()", "getItem()"},
        {"Dr.Ihre", "Dr.Ihre"},
        // Another capital in the ending: a name, not a file name's ending.
        {"Foo.ImgUrl", "Foo.ImgUrl"},
        {"Class.getItemX", "Class.getItemX"},
        {"(*.XLTX)", "(*.XLTX)"},
        // Longer than a file name's ending, or a call.
        {"notes.xmIcfg", "notes.xmIcfg"},
        {"list.sIi()", "list.sIi()"},
        // The ending after the last stop only, and letters with marks in it are small letters.
        {"a.xIb.c", "a.xIb.c"},
        {"dosya.çIş", "dosya.çlş"},
    };
    for (const auto& c : cases) EXPECT_EQ(withSmallEnding(c.read), c.delivered) << c.read;
}

TEST(WordFormsTest, SmallIBetweenSmallLettersOfAFileNameEndingAsSmallL) {
    const struct {
        const char* read;
        const char* asLs;
    } cases[] = {
        {"(*.xitx)", "(*.xltx)"},
        {"details.xisx", "details.xlsx"},
        {".xiix", ".xllx"},
        {"(*.ini)", "(*.ini)"},
        {"(*.pdf)", "(*.pdf)"},
        {"Ideeen", "Ideeen"},
        {"key.strip():", "key.strip():"},
        {"lst.pip()", "lst.pip()"},
        {"Foo.ImgUrl", "Foo.ImgUrl"},
    };
    for (const auto& c : cases) EXPECT_EQ(withEndingIsAsLs(c.read), c.asLs) << c.read;
}

}  // namespace
}  // namespace quillet
