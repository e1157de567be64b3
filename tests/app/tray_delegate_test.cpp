// The application shell on the real tray adapter: the other ports are the shell's fakes and the
// main queue is the virtual clock, so flashes are checked on the tray icon itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

#include "adapters/qt/quillet_resources.h"
#include "adapters/widgets/qt_status_bar.h"
#include "app/app_fakes.h"

namespace quillet {
namespace {

// Draws an icon into a fixed 18 by 18 image, because QIcon has no comparison while QImage compares
// by pixels. A new QImage holds uninitialised memory, so without the transparent fill two equal
// icons could differ where nothing is painted.
QImage painted(const QIcon& icon) {
    QImage out(18, 18, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    icon.paint(&painter, QRect(0, 0, 18, 18));
    painter.end();
    return out;
}

// Member order matters. The tray is built with the log inside fakes, so fakes comes first, and the
// delegate is declared last so that the shell's reference to it is released before the tray and
// the fakes go.
struct RealTrayShell {
    test::Shell fakes;  // everything but the tray
    QtStatusBar tray{quilletResources(), fakes.log};
    std::shared_ptr<AppDelegate> delegate;

    RealTrayShell() {
        // The settings have to exist before the services are put together, because *fakes.settings
        // is dereferenced there.
        fakes.settings = std::make_unique<Settings>(fakes.defaults, fakes.login);
        delegate = AppDelegate::make(AppServices{
            fakes.clock, fakes.log, *fakes.settings, tray, fakes.clipboard, fakes.sound,
            fakes.permission, fakes.trust, fakes.hotkeys, fakes.selections, fakes.capture,
            fakes.recognizer, fakes.popup, fakes.settingsWindow, fakes.updater, fakes.application,
            loadableImagePath(quilletResources(), "menubar_icon", "png"), &fakes.keyGrabs});
        delegate->applicationDidFinishLaunching();
    }
    // Counts the entries instead of looking for one, so that a capture started twice by one click
    // is noticed.
    int selectionsShown() const {
        return static_cast<int>(
            std::count(fakes.journal.begin(), fakes.journal.end(), "selection shown"));
    }
    QImage icon() const { return painted(tray.trayIcon()->icon()); }
    // The expected picture goes through the same tray code as the shown one, so any treatment the
    // tray gives its images is equal on both sides.
    QImage iconOf(const StatusImage& image) const { return painted(tray.iconFor(image)); }
};

TEST(TrayDelegate, RestingIconTooltipAndLeftClickCapturesAfterRelease) {
    RealTrayShell shell;
    const auto path = loadableImagePath(quilletResources(), "menubar_icon", "png");
    ASSERT_TRUE(path);
    EXPECT_EQ(shell.icon(), shell.iconOf(StatusImage::file(*path)));
    EXPECT_EQ(shell.tray.trayIcon()->toolTip(), QString::fromUtf8(kStandardToolTip));

    // An ordinary window supplies a real press, so that Qt knows of a held button while the tray's
    // signal is emitted by hand.
    QWidget pressed;
    pressed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pressed));
    QTest::mousePress(pressed.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    emit shell.tray.trayIcon()->activated(QSystemTrayIcon::Trigger);
    // Gives the event loop time to run a capture that wrongly starts while the button is still
    // down.
    QTest::qWait(30);
    EXPECT_EQ(shell.selectionsShown(), 0);
    QTest::mouseRelease(pressed.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    // The capture starts from the event loop after the release, not inside the call, so the test
    // waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.selectionsShown() == 1; }));
}

TEST(TrayDelegate, ErrorFlashOnTheTrayIconAndBackToRest) {
    RealTrayShell shell;
    const QImage resting = shell.icon();
    shell.delegate->showOCRError(OCRError::noText());
    EXPECT_EQ(shell.icon(), shell.iconOf(StatusImage::named("exclamationmark.triangle", "Error")));
    EXPECT_EQ(shell.tray.trayIcon()->toolTip(), "No text found");
    // Flashes run on the virtual clock, so the two seconds of an error flash pass at once.
    shell.fakes.clock.advance(2.0);
    EXPECT_EQ(shell.icon(), resting);
    EXPECT_EQ(shell.tray.trayIcon()->toolTip(), QString::fromUtf8(kStandardToolTip));
}

TEST(TrayDelegate, RightClickMenuRunsItsCommandsAndQuitKeyWorksInWindows) {
    RealTrayShell shell;
    emit shell.tray.trayIcon()->activated(QSystemTrayIcon::Context);
    // The menu opens through the event loop, and the lines below dereference it, so the test stops
    // here if it does not appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.tray.openMenu() != nullptr; }));
    QStringList titles;
    for (QAction* a : shell.tray.openMenu()->actions()) {
        // The text of an action may carry its shortcut after a tab; the part before the tab is the
        // title. Separators have no title and are left out.
        if (!a->isSeparator()) titles << a->text().section('\t', 0, 0);
    }
    EXPECT_EQ(titles, (QStringList{"Capture Text", "Settings\u2026", "Check for Updates\u2026",
                                   "Quit Quillet"}));
    // The index counts separators too: 0 is Capture Text, 1 the separator after it and 2 Settings.
    shell.tray.openMenu()->actions().at(2)->trigger();  // Settings…
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return std::count(shell.fakes.journal.begin(), shell.fakes.journal.end(),
                          "settings shown with updater") == 1;
    }));

    // A window that the shell knows nothing about, to show that the Quit key is not tied to one of
    // its own. Shortcuts are matched against the active window, hence the wait before the key is
    // sent.
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(shell.fakes.application.terminated, 1);
}

}  // namespace
}  // namespace quillet
