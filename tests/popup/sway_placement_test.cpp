#include "adapters/qt/qt_sway_placement.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(SwayWindowPlacement, CommandFindsTheWindowByProcessAndTitleAndNothingInTheTitleEscapes) {
    struct Case {
        const char* title;
        const char* command;
        std::optional<QSize> size = {};
    };
    const Case cases[] = {
        {"Quillet \u2014 Recognized Text",
         "[pid=42 title=\"^Quillet.*Recognized.*Text\"] floating enable, "
         "move absolute position 10 -20, focus"},
        // Quotes, brackets and pattern characters become gaps of the pattern.
        {"a\"] kill; [title=\".*",
         "[pid=42 title=\"^a.*kill.*title.*\"] floating enable, "
         "move absolute position 10 -20, focus"},
        {"", "[pid=42 title=\"^\"] floating enable, move absolute position 10 -20, focus"},
        // A window sway tiled before it was placed gets its own size back.
        {"Quillet \u2014 Recognized Text",
         "[pid=42 title=\"^Quillet.*Recognized.*Text\"] floating enable, "
         "resize set width 360 px height 240 px, move absolute position 10 -20, focus",
         QSize(360, 240)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(
            SwayWindowPlacement::command(42, QString::fromUtf8(c.title), QPoint(10, -20), c.size),
            QByteArray(c.command));
    }
}

}  // namespace
}  // namespace quillet
