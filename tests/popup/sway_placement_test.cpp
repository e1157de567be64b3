#include "adapters/qt/qt_sway_placement.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(SwayWindowPlacement, CommandFindsTheWindowByProcessAndTitleAndNothingInTheTitleEscapes) {
    struct Case {
        const char* title;
        const char* command;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(SwayWindowPlacement::command(42, QString::fromUtf8(c.title), QPoint(10, -20)),
                  QByteArray(c.command));
    }
}

}  // namespace
}  // namespace quillet
