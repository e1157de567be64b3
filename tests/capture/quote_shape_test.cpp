// Quote marks told from hand-drawn pixels, and the marks they turn a model's reading into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/quote_shape.h"

namespace quillet {
namespace {

// A line image 40 px high: two letters as tall as the line (an "l" on each side) and `mark`
// drawn from the line's top at column 12 ('#' ink, '+' half ink), dark on light.
GreyImage lineWith(const std::vector<std::string>& mark) {
    GreyImage g{40, 40, std::vector<std::uint8_t>(40 * 40, 250)};
    auto put = [&](int x, int y, std::uint8_t v) {
        g.pixels[static_cast<std::size_t>(y) * 40 + x] = v;
    };
    for (int y = 5; y < 35; ++y)
        for (int x : {3, 4, 5, 33, 34, 35}) put(x, y, 20);
    for (std::size_t row = 0; row < mark.size(); ++row)
        for (std::size_t col = 0; col < mark[row].size(); ++col) {
            const char c = mark[row][col];
            if (c != ' ')
                put(12 + static_cast<int>(col), 5 + static_cast<int>(row), c == '#' ? 20 : 135);
        }
    return g;
}

const std::vector<std::string> kUpright{" ### ", " ### ", " ### ", " ### ",
                                        " ### ", " ### ", " ### ", "  #  "};
const std::vector<std::string> kComma{"  #### ", " ######", " ######", "  #####", "   ### ",
                                      "   ##  ", "  ##   ", " ##    ", "##     "};
// The comma turned half round: its blob at the bottom, its tail going up to the right.
const std::vector<std::string> kTurnedComma{"     ##", "    ## ", "   ##  ", "  ###  ",
                                            "#####  ", "###### ", "###### ", " ####  "};
const std::vector<std::string> kTwoUpright{"## ##", "## ##", "## ##", "## ##", "## ##", "## ##"};
const std::vector<std::string> kSmall{"##", "##", "##"};

TEST(QuoteShapeTest, TicksAreToldFromTheirInk) {
    struct Case {
        const char* what;
        std::vector<std::string> mark;
        int ticks;
        QuoteShape shape;
    };
    const std::vector<Case> cases{
        {"an upright tick", kUpright, 1, QuoteShape::straight},
        {"a comma shape", kComma, 1, QuoteShape::closing},
        {"a comma turned half round", kTurnedComma, 1, QuoteShape::opening},
        {"two upright ticks", kTwoUpright, 2, QuoteShape::straight},
        {"the ticks of a double mark run together", kUpright, 2, QuoteShape::straight},
        {"the ticks of a double comma mark run together", kComma, 2, QuoteShape::closing},
        {"a tick too small to have a shape", kSmall, 1, QuoteShape::unknown},
        {"no mark at all", {}, 1, QuoteShape::unknown},
    };
    for (const auto& c : cases) {
        const int width = c.mark.empty() ? 6 : static_cast<int>(c.mark.front().size());
        // A loose box, as recognizers give: wider than the mark and the line's whole height.
        const PixelRect box{10, 0, 14 + width, 40};
        EXPECT_EQ(quoteShape(lineWith(c.mark), box, c.ticks), c.shape) << c.what;
    }
}

TEST(QuoteShapeTest, ALetterBesideTheBoxIsNoMark) {
    // The box reaches over the "l" at columns 3-5: it is as tall as the line, no mark.
    EXPECT_EQ(quoteShape(lineWith({}), {0, 0, 10, 40}, 1), QuoteShape::unknown);
    // A faint picture has no ink to measure.
    GreyImage faint{20, 20, std::vector<std::uint8_t>(400, 250)};
    for (int y = 2; y < 10; ++y) faint.pixels[static_cast<std::size_t>(y) * 20 + 8] = 230;
    EXPECT_EQ(quoteShape(faint, {5, 0, 12, 20}, 1), QuoteShape::unknown);
}

TEST(QuoteShapeTest, ReadMarksTurnIntoTheDrawnOnes) {
    struct Case {
        const char* read;
        QuoteShape shape;
        bool opensWord;
        const char* drawn;
    };
    const std::vector<Case> cases{
        {"'", QuoteShape::closing, false, "\u2019"},
        {"'", QuoteShape::opening, true, "\u2018"},
        {"\"", QuoteShape::opening, true, "\u201C"},
        {"\"", QuoteShape::closing, false, "\u201D"},
        // Curly without a side: the place in the word decides.
        {"'", QuoteShape::curly, false, "\u2019"},
        {"'", QuoteShape::curly, true, "\u2018"},
        {"\"", QuoteShape::curly, true, "\u201C"},
        // A curly mark read keeps the side the model gave it.
        {"\u2018", QuoteShape::closing, true, "\u2018"},
        {"\u201D", QuoteShape::opening, false, "\u201D"},
        // Straight ink makes any reading straight.
        {"\u2018", QuoteShape::straight, true, "'"},
        {"\u2019", QuoteShape::straight, false, "'"},
        {"\u201C", QuoteShape::straight, true, "\""},
        // The ink does not tell, or the symbol is no quote mark: as read.
        {"'", QuoteShape::unknown, false, "'"},
        {"\u2019", QuoteShape::unknown, false, "\u2019"},
        {",", QuoteShape::closing, false, ","},
        {"`", QuoteShape::straight, false, "`"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quoteDrawnAs(c.read, c.shape, c.opensWord), c.drawn)
            << c.read << " " << static_cast<int>(c.shape);
}

TEST(QuoteShapeTest, QuoteMarksAndTheirTicks) {
    const std::vector<std::pair<std::string, int>> ticks{
        {"'", 1},      {"\u2018", 1}, {"\u2019", 1}, {"\"", 2}, {"\u201C", 2},
        {"\u201D", 2}, {"`", 0},      {",", 0},      {"a", 0},  {"''", 0}};
    for (const auto& [text, n] : ticks) EXPECT_EQ(quoteTicks(text), n) << text;
    EXPECT_TRUE(hasQuoteMark("l\u2019acc\u00e8s"));
    EXPECT_TRUE(hasQuoteMark("\"name\":"));
    EXPECT_TRUE(hasQuoteMark("don't"));
    EXPECT_FALSE(hasQuoteMark("acc\u00e8s,"));
}

}  // namespace
}  // namespace quillet
