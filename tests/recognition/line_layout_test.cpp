/*
 * Checks with tables of plain rectangles how layout boxes become text lines and which of those
 * lines the selection may have cut. No image is needed: inkOf turns rectangles into a count of ink
 * per row, and textLines gets that profile together with the boxes and the crop's height. The
 * second test passes finished lines straight to possiblyCut, which needs no ink. In both, two
 * flags beside the height say whether the top and the bottom edge may have cut through text.
 */
#include "recognition/line_layout.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

// Ink of `count` for each row of the listed boxes, nothing between them.
std::vector<int> inkOf(const std::vector<LineBox>& boxes, int height, int count = 50) {
    std::vector<int> ink(static_cast<std::size_t>(height), 0);
    // Rows are half open, so a box ending at 40 leaves row 40 empty. The count is assigned, not
    // added, so nested or overlapping boxes give no denser rows than a single one. Nothing checks
    // the range: each box must lie within 0 and height.
    for (const auto& b : boxes)
        for (int y = b.top; y < b.bottom; ++y) ink[y] = count;
    return ink;
}

TEST(LineLayoutTest, TurnsLayoutBoxesIntoLinesWorthReading) {
    struct Case {
        const char* situation;
        // May be unsorted, nested, overlapping or empty, as the cases need.
        std::vector<LineBox> boxes;
        int height;
        // Only top and bottom count here, since the profile holds no columns. That is why the
        // uncovered band at 145-173 is expected from 1 to 310, the outermost sides of the other
        // boxes.
        std::vector<LineBox> ink;  // rows with ink; empty: the boxes themselves
        std::vector<LineBox> expected;
        // Clears both edge flags. The same 12-row line at row 0 above 30-row lines is dropped
        // without it and kept with it.
        bool groundAround = false;  // the selection's edges ran through the text's ground
    };
    // Where a box spans several bands of ink, the expected cut is the middle of the gap, rounded
    // down: bands ending at 40 and starting at 61 are cut at 50, 101 and 122 at 111. Each piece is
    // as wide as the boxes that cover its band: 122-163 lies in boxes 2-142 and 0-232, so it runs
    // from 0 to 232.
    const std::vector<Case> cases = {
        {"clean lines, given out of order, come top to bottom",
         {{10, 60, 300, 90}, {10, 10, 280, 40}},
         100,
         {},
         {{10, 10, 280, 40}, {10, 60, 300, 90}}},
        {"two boxes of one row are one line",
         {{10, 10, 100, 40}, {150, 12, 300, 41}, {10, 60, 300, 90}},
         100,
         {},
         {{10, 10, 300, 41}, {10, 60, 300, 90}}},
        {"a thin box of marks just above a line joins it",
         {{10, 10, 300, 40}, {40, 52, 120, 60}, {10, 62, 300, 92}},
         110,
         {},
         {{10, 10, 300, 40}, {10, 52, 300, 92}}},
        {"a low line at the bottom edge was cut by the selection",
         {{10, 10, 300, 40}, {10, 60, 300, 90}, {10, 108, 290, 120}},
         120,
         {},
         {{10, 10, 300, 40}, {10, 60, 300, 90}}},
        {"a low line at the top edge was cut too",
         {{10, 0, 300, 12}, {10, 30, 300, 60}, {10, 80, 300, 110}},
         120,
         {},
         {{10, 30, 300, 60}, {10, 80, 300, 110}}},
        {"a low line at the top edge under the selection's margin of ground is whole",
         {{10, 0, 300, 12}, {10, 30, 300, 60}, {10, 80, 300, 110}},
         120,
         {},
         {{10, 0, 300, 12}, {10, 30, 300, 60}, {10, 80, 300, 110}},
         true},
        {"a full line at the edge is kept",
         {{10, 0, 300, 30}, {10, 50, 300, 80}},
         80,
         {},
         {{10, 0, 300, 30}, {10, 50, 300, 80}}},
        {"a single low line is all there is", {{10, 0, 300, 12}}, 12, {}, {{10, 0, 300, 12}}},
        {"two lines whose marks touch are split at the emptiest row",
         {{10, 10, 300, 40}, {10, 60, 300, 122}},
         130,
         {{10, 10, 300, 40}, {10, 60, 300, 92}, {10, 93, 300, 122}},
         {{10, 10, 300, 40}, {10, 60, 300, 92}, {10, 92, 300, 122}}},
        {"a heading in a larger font has no empty row and stays whole",
         {{10, 10, 300, 70}, {10, 90, 300, 120}, {10, 130, 300, 160}},
         170,
         {},
         {{10, 10, 300, 70}, {10, 90, 300, 120}, {10, 130, 300, 160}}},
        {"nested boxes of three lines beside two clean ones are cut between the bands of ink",
         {{3, 0, 136, 40},
          {2, 0, 428, 101},
          {0, 0, 467, 163},
          {2, 184, 180, 224},
          {0, 245, 66, 285}},
         290,
         {{0, 0, 467, 40},
          {0, 61, 467, 101},
          {0, 122, 467, 163},
          {2, 184, 180, 224},
          {0, 245, 66, 285}},
         {{0, 0, 467, 50},
          {0, 50, 467, 111},
          {0, 111, 467, 163},
          {2, 184, 180, 224},
          {0, 245, 66, 285}}},
        {"boxes of two lines each that overlap by one give each line once",
         {{0, 0, 65, 40}, {2, 62, 142, 163}, {0, 122, 232, 224}, {0, 184, 100, 285}},
         290,
         {{0, 0, 65, 40},
          {2, 62, 142, 101},
          {0, 122, 232, 163},
          {0, 184, 100, 224},
          {0, 245, 100, 285}},
         {{0, 0, 65, 40},
          {2, 62, 142, 111},
          {0, 111, 232, 173},
          {0, 173, 232, 234},
          {0, 234, 100, 285}}},
        {"a single box over three lines is cut between their bands of ink",
         {{10, 0, 300, 100}},
         100,
         {{10, 0, 300, 30}, {10, 35, 300, 65}, {10, 70, 300, 100}},
         {{10, 0, 300, 32}, {10, 32, 300, 67}, {10, 67, 300, 100}}},
        {"a band of ink of a line's height that no box covers is a line, as wide as the others",
         {{1, 0, 310, 39}, {44, 73, 309, 114}, {160, 216, 309, 257}},
         260,
         {{1, 0, 310, 39}, {44, 73, 309, 114}, {1, 145, 310, 173}, {160, 216, 309, 257}},
         {{1, 0, 310, 39}, {44, 73, 309, 114}, {1, 145, 310, 173}, {160, 216, 309, 257}}},
        {"a thin band no box covers (a separator) is no line",
         {{10, 10, 300, 40}, {10, 60, 300, 90}},
         100,
         {{10, 10, 300, 40}, {10, 48, 300, 51}, {10, 60, 300, 90}},
         {{10, 10, 300, 40}, {10, 60, 300, 90}}},
        {"empty boxes are dropped", {{10, 10, 10, 40}, {10, 50, 300, 50}}, 100, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        // In the last case the fallback still inks rows 10 to 39, from a box without width, so it
        // also shows that ink alone makes no line when no usable box is left.
        const auto ink = inkOf(c.ink.empty() ? c.boxes : c.ink, c.height);
        EXPECT_EQ(textLines(c.boxes, {c.height, !c.groundAround, !c.groundAround}, ink),
                  c.expected);
    }
}

TEST(LineLayoutTest, LowLinesAtTheTopOrBottomEdgeMayBeCut) {
    struct Case {
        const char* situation;
        std::vector<LineBox> lines;
        int height;
        // One flag for each line, in the order given: possiblyCut marks lines and removes none.
        std::vector<bool> expected;
        // Unlike groundAround above, this clears the top flag only.
        bool groundAbove = false;  // the selection's top edge ran through the text's ground
    };
    // Low is judged against the other lines: at the top edge 26 rows beside 30 are already
    // suspect, while a single line of 20 has nothing to be compared with and is not.
    const std::vector<Case> cases = {
        {"a lower line touching the bottom",
         {{0, 5, 90, 35}, {0, 45, 90, 75}, {0, 98, 90, 120}},
         120,
         {false, false, true}},
        {"a lower line touching the top",
         {{0, 0, 90, 20}, {0, 40, 90, 70}, {0, 80, 90, 110}},
         120,
         {true, false, false}},
        {"a line whose tops the top edge cut off, a little lower than the others",
         {{0, 0, 90, 26}, {0, 40, 90, 70}, {0, 80, 90, 110}},
         120,
         {true, false, false}},
        {"a full line touching the edge", {{0, 5, 90, 35}, {0, 90, 90, 120}}, 120, {false, false}},
        {"a lower line inside the crop",
         {{0, 5, 90, 35}, {0, 50, 90, 70}, {0, 80, 90, 110}},
         120,
         {false, false, false}},
        {"a single line", {{0, 100, 90, 120}}, 120, {false}},
        {"a lower line at the top under the selection's margin of ground (a short Arabic line)",
         {{0, 0, 90, 20}, {0, 40, 90, 70}, {0, 80, 90, 110}},
         120,
         {false, false, false},
         true},
        {"ground above only: a lower line at the bottom may still be cut",
         {{0, 5, 90, 35}, {0, 45, 90, 75}, {0, 98, 90, 120}},
         120,
         {false, false, true},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        // The bottom flag stays true throughout, so the last case still expects the line at 98-120
        // to be marked.
        EXPECT_EQ(possiblyCut(c.lines, {c.height, !c.groundAbove, true}), c.expected);
    }
}

}  // namespace
}  // namespace quillet
