/*
 * Checks which texts count as right-to-left. Leading blanks, Unicode ones included, are skipped,
 * and the first character after them settles the answer by its range, whatever follows. Text with
 * no such character is not right-to-left.
 */
#include "popup/contains_rtl.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

TEST(ContainsRTL, OnlyTheFirstSignificantCharacterDecides) {
    // The rows on both sides of a range matter most: U+058F is just outside, while U+FB50 and
    // U+FEFF are the inclusive ends of one. An invalid byte also settles the answer as false and
    // is not skipped to reach the Hebrew letter after it.
    const struct {
        const char* what;
        std::string text;
        bool expected;
    } cases[] = {
        {"empty", "", false},
        {"blanks only", " \t\n\r\v\f", false},
        {"spaces and a line break before Hebrew", "  \n\u05E9\u05DC\u05D5\u05DD", true},
        {"Latin then Arabic", "Total \u0645\u062C\u0645\u0648\u0639", false},
        {"Arabic then Latin", "\u0645\u0631\u062D\u0628\u0627 hello", true},
        {"no-break space and ideographic space are blanks", "\u00A0\u3000\u05D0", true},
        {"line and paragraph separators, NEL are blanks", "\u2028\u2029\u0085\u0627", true},
        {"thin space is a blank", "\u2009\u0627", true},
        {"zero-width space is not a blank", "\u200B\u0627", false},
        {"right-to-left mark is not in the ranges", "\u200F\u0627", false},
        {"Syriac", "\u0710\u0712", false},
        {"Thaana", "\u0780", false},
        {"Hebrew presentation forms", "\uFB1D\uFB2A\uFB4F", false},
        {"first of Arabic Presentation Forms-A", "\uFB50", true},
        {"last of Arabic Presentation Forms-B", "\uFEFF", true},
        {"Arabic Supplement", "\u0750", true},
        {"Arabic Extended-A", "\u08FF", true},
        {"just before Hebrew", "\u058F", false},
        {"a digit first", "1 \u05D0", false},
        {"invalid UTF-8 first", "\xFF\u05D0", false},
    };
    // Failures are labelled with the description, because many of the texts are invisible when
    // printed.
    for (const auto& c : cases) EXPECT_EQ(containsRTL(c.text), c.expected) << c.what;
}

}  // namespace
}  // namespace quillet
