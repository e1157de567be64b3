/*
 * Follows captures from the request through selection, screen grab and recognition to the
 * clipboard, popup or error flash. Most tests go through capture(), which finishes the selection
 * and runs the queue once. With recognizer.hold set, that leaves a recognition running, and
 * deliverHeld() followed by another run of the queue ends it. Order is read from the journal, and
 * what the user sees from the button's image and tooltip.
 */
#include <gtest/gtest.h>

#include "app_fakes.h"

namespace quillet {
namespace {

using test::Journal;
using test::Shell;

const Rect kRect(100, 200, 300, 40);

// Runs one capture through selection and recognition.
void capture(Shell& shell, std::optional<Rect> rect = kRect) {
    // The order matters: the request creates the selection that last() returns, finishing it
    // starts the recognition, and the recognizer's answer waits in the queue until it is run.
    shell.delegate->startCapture();
    shell.selections.last()->finish(rect);
    shell.clock.runPosted();
}

// The checkmark needs both a clipboard delivery and notifications switched on; popup mode leaves
// the icon and the clipboard alone. Where a popup is shown, the settings window is put away just
// before it.
TEST(CaptureFlow, DeliversByOutputMode) {
    const std::string popupLine = "popup:Hello\nWorld@" + toString(kRect);
    struct Case {
        const char* mode;
        bool notify;
        Journal expected;
        const char* symbol;
    };
    const Case cases[] = {
        {"clipboard", true, {"clipboard:Hello\nWorld"}, "checkmark.circle.fill"},
        {"clipboard", false, {"clipboard:Hello\nWorld"}, ""},
        {"popup", true, {"settings ordered out", popupLine}, ""},
        {"both",
         true,
         {"clipboard:Hello\nWorld", "settings ordered out", popupLine},
         "checkmark.circle.fill"},
    };
    for (const Case& c : cases) {
        Shell shell;
        shell.defaults.values = {{"outputMode", std::string(c.mode)},
                                 {"shutterSound", false},
                                 {"showNotification", c.notify}};
        shell.launch();
        capture(shell);
        // The journal also holds the launch and the steps of the capture, so only as many entries
        // as expected are taken from its end. For "both" these are the last three.
        Journal delivered(shell.journal.end() - long(c.expected.size()), shell.journal.end());
        EXPECT_EQ(delivered, c.expected) << c.mode;
        EXPECT_EQ(shell.symbol(), c.symbol) << c.mode;
        if (std::string(c.mode) == "popup") {
            EXPECT_EQ(shell.clipboard.text, "");
        }
    }
}

TEST(CaptureFlow, TheCheckmarkWaitsUntilTheDesktopTookTheText) {
    struct Case {
        bool held;
        const char* symbol;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {true, "checkmark.circle.fill", {}},
        {false,
         "exclamationmark.triangle",
         {"Quillet: the desktop did not take the text for the clipboard"}},
    };
    for (const Case& c : cases) {
        Shell shell;
        shell.defaults.values = {{"outputMode", std::string("clipboard")},
                                 {"showNotification", true}};
        shell.launch();
        // Without a preset answer the clipboard parks the callback until settle(), which opens the
        // gap between setting the text and learning whether it was taken.
        shell.clipboard.answer.reset();
        capture(shell);
        EXPECT_EQ(shell.clipboard.text, "Hello\nWorld");
        EXPECT_EQ(shell.symbol(), "") << "nothing before the desktop answered";
        shell.clipboard.settle(c.held);
        EXPECT_EQ(shell.symbol(), c.symbol);
        EXPECT_EQ(shell.log.lines, c.log);
        if (!c.held) {
            EXPECT_EQ(shell.statusBar.button.toolTip(), kClipboardRefusedToolTip);
        }
    }
}

TEST(CaptureFlow, TheSelectionLivesUntilItsTextIsDelivered) {
    Shell shell;
    shell.launch();
    shell.delegate->startCapture();
    // A weak pointer, so that the test itself does not keep the selection alive.
    std::weak_ptr<test::FakeSelection> selection = shell.selections.last();
    // finish() drops the selection's hold on itself. From here it lives only because the delegate
    // still holds it.
    selection.lock()->finish(kRect);
    // Its overlay may keep the keyboard focus for the clipboard: held through recognition.
    EXPECT_FALSE(selection.expired());
    shell.clock.runPosted();
    EXPECT_EQ(shell.clipboard.text, "Hello\nWorld");
    EXPECT_TRUE(selection.expired());
}

TEST(CaptureFlow, GrabsThenSoundsThenRecognizes) {
    Shell shell;
    shell.launch();
    shell.journal.clear();
    capture(shell);
    ASSERT_GE(shell.journal.size(), 4u);
    EXPECT_EQ(shell.journal[0], "selection shown");
    EXPECT_EQ(shell.journal[1], "capture:" + toString(kRect));
    EXPECT_EQ(shell.journal[2], "sound:camera-shutter.oga");
    EXPECT_EQ(shell.journal[3], "recognize");
}

// With no rectangle the flow stops before the grab; with one, the grab is tried and gives no
// image. Neither case counts as an error, so there is no flash.
TEST(CaptureFlow, CancelAndMissingImageEndSilently) {
    for (bool cancel : {true, false}) {
        Shell shell;
        shell.launch();
        shell.capture.hasImage = false;
        shell.journal.clear();
        capture(shell, cancel ? std::nullopt : std::optional<Rect>(kRect));
        Journal expected{"selection shown"};
        if (!cancel) expected.push_back("capture:" + toString(kRect));
        EXPECT_EQ(shell.journal, expected);  // no sound, no recognition, no clipboard
        EXPECT_EQ(shell.symbol(), "");
        EXPECT_TRUE(shell.log.lines.empty());
    }
}

TEST(CaptureFlow, ErrorsFlashWithTheMessageForTwoSeconds) {
    struct Case {
        OCRError error;
        std::string message;
    };
    const Case cases[] = {
        {OCRError::noText(), "No text found"},
        {OCRError::engine("model 100% missing %s %n"), "OCR error: model 100% missing %s %n"},
    };
    for (const Case& c : cases) {
        Shell shell;
        shell.launch();
        shell.recognizer.result = c.error;
        shell.journal.clear();
        capture(shell);
        // Entries 0 and 1 are the selection and the grab. The sound follows the grab and does not
        // depend on what the recognition finds.
        EXPECT_EQ(shell.journal[2], "sound:camera-shutter.oga");  // the sound still played
        EXPECT_EQ(shell.statusBar.button.image(),
                  StatusImage::named("exclamationmark.triangle", "Error"));
        EXPECT_EQ(shell.statusBar.button.toolTip(), c.message);
        EXPECT_EQ(shell.log.lines, (std::vector<std::string>{"Quillet OCR: " + c.message}));
        EXPECT_EQ(shell.clipboard.text, "");
        // One hundredth of a second before the end the message still stands; the next step reaches
        // two seconds and restores both icon and tooltip.
        shell.clock.advance(1.99);
        EXPECT_EQ(shell.statusBar.button.toolTip(), c.message);
        shell.clock.advance(0.01);
        EXPECT_EQ(shell.statusBar.button.image(), StatusImage::file("/bundle/menubar_icon.png"));
        EXPECT_EQ(shell.statusBar.button.toolTip(), kStandardToolTip);
    }
}

TEST(CaptureFlow, NothingHappensOnceTheDelegateIsGone) {
    Shell shell;
    shell.launch();
    shell.delegate->startCapture();
    // A strong pointer keeps the selection usable after the delegate is gone, so its completion
    // can be called late. It must then do nothing.
    auto selection = shell.selections.last();
    shell.delegate.reset();
    shell.journal.clear();
    selection->finish(kRect);
    shell.clock.advance(10);
    EXPECT_TRUE(shell.journal.empty());
}

// A held key, a script or a stream of D-Bus calls asks again and again: one selection stays
// on screen, and the next request after it ended makes a new one.
TEST(CaptureFlow, RequestsWhileASelectionIsOpenKeepThatSelection) {
    // The shortcut's call, the tray click and the menu entry must share one guard, so each is
    // tried in turn on a fresh shell.
    const std::function<void(AppDelegate&)> triggers[] = {
        [](AppDelegate& d) { d.startCapture(); },
        [](AppDelegate& d) { d.handleClick(ClickKind::leftUp); },
        [](AppDelegate& d) { d.captureFromMenu(); },
    };
    for (const auto& trigger : triggers) {
        Shell shell;
        shell.launch();
        shell.journal.clear();
        for (int i = 0; i < 100; ++i) trigger(*shell.delegate);
        ASSERT_EQ(shell.selections.made.size(), 1u);
        EXPECT_EQ(shell.journal, Journal{"selection shown"});
        EXPECT_FALSE(shell.selections.made[0].expired());  // held by its own retainSelf
        shell.selections.made[0].lock()->finish(std::nullopt);
        EXPECT_TRUE(shell.selections.made[0].expired());
        trigger(*shell.delegate);
        // This second selection stays open; the Shell's destructor releases it.
        EXPECT_EQ(shell.selections.made.size(), 2u);
    }
}

TEST(CaptureFlow, ARunningRecognitionShowsOnTheIconAndANewCaptureCancelsIt) {
    Shell shell;
    // Without notifications no checkmark covers the icon, so it can be compared with the resting
    // one right after delivery.
    shell.defaults.values = {{"outputMode", std::string("clipboard")}, {"showNotification", false}};
    shell.launch();
    shell.recognizer.hold = true;
    capture(shell);
    EXPECT_TRUE(shell.delegate->isRecognizing());
    EXPECT_EQ(shell.symbol(), kRecognizingSymbol);
    EXPECT_EQ(shell.statusBar.button.toolTip(), kRecognizingToolTip);

    shell.journal.clear();
    shell.delegate->startCapture();  // while it runs: cancelled, and a new selection at once
    EXPECT_EQ(shell.journal, (Journal{"cancel recognition", "selection shown"}));
    EXPECT_FALSE(shell.delegate->isRecognizing());
    EXPECT_EQ(shell.statusBar.button.image(), StatusImage::file("/bundle/menubar_icon.png"));
    EXPECT_EQ(shell.statusBar.button.toolTip(), kStandardToolTip);
    ASSERT_EQ(shell.log.lines, std::vector<std::string>{"Quillet OCR: recognition cancelled"});

    // The new capture runs to its end as usual.
    shell.selections.last()->finish(kRect);
    // The cancel emptied the list of held recognitions, so the oldest one is now that of the
    // second capture. `hold` is still set, which is why it has to be delivered by hand.
    shell.recognizer.deliverHeld();
    shell.clock.runPosted();
    EXPECT_EQ(shell.clipboard.text, "Hello\nWorld");
    EXPECT_TRUE(shell.keyGrabs.live.empty());
    EXPECT_EQ(shell.statusBar.button.image(), StatusImage::file("/bundle/menubar_icon.png"));
}

// Escape alone, from any application, cancels a running recognition; the key is grabbed
// only while one runs.
TEST(CaptureFlow, EscapeCancelsARunningRecognition) {
    Shell shell;
    shell.launch();
    EXPECT_TRUE(shell.keyGrabs.press(kEscapeKeyCode).empty()) << "no grab before a capture";
    shell.recognizer.hold = true;
    capture(shell);
    ASSERT_EQ(shell.keyGrabs.live.size(), 1u);
    EXPECT_EQ(shell.keyGrabs.live[0]->combination, (KeyCombination{kEscapeKeyCode, 0}));
    // The rows share one recognition, so their order matters: the two presses that pass must leave
    // it running for the third, which ends it.
    const struct {
        std::uint16_t key;
        std::uint64_t flags;
        GrabVerdict verdict;
    } presses[] = {
        {kEscapeKeyCode, modifier::shift, GrabVerdict::pass},
        {kDefaultKeyCode, 0, GrabVerdict::pass},
        {kEscapeKeyCode, modifier::capsLock, GrabVerdict::consume},  // locks do not count
    };
    for (const auto& p : presses) {
        shell.journal.clear();
        EXPECT_EQ(shell.keyGrabs.press(p.key, p.flags), std::vector<GrabVerdict>{p.verdict});
        // Runs what the key press may have posted, so that the journal is complete before it is
        // compared.
        shell.clock.runPosted();
        const bool cancelled = p.verdict == GrabVerdict::consume;
        EXPECT_EQ(shell.journal, cancelled ? Journal{"cancel recognition"} : Journal{});
        EXPECT_EQ(shell.delegate->isRecognizing(), !cancelled);
    }
    EXPECT_TRUE(shell.keyGrabs.live.empty()) << "the grab ends with the recognition";
    EXPECT_EQ(shell.statusBar.button.toolTip(), kStandardToolTip);
}

// A flash of the previous capture still showing when the next recognition starts ends on the
// working icon, not on the resting one.
TEST(CaptureFlow, AFlashDuringARecognitionEndsOnTheWorkingIcon) {
    Shell shell;
    shell.defaults.values = {{"outputMode", std::string("clipboard")}, {"showNotification", true}};
    shell.launch();
    capture(shell);
    EXPECT_EQ(shell.symbol(), "checkmark.circle.fill");
    shell.recognizer.hold = true;
    // The clock has not moved since the first capture, so its checkmark is still showing when this
    // recognition starts.
    capture(shell);
    EXPECT_EQ(shell.symbol(), "checkmark.circle.fill");  // the flash keeps the icon
    // The flash is over by now. As a recognition is running, the icon goes to the working symbol.
    shell.clock.advance(1.5);
    EXPECT_EQ(shell.symbol(), kRecognizingSymbol);
    EXPECT_EQ(shell.statusBar.button.toolTip(), kRecognizingToolTip);
    shell.recognizer.deliverHeld();
    shell.clock.runPosted();
    // Lets the second capture's own checkmark run out; with nothing running, the resting icon
    // returns.
    shell.clock.advance(1.5);
    EXPECT_EQ(shell.statusBar.button.image(), StatusImage::file("/bundle/menubar_icon.png"));
    EXPECT_EQ(shell.statusBar.button.toolTip(), kStandardToolTip);
}

// The held completion must be dropped and not called: the journal shows the cancel alone, with no
// delivery after it.
TEST(CaptureFlow, QuitCancelsARunningRecognitionFirst) {
    Shell shell;
    shell.launch();
    shell.recognizer.hold = true;
    capture(shell);
    shell.journal.clear();
    shell.delegate->quit();
    EXPECT_EQ(shell.journal, Journal{"cancel recognition"});
    EXPECT_EQ(shell.application.terminated, 1);
    EXPECT_TRUE(shell.recognizer.pending.empty());
}

}  // namespace
}  // namespace quillet
