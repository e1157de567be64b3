// Whether a reading accounts for the marks of its line's ink: one word at columns 0-100 of a
// line 20 rows high to its lowercase letters, against the pieces of ink found above and below.
#include "recognition/unread_marks.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(UnreadMarksTest, PiecesAboveAndInkBelowAgainstTheReadLetters) {
    const ColumnSpan dot{40, 44}, dot2{70, 74}, wide{40, 52}, below{30, 40};
    struct Case {
        const char* situation;
        const char* word;
        std::vector<ColumnSpan> above;
        std::vector<ColumnSpan> below;
        bool guessed;
        bool unread;
    };
    const Case cases[] = {
        {"an i and its dot", "tip", {dot}, {{60, 66}}, false, false},
        {"an accent besides the dot of the i English read",
         "conexion",
         {dot, dot2},
         {},
         false,
         true},
        {"dotless letters read as i", "ayarlari", {}, {}, false, true},
        {"the dots of a diaeresis run together where English read an i",
         "genigend",
         {wide},
         {},
         false,
         true},
        {"the accent the accented model read", "conexión", {dot, dot2}, {}, false, false},
        {"a diaeresis is two pieces", "Tastenkürzel", {dot, dot2}, {}, false, false},
        {"or one, where its dots ran together", "Größe", {wide}, {}, false, false},
        {"an apostrophe may stand above or not", "don't", {}, {}, false, false},
        {"an apostrophe above", "l’acces", {dot}, {}, false, false},
        {"a ligature may join the dot of an i to its f", "Insufficient", {dot}, {}, false, false},
        {"a cedilla under a word without descenders", "Francais", {dot}, {below}, false, true},
        {"the cedilla read", "Français", {dot}, {below}, false, false},
        {"a descender", "page", {}, {below}, false, false},
        {"English's one accented letter is a guess", "Modéle", {dot}, {}, true, true},
        {"the accented model's marks are not", "Modèle", {dot}, {}, false, false},
        {"another script's letters say nothing of their ink",
         "Привет",
         {dot, dot2},
         {below},
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        const LineReading reading{{{c.word, 90, 0, 100}}};
        const LineMarks marks{20, c.above, c.below};
        EXPECT_EQ(hasUnreadMarks(reading, marks, c.guessed), c.unread);
    }
}

// Ink the reading cannot account for, against marks it has that the ink does not show (small
// text's accents touch their letters): only the first is a disagreement.
TEST(UnreadMarksTest, InkUnexplainedByTheReadLetters) {
    const ColumnSpan dot{40, 44}, dot2{70, 74}, wide{40, 52}, below{30, 40};
    struct Case {
        const char* situation;
        const char* word;
        std::vector<ColumnSpan> above;
        std::vector<ColumnSpan> below;
        bool unexplained;
    };
    const Case cases[] = {
        {"marks the ink does not show", "Préférences", {}, {}, false},
        {"a dot the ink does not show", "Gecmisi", {}, {}, false},
        {"a mark more than the letters have", "conexion", {dot, dot2}, {}, true},
        {"a wide piece over plain letters", "genigend", {wide}, {}, true},
        {"ink below letters without descenders", "Gecmisi", {}, {below}, true},
        {"the cedillas read", "Geçmişi", {}, {below}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        const LineReading reading{{{c.word, 90, 0, 100}}};
        EXPECT_EQ(leavesInkUnexplained(reading, {20, c.above, c.below}), c.unexplained);
    }
}

// Marks are counted in the word they stand over.
TEST(UnreadMarksTest, MarksCountInTheirOwnWord) {
    const LineReading reading{{{"Sayfa", 90, 0, 100}, {"ilk", 90, 110, 160}}};
    EXPECT_FALSE(hasUnreadMarks(reading, {20, {{120, 124}}, {}}, false));
    EXPECT_TRUE(hasUnreadMarks(reading, {20, {{50, 54}}, {}}, false));
}

}  // namespace
}  // namespace quillet
