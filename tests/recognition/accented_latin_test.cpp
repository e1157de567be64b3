/*
 * Checks how words in one reading take the accent marks that other models agree on for the same
 * line. The test builds readings from plain strings, gives one of them with its language and
 * pointers to the others to takeAgreedForeignMarks, and compares the text left in that reading.
 * Because lineOf puts the nth word of every string at the same columns, the readings line up
 * however long their words are.
 */
#include "recognition/accented_latin.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quillet::choice {
namespace {

// Words of a line, each 50 columns wide, one column apart.
LineReading lineOf(const std::string& text) {
    LineReading r;
    std::istringstream words(text);
    std::string w;
    for (int x = 0; words >> w; x += 51) r.words.push_back({w, 90, x, x + 50});
    return r;
}

// Agreement needs both a majority and enough models: four of six for à replace á, while two of
// three are a majority but too few, and three of seven fall short of half.
TEST(AccentedLatinTest, AWordMostOtherModelsSpellWithAForeignMarkTakesTheirSpelling) {
    struct Case {
        const char* situation;
        std::string reading;
        std::string language;
        std::vector<std::string> others;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a French à in a line read in Spanish, four of six other models agreeing",
         "Réunion déplacée á jeudi",
         "spa",
         {"Réunion déplacée à jeudi", "Reunion deplacee ä jeudi", "Réunion déplacée à jeudi",
          "Réunion déplacée à jeudi", "Reunion doplacae â jeudi", "Réunion déplacée à jeudi"},
         "Réunion déplacée à jeudi"},
        {"two models agreeing are too few",
         "Réunion déplacée á jeudi",
         "spa",
         {"Réunion déplacée à jeudi", "Réunion déplacée à jeudi", "Reunion deplacee ä jeudi"},
         "Réunion déplacée á jeudi"},
        {"three of seven are no majority",
         "Réunion déplacée á jeudi",
         "spa",
         {"x x à x", "x x à x", "x x à x", "x x ä x", "x x â x", "x x a x", "x x ã x"},
         "Réunion déplacée á jeudi"},
        {"a mark the line's language writes stays as its model read it",
         "Größe geändert",
         "deu",
         {"Größe geandert", "Größe geandert", "Größe geandert"},
         "Größe geändert"},
        {"other letters are no other spelling",
         "Grófe",
         "spa",
         {"Größe", "Größe", "Größe"},
         "Grófe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        LineReading r = lineOf(c.reading);
        std::vector<LineReading> others;
        for (const auto& o : c.others) others.push_back(lineOf(o));
        // The addresses are taken in a second loop, once `others` is full, because growing that
        // vector could move its elements and leave earlier pointers dangling.
        std::vector<const LineReading*> pointers;
        for (const auto& o : others) pointers.push_back(&o);
        takeAgreedForeignMarks(r, c.language, pointers);
        EXPECT_EQ(r.text(), c.expected);
    }
}

}  // namespace
}  // namespace quillet::choice
