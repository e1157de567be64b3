/*
 * Runs the icon flasher on a virtual clock against a button that merely stores what it is given,
 * so durations are checked without waiting. One table checks a single flash just before and at its
 * end. A second table puts several flashes on the same clock and reads the icon at checkpoints
 * while they overlap. The remaining tests cover the image a round returns to, a null button, and a
 * flasher destroyed while its restore is still pending.
 */
#include "app/status_icon_flash.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/virtual_clock.h"

namespace quillet {
namespace {

class RecordingButton final : public StatusButton {
  public:
    StatusImage image() const override { return image_; }
    void setImage(const StatusImage& image) override { image_ = image; }
    std::string toolTip() const override { return toolTip_; }
    void setToolTip(const std::string& text) override {
        toolTip_ = text;
        ++toolTipWrites;
    }
    // The button starts in the resting state, equal to kResting and the standard tooltip, so a
    // test can flash at once.
    StatusImage image_ = StatusImage::file("/bundle/menubar_icon.png");
    std::string toolTip_ = kStandardToolTip;
    // Counts writes, not changes: setting the same text again counts too, which is how a needless
    // rewrite of the standard tooltip is noticed.
    int toolTipWrites = 0;
};

const StatusImage kResting = StatusImage::file("/bundle/menubar_icon.png");

struct FlashRow {
    const char* name;
    FlashStyle style;
    // Without a value the flash must leave the tooltip alone, which is stricter than ending with
    // the standard text.
    std::optional<std::string> toolTip;
    std::string expectedSymbol;
    std::string expectedDescription;
    // The expected duration, written out here rather than read from the style, so that a changed
    // style fails the test.
    double seconds;
};
void PrintTo(const FlashRow& c, std::ostream* os) { *os << c.name; }

class FlashRowTest : public ::testing::TestWithParam<FlashRow> {};

TEST_P(FlashRowTest, ShowsSymbolForItsDurationThenRestoresRestingState) {
    const FlashRow& row = GetParam();
    test::VirtualClock clock;
    RecordingButton button;
    StatusIconFlasher flasher(clock, &button);

    flasher.flash(row.style, row.toolTip);
    // The clock has not moved yet, so the symbol and tooltip have to be set inside flash() itself.
    EXPECT_EQ(button.image(), StatusImage::named(row.expectedSymbol, row.expectedDescription));
    EXPECT_EQ(button.toolTip(), row.toolTip.value_or(kStandardToolTip));

    // Brackets the end from both sides. For a flash of 1.5 seconds the symbol must still be there
    // at 1.49 and be gone after the last 0.01.
    clock.advance(row.seconds - 0.01);
    EXPECT_EQ(button.image().symbol, row.expectedSymbol) << "restored too early";

    clock.advance(0.01);
    EXPECT_EQ(button.image(), kResting);
    EXPECT_EQ(button.toolTip(), kStandardToolTip);
    if (!row.toolTip) {
        EXPECT_EQ(button.toolTipWrites, 0) << "a flash without tooltip touched it";
    }
    // A leftover timer could change the icon again later, so the finished flash must leave none
    // behind.
    EXPECT_EQ(clock.pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, FlashRowTest,
                         ::testing::Values(FlashRow{"copied", FlashStyle::copied(), std::nullopt,
                                                    "checkmark.circle.fill", "Copied", 1.5},
                                           FlashRow{"error", FlashStyle::error(), "No text found",
                                                    "exclamationmark.triangle", "Error", 2.0},
                                           FlashRow{"permission", FlashStyle::permissionNeeded(),
                                                    kPermissionTimeoutToolTip, "lock.shield",
                                                    "Permission needed", 3.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Overlapping flashes, each started at its own time. At each checkpoint the icon shows the
// expected symbol ("" = resting image) and tooltip.
struct Start {
    // Seconds on the virtual clock, counted from the beginning of the test.
    double at;
    FlashStyle style;
    std::optional<std::string> toolTip;
};
struct Check {
    // Also an absolute time. The checks of a case must be in ascending order, since the test
    // advances the clock by the difference to the previous one.
    double at;
    std::string symbol;
    std::string toolTip;
};
struct Overlap {
    const char* name;
    std::vector<Start> starts;
    std::vector<Check> checks;
};
void PrintTo(const Overlap& c, std::ostream* os) { *os << c.name; }

class FlashOverlapTest : public ::testing::TestWithParam<Overlap> {};

TEST_P(FlashOverlapTest, EndsAtRestingImageAndStandardToolTip) {
    const Overlap& c = GetParam();
    test::VirtualClock clock;
    RecordingButton button;
    StatusIconFlasher flasher(clock, &button);
    for (const Start& s : c.starts) {
        // Even a start at 0 is queued, so nothing flashes before the first advance. The start is
        // copied into the callback, while the flasher is used by reference and has to live until
        // the callbacks have run.
        clock.after(s.at, [&flasher, s] { flasher.flash(s.style, s.toolTip); });
    }
    for (const Check& check : c.checks) {
        // Turns the absolute checkpoint into a step: from 1.0 to 1.6 the clock moves 0.6 seconds
        // and runs what falls due on the way.
        clock.advance(check.at - clock.now());
        SCOPED_TRACE("at " + std::to_string(check.at));
        EXPECT_EQ(button.image().symbol, check.symbol);
        // An image from a file has no symbol, whichever file it is, so the whole image is compared
        // to be sure it is the resting one.
        if (check.symbol.empty()) {
            EXPECT_EQ(button.image(), kResting);
        }
        EXPECT_EQ(button.toolTip(), check.toolTip);
    }
    // Longer than the longest flash, so a late restore that brought an old symbol back would show
    // here.
    clock.advance(10);
    EXPECT_EQ(button.image(), kResting);
    EXPECT_EQ(button.toolTip(), kStandardToolTip);
}

// Defined before the cases below, which copy them during static initialisation.
const std::string kStd = kStandardToolTip;
const std::string kLockTip = kPermissionTimeoutToolTip;

// Symbol and tooltip end separately. In ErrorThenCopiedOutlivesIt the error runs from 0 to 2.0 and
// the copied flash, which has no tooltip, from 1.0 to 2.5. At 1.2 the checkmark therefore stands
// with the error's text, and at 2.0 the text goes while the checkmark stays. In ErrorInsideLock
// the error ends at 2.5, but the lock runs until 3.0, so the lock and its text return for the last
// half second.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlashOverlapTest,
    ::testing::Values(
        // The second flash began over the first one's symbol; it must not bring that symbol
        // back after the first has ended.
        Overlap{"CopiedThenError",
                {{0, FlashStyle::copied(), {}}, {0.5, FlashStyle::error(), "OCR error: x"}},
                {{1.0, "exclamationmark.triangle", "OCR error: x"},
                 {1.6, "exclamationmark.triangle", "OCR error: x"},
                 {2.5, "", kStd}}},
        Overlap{"ErrorThenCopiedOutlivesIt",
                {{0, FlashStyle::error(), "No text found"}, {1.0, FlashStyle::copied(), {}}},
                {{1.2, "checkmark.circle.fill", "No text found"},
                 {2.0, "checkmark.circle.fill", kStd},
                 {2.5, "", kStd}}},
        Overlap{"TwoErrorsKeepTheNewerMessage",
                {{0, FlashStyle::error(), "first"}, {1.0, FlashStyle::error(), "second"}},
                {{1.5, "exclamationmark.triangle", "second"},
                 {2.0, "exclamationmark.triangle", "second"},
                 {3.0, "", kStd}}},
        Overlap{"ErrorInsideLock",
                {{0, FlashStyle::permissionNeeded(), kLockTip}, {0.5, FlashStyle::error(), "m"}},
                {{1.0, "exclamationmark.triangle", "m"},
                 {2.5, "lock.shield", kLockTip},
                 {3.0, "", kStd}}},
        Overlap{"SameInstantFlashes",
                {{0, FlashStyle::copied(), {}}, {0, FlashStyle::copied(), {}}},
                {{1.5, "", kStd}}},
        Overlap{"NewRoundAfterRest",
                {{0, FlashStyle::copied(), {}}, {1.5, FlashStyle::error(), "again"}},
                {{1.5, "exclamationmark.triangle", "again"}, {3.5, "", kStd}}},
        Overlap{"ThreeChained",
                {{0, FlashStyle::copied(), {}},
                 {1.0, FlashStyle::error(), "e"},
                 {2.5, FlashStyle::copied(), {}}},
                {{1.5, "exclamationmark.triangle", "e"},
                 {2.6, "checkmark.circle.fill", "e"},
                 {3.0, "checkmark.circle.fill", kStd},
                 {4.0, "", kStd}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The resting image is whatever the icon shows when a round of flashes begins: a change
// between rounds (the panel's colours changed, the icon was redrawn) is what the next round
// restores, never the image of an earlier round.
TEST(StatusIconFlasher, EachRoundRestoresTheImageItBeganOver) {
    test::VirtualClock clock;
    RecordingButton button;
    StatusIconFlasher flasher(clock, &button);
    const StatusImage light = StatusImage::file("/bundle/menubar_icon_light.png");
    // The third pass goes back to the first image, so a flasher that kept the light one from the
    // second pass would be caught.
    for (const StatusImage& resting : {kResting, light, kResting}) {
        SCOPED_TRACE(resting.filePath);
        // The image is changed on the button directly, between rounds; the flasher is not told and
        // has to read it when the next flash begins.
        button.setImage(resting);
        flasher.flash(FlashStyle::copied());
        // The second flash begins while the checkmark is showing. Taking the current image as the
        // resting one at this point would later restore the checkmark.
        clock.advance(0.5);
        flasher.flash(FlashStyle::error(), "overlapping");
        // Both flashes are over by then: the first ends 1.5 seconds into the round and the second
        // at 2.5.
        clock.advance(5);
        EXPECT_EQ(button.image(), resting);
        EXPECT_EQ(button.toolTip(), kStandardToolTip);
    }
}

// A null button is accepted. No timer may be queued either, since its callback would have no
// button to restore.
TEST(StatusIconFlasher, WithoutButtonDoesNothing) {
    test::VirtualClock clock;
    StatusIconFlasher flasher(clock, nullptr);
    flasher.flash(FlashStyle::error(), "x");
    EXPECT_EQ(clock.pending(), 0u);
}

TEST(StatusIconFlasher, RestoreStillRunsAfterFlasherIsGone) {
    test::VirtualClock clock;
    RecordingButton button;
    {
        // The inner scope destroys the flasher while its restore is still queued. The callback
        // must not depend on the flasher's own members; the button and the clock, declared
        // outside, outlive it.
        StatusIconFlasher flasher(clock, &button);
        flasher.flash(FlashStyle::error(), "gone");
    }
    clock.advance(2.0);
    EXPECT_EQ(button.image(), kResting);
    EXPECT_EQ(button.toolTip(), kStandardToolTip);
}

}  // namespace
}  // namespace quillet
