#include "adapters/x11/keyboard_grab_x11.h"

#include <gtest/gtest.h>

#include "adapters/qt/qt_main_queue.h"
#include "adapters/x11/accessibility_trust_x11.h"
#include "hotkey/global_hotkey.h"
#include "support/recording_log.h"

namespace quillet {
namespace {

// Without an X11 connection (here Qt's offscreen platform, for users a Wayland session)
// there is no key grab: the listener says so, points to the desktop's own shortcut settings
// and stays stopped.
TEST(X11KeyboardGrab, WithoutX11TheListenerReportsTheFailedGrab) {
    test::RecordingLog log;
    QtMainQueue mainQueue;
    X11AccessibilityTrust trust;
    X11KeyboardGrabSource grabs(log);
    EXPECT_EQ(grabs.createGrab(KeyCombination{31, modifier::command},
                               [](const GrabEvent&) { return GrabVerdict::pass; }),
              nullptr);

    GlobalHotkeyFactory factory(trust, grabs, mainQueue, log);
    bool denied = false;
    auto listener = factory.makeListener([] {});
    listener->setOnPermissionDenied([&denied] { denied = true; });
    listener->start();
    EXPECT_FALSE(denied);
    EXPECT_FALSE(grabs.grabsKeys());
    EXPECT_EQ(log.lines, std::vector<std::string>{
                             "GlobalHotkey: this session does not let programs grab keys; bind "
                             "\"quillet --capture\" to a key in the desktop's keyboard settings"});
}

}  // namespace
}  // namespace quillet
