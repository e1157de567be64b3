/*
 * Runs the wait for screenshot permission on a fake clock. The fixture launches the app with
 * permission withheld, and each test then starts a capture, changes the permission fake's answers
 * and moves the clock to the moment it cares about. What happened is read from the shell's
 * journal, the status button and the delegate's polling timer, which is null whenever nothing is
 * being waited for. Ticks come every 1.5 seconds and a wait ends after 120.
 */
#include <gtest/gtest.h>

#include "app_fakes.h"

namespace quillet {
namespace {

using test::Journal;
using test::Shell;

const StatusImage kResting = StatusImage::file("/bundle/menubar_icon.png");

struct PermissionFlow : ::testing::Test {
    void SetUp() override {
        shell.permission.granted = false;
        shell.launch();
        shell.clock.advance(AppDelegate::kUpdaterStartDelay);
        // Cleared last, after the launch and the updater's delayed start have passed, because the
        // tests compare the whole journal and would otherwise count entries from the start-up.
        shell.journal.clear();
    }
    Shell shell;
};

TEST_F(PermissionFlow, GrantedOnRequestOpensTheSelectionAtOnce) {
    shell.permission.grantOnRequest = true;
    shell.delegate->startCapture();
    EXPECT_EQ(shell.journal, (Journal{"selection shown"}));
    EXPECT_EQ(shell.delegate->permissionCheckTimer(), nullptr);
}

TEST_F(PermissionFlow, AGrantTheCheckDoesNotConfirmIsWaitedFor) {
    // The request answers yes while the permission itself still reads as not granted, so the
    // delegate has to poll instead of capturing or asking a second time.
    shell.permission.answerGranted = true;
    shell.delegate->startCapture();  // must not ask again and again
    EXPECT_EQ(shell.permission.requests, 1);
    EXPECT_NE(shell.delegate->permissionCheckTimer(), nullptr);
}

TEST_F(PermissionFlow, GrantedWhilePollingFlashesAndCapturesHalfASecondLater) {
    shell.settings->setShowNotification(false);  // the checkmark shows regardless
    shell.delegate->startCapture();
    ASSERT_NE(shell.delegate->permissionCheckTimer(), nullptr);
    // Three ticks, up to 4.5 s, find no grant. The fourth, at 6.0 s, is the one that sees it.
    shell.clock.advance(1.5 * 3);
    EXPECT_TRUE(shell.journal.empty());
    shell.permission.granted = true;
    shell.clock.advance(1.5);  // the tick that sees it
    EXPECT_EQ(shell.symbol(), "checkmark.circle.fill");
    EXPECT_EQ(shell.delegate->permissionCheckTimer(), nullptr);
    shell.clock.advance(0.49);
    EXPECT_TRUE(shell.journal.empty());
    shell.clock.advance(0.01);
    EXPECT_EQ(shell.journal, (Journal{"selection shown"}));
    // Goes well past the 120 s limit of the original wait, which must neither show the lock nor
    // add a second journal entry.
    shell.clock.advance(200);  // the time-out later finds no timer
    EXPECT_EQ(shell.statusBar.button.image(), kResting);
    EXPECT_EQ(shell.journal.size(), 1u);
}

TEST_F(PermissionFlow, NeverGrantedShowsTheLockAfterTwoMinutes) {
    shell.delegate->startCapture();
    shell.clock.advance(119.9);
    EXPECT_EQ(shell.symbol(), "");
    shell.clock.advance(0.1);
    EXPECT_EQ(shell.statusBar.button.image(),
              StatusImage::named("lock.shield", "Permission needed"));
    EXPECT_EQ(shell.statusBar.button.toolTip(),
              "Screenshot permission not granted \u2014 left-click to try again");
    EXPECT_EQ(shell.delegate->permissionCheckTimer(), nullptr);
    // The lock and its tooltip last 3 seconds, then both go back to the resting state.
    shell.clock.advance(3.0);
    EXPECT_EQ(shell.statusBar.button.image(), kResting);
    EXPECT_EQ(shell.statusBar.button.toolTip(), kStandardToolTip);
    shell.permission.granted = true;
    shell.clock.advance(10);  // nothing polls any more
    EXPECT_TRUE(shell.journal.empty());
}

TEST_F(PermissionFlow, ARefusalShowsTheLockAtTheNextTickAndStopsPolling) {
    shell.delegate->startCapture();
    shell.clock.advance(1.5 * 2);
    EXPECT_EQ(shell.symbol(), "");
    shell.permission.refusedNow = true;
    shell.clock.advance(1.5);  // the tick that hears the no
    EXPECT_EQ(shell.statusBar.button.image(),
              StatusImage::named("lock.shield", "Permission needed"));
    EXPECT_EQ(shell.statusBar.button.toolTip(), kPermissionTimeoutToolTip);
    EXPECT_EQ(shell.delegate->permissionCheckTimer(), nullptr);
    shell.clock.advance(3.0);
    EXPECT_EQ(shell.statusBar.button.image(), kResting);
    shell.permission.refusedNow = false;
    shell.permission.granted = true;
    shell.clock.advance(200);  // nothing polls any more, and the old time-out does nothing
    EXPECT_TRUE(shell.journal.empty());
    EXPECT_EQ(shell.statusBar.button.image(), kResting);
}

TEST_F(PermissionFlow, ARestartGetsItsOwnFullWait) {
    shell.delegate->startCapture();
    shell.clock.advance(60);
    shell.delegate->startCapture();  // a second click while waiting
    EXPECT_EQ(shell.permission.requests, 2);
    // At 120 s after the first click the second wait is only 60 s old, so its lock is due at 180
    // s.
    shell.clock.advance(60);  // the first wait's time-out passes by
    EXPECT_EQ(shell.symbol(), "");
    EXPECT_NE(shell.delegate->permissionCheckTimer(), nullptr);
    shell.clock.advance(60);
    EXPECT_EQ(shell.symbol(), "lock.shield");
}

TEST_F(PermissionFlow, AGoneDelegateStopsPollingWithoutFlashOrCapture) {
    shell.delegate->startCapture();
    // Held weakly so that the test does not keep the timer alive itself; expiry then shows that
    // nothing else does either.
    std::weak_ptr<RepeatingTimer> timer = shell.delegate->permissionCheckTimer();
    shell.delegate.reset();
    shell.permission.granted = true;
    shell.clock.advance(200);
    EXPECT_TRUE(timer.expired());
    EXPECT_EQ(shell.symbol(), "");
    EXPECT_TRUE(shell.journal.empty());
}

}  // namespace
}  // namespace quillet
