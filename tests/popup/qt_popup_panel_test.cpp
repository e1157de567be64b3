/*
 * Runs the popup panel as real Qt widgets, so it needs a QApplication that exists before the first
 * test and a platform that can show windows. The first tests build a panel straight from a
 * PanelContent and read its widgets back; a later one replaces the source of window frame events,
 * so that the test decides when a frame is announced. The last test joins ResultPopup to the real
 * queue, clipboard, monitors and screens, with a fake defaults store, and acts as the user on the
 * panel its factory remembered.
 */
#include "adapters/widgets/qt_popup_panel.h"

#include <gtest/gtest.h>

#include "support/fake_defaults_store.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QWindow>
#include <map>

#include "adapters/qt/qt_clipboard.h"
#include "adapters/qt/qt_main_queue.h"
#include "adapters/qt/qt_screen_frames.h"
#include "adapters/widgets/qt_event_monitors.h"
#include "adapters/x11/outside_click_watcher_x11.h"
#include "popup/result_popup.h"
#include "settings/settings.h"
#include "support/recording_log.h"

namespace quillet {
namespace {

PanelContent content(Size size, bool rtl = false) {
    return PanelContent{size, kResultPopupTitle, "some text", rtl};
}

TEST(PopupQtPanel, IsAFloatingToolWindowWithTheTextArea) {
    QtPopupPanel panel(content({500, 400}), {});
    EXPECT_EQ(panel.windowTitle(), QString::fromUtf8("Quillet \u2014 Recognized Text"));
    EXPECT_TRUE(panel.windowFlags() & Qt::WindowStaysOnTopHint);
    // Compared for equality, because the bits of Qt::Tool include those of Qt::Popup and
    // Qt::Dialog, and a test with & would not tell them apart.
    EXPECT_EQ(panel.windowType(), Qt::Tool);
    // The factory hands panels out in a shared_ptr; if closing deleted the widget too, that
    // pointer would be left dangling.
    EXPECT_FALSE(panel.testAttribute(Qt::WA_DeleteOnClose));
    QPlainTextEdit* text = panel.textArea();
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(), "some text");
    EXPECT_EQ(text->font().pointSizeF(), 14);
    EXPECT_EQ(text->document()->documentMargin(), 8);
    EXPECT_EQ(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(text->document()->defaultTextOption().textDirection(), Qt::LayoutDirectionAuto);
    EXPECT_EQ(panel.copyButton()->text(), "Copy");
}

TEST(PopupQtPanel, RightToLeftTextIsRightAligned) {
    QtPopupPanel panel(content({360, 240}, true), {});
    const QTextOption option = panel.textArea()->document()->defaultTextOption();
    EXPECT_EQ(option.textDirection(), Qt::RightToLeft);
    EXPECT_EQ(option.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST(PopupQtPanel, CopyButtonKeepsItsPlaceAtTheBottomRightAndResizesAreReported) {
    int resizes = 0;
    // The callbacks are filled by position: the second slot hears resizes, and the third, used
    // further down, hears new frames.
    QtPopupPanel panel(content({500, 400}), PanelCallbacks{{}, [&] { ++resizes; }, {}});
    // {500, 400}: text area 500 x 360 at the top, button (400, 8, 90, 28) from the bottom left.
    EXPECT_EQ(panel.size(), QSize(500, 400));
    EXPECT_EQ(panel.textArea()->geometry(), QRect(0, 0, 500, 360));
    // The layout counts from the bottom, Qt from the top: a bottom edge at 8 plus the height of 28
    // gives 36, so the button starts at 400 - 36 = 364.
    EXPECT_EQ(panel.copyButton()->geometry(), QRect(400, 400 - 36, 90, 28));
    panel.showAndActivate();
    QApplication::processEvents();
    EXPECT_EQ(resizes, 0);  // showing is not a resize by the user

    panel.resize(620, 300);
    QApplication::processEvents();
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(panel.contentSize(), Size(620, 300));
    // The strip of 40 below the text keeps its height: 300 - 40 = 260. The button follows the
    // corner to x 620 - 100 = 520 and y 300 - 36 = 264.
    EXPECT_EQ(panel.textArea()->geometry(), QRect(0, 0, 620, 260));
    EXPECT_EQ(panel.copyButton()->geometry(), QRect(520, 264, 90, 28));
}

// Frame announcements the test makes itself, as a window manager would, at any time.
class AnnouncedFrames final : public WindowFrameEvents {
  public:
    void watch(QWindow* window, std::function<void()> changed) override {
        watched[window] = std::move(changed);
    }
    void unwatch(QWindow* window) override { watched.erase(window); }
    std::map<QWindow*, std::function<void()>> watched;
};

TEST(PopupQtPanel, HearsItsFrameAnnouncedWhileItLivesAndReportsEachNewFrameOnce) {
    AnnouncedFrames frames;
    int frameChanges = 0;
    auto known = std::make_shared<QMargins>();
    QWindow* window = nullptr;
    {
        QtPopupPanel panel(content({360, 240}), PanelCallbacks{{}, {}, [&] { ++frameChanges; }},
                           known, {}, nullptr, &frames);
        EXPECT_TRUE(frames.watched.empty());  // nothing to hear before it is shown
        panel.showAndActivate();
        QApplication::processEvents();
        // Taken after showing, as the widget has no native window before. Past the inner block the
        // pointer is only a map key and is never dereferenced.
        window = panel.windowHandle();
        ASSERT_EQ(frames.watched.count(window), 1u);
        // The platform's frame is the one the window has now; however often it is
        // announced, the owner hears of it once and the panel measures itself with it.
        const QMargins m = window->frameMargins();
        // Zero margins would equal the starting value of known, so there would be no new frame for
        // the panel to report below.
        ASSERT_FALSE(m.isNull());
        frames.watched[window]();
        frames.watched[window]();
        EXPECT_EQ(frameChanges, 1);
        EXPECT_EQ(*known, m);
        EXPECT_EQ(panel.frameSize(), Size(360 + m.left() + m.right(), 240 + m.top() + m.bottom()));
        // A later panel starts from the frame the first one had.
        QtPopupPanel next(content({360, 240}), {}, known, {}, nullptr, &frames);
        EXPECT_EQ(next.frameSize(), panel.frameSize());
    }
    // Destroyed: no announcement reaches it any more.
    EXPECT_EQ(frames.watched.count(window), 0u);
    EXPECT_TRUE(frames.watched.empty());
}

// Remembers the last panel it built so the test can act as the user.
class KeepingFactory final : public PopupPanelFactory {
  public:
    std::shared_ptr<PopupPanel> createPanel(const PanelContent& c, PanelCallbacks cb) override {
        auto p = inner.createPanel(c, std::move(cb));
        last = std::dynamic_pointer_cast<QtPopupPanel>(p);
        return p;
    }
    QtPopupPanelFactory inner;
    // Weak, so the factory does not keep a dismissed panel alive.
    std::weak_ptr<QtPopupPanel> last;
};

void pressEscape(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers before it returns, so the event can live on the stack and its effect can
    // be checked at once.
    QApplication::sendEvent(target, &press);
}

TEST(PopupQtPanel, CopyEscapeAndResizeThroughTheRealWindow) {
    test::RecordingLog log;
    QtMainQueue queue;
    test::FakeDefaultsStore defaults;
    QtClipboard clipboard;
    KeepingFactory panels;
    OutsideClickWatcherX11 watcher(log);
    QtEventMonitors monitors(watcher);
    QtScreenFrames screens;
    auto popup = ResultPopup::create(queue, defaults, clipboard, panels, monitors, screens);

    popup->show("recognised", Rect(100, 500, 200, 40));
    // The strong pointer keeps the panel alive past Escape, so its visibility can still be read at
    // the end.
    auto panel = panels.last.lock();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    panel->textArea()->setPlainText("edited");
    panel->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "recognised");
    EXPECT_EQ(panel->copyButton()->text(), "Copied!");

    panel->resize(400, 300);
    QApplication::processEvents();
    EXPECT_EQ(defaults.text(keys::resultPopupSize), "{400, 300}");

    // Escape in another window of the program leaves the popup alone.
    QWidget other;
    other.show();
    pressEscape(&other);
    EXPECT_TRUE(popup->hasPanel());

    pressEscape(panel->textArea());
    EXPECT_FALSE(popup->hasPanel());
    EXPECT_FALSE(panel->isVisible());
}

}  // namespace
}  // namespace quillet
