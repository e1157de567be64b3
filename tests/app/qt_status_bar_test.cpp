/*
 * Exercises the Qt status bar with real widgets, a real event loop and the real resource bundle.
 * Icons are painted into images whose pixels are then measured or compared, tray clicks are made
 * by emitting the tray icon's signal by hand, and menu keys are sent to live windows. Clicks and
 * menu actions are reported from the event loop, so the tests wait for them instead of checking
 * straight after the trigger. Messages go to a recording log, where an empty log means that no
 * fallback was needed.
 */
#include "adapters/widgets/qt_status_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "adapters/qt/quillet_resources.h"
#include "app/status_icon_flash.h"
#include "support/recording_log.h"

namespace quillet {
namespace {

const DataDirectory& bundle() { return quilletResources(); }

// The icon as a tray of `size` points at pixel ratio `ratio` paints it.
QImage imageOf(const QIcon& icon, int size, int ratio = 1) {
    // The image is sized in device pixels while the painter works in points: 18 points at ratio 2
    // give 36 by 36 pixels, and the icon is still painted into an 18 by 18 rectangle.
    QImage out(size * ratio, size * ratio, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    icon.paint(&painter, QRect(0, 0, size, size));
    painter.end();
    return out.convertToFormat(QImage::Format_ARGB32);
}

// Bounding box, in device pixels, of everything with an alpha above 60, so faint smoothed edges do
// not widen it. A blank image gives an empty box, which fails the lower size limit of the caller.
QRect inkBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > 60) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The colour of the most opaque pixel (the template's ink).
QColor inkOf(const QImage& image) {
    // Starts fully transparent, so a blank image returns alpha 0 and cannot pass for black ink.
    // Among equally opaque pixels the first in row order wins.
    QColor best(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            if (c.alpha() > best.alpha()) best = c;
        }
    }
    return best;
}

class QtStatusBarTest : public ::testing::Test {
  protected:
    // The palette belongs to the whole application, so a colour set by one test would tint the
    // icons of the next if it were not put back.
    void TearDown() override { QApplication::setPalette(QPalette()); }
    test::RecordingLog log;
};

TEST_F(QtStatusBarTest, RestingIconIsTemplateTintedInPanelTextColour) {
    auto path = bundle().pathForResource("menubar_icon", "png");
    ASSERT_TRUE(path);
    QtStatusBar bar(bundle(), log);
    // The third colour shows that the tint follows the palette exactly and is not just a choice
    // between a dark and a light icon. The icon is requested again after each palette change.
    for (QColor text : {QColor(Qt::black), QColor(Qt::white), QColor(200, 30, 40)}) {
        QPalette palette;
        palette.setColor(QPalette::WindowText, text);
        QApplication::setPalette(palette);
        QIcon icon = bar.iconFor(StatusImage::file(*path));
        QColor ink = inkOf(imageOf(icon, 18));
        EXPECT_EQ(ink.alpha(), 255);
        EXPECT_EQ(ink.rgb(), text.rgb()) << text.name().toStdString();
    }
}

TEST_F(QtStatusBarTest, IconsStayEighteenPointsOnLargerPanelsAndUseTheDoubleImage) {
    QtStatusBar bar(bundle(), log);
    auto path = bundle().pathForResource("menubar_icon", "png");
    ASSERT_TRUE(path);
    for (StatusImage image : {StatusImage::file(*path), StatusImage::named("lock.shield", "x")}) {
        QIcon icon = bar.iconFor(image);
        for (int ratio : {1, 2}) {
            for (int tray : {18, 24, 32, 48}) {
                SCOPED_TRACE(std::to_string(tray) + "@" + std::to_string(ratio));
                QRect box = inkBox(imageOf(icon, tray, ratio));
                EXPECT_LE(box.width(), 18 * ratio);
                EXPECT_LE(box.height(), 18 * ratio);
                // The lower limit catches an icon that shrinks or is drawn at single size on a
                // dense screen. At ratio 2 the longer side must cover 30 to 36 pixels, even when
                // the tray is 48 points and the image 96 pixels wide.
                EXPECT_GE(std::max(box.width(), box.height()), 15 * ratio);
            }
        }
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(QtStatusBarTest, EverySymbolOfTheBundleRenders) {
    QtStatusBar bar(bundle(), log);
    for (const char* name : {"checkmark.circle.fill", "exclamationmark.triangle", "lock.shield",
                             "text.viewfinder", "arrow.triangle.2.circlepath"}) {
        SCOPED_TRACE(name);
        // Checked first because a missing symbol would be replaced by the fallback, which also has
        // enough ink to look like a success.
        ASSERT_TRUE(bundle().pathForResource(name, "svg", "symbols"));
        QImage image = imageOf(bar.iconFor(StatusImage::named(name, "d")), 18, 2);
        ASSERT_EQ(image.size(), QSize(36, 36));
        int ink = 0;
        for (int y = 0; y < 36; ++y) {
            for (int x = 0; x < 36; ++x) ink += image.pixelColor(x, y).alpha() > 128;
        }
        // Drawn, and not a filled square.
        EXPECT_GT(ink, 36 * 36 / 10);
        EXPECT_LT(ink, 36 * 36 * 8 / 10);
    }
    EXPECT_TRUE(log.lines.empty());
}

// Every image carries the name of its installed symbolic icon, which StatusNotifierItem hosts
// look up and colour; the fallback symbol carries its own.
TEST_F(QtStatusBarTest, IconsCarryTheirSymbolicIconNames) {
    auto path = bundle().pathForResource("menubar_icon", "png");
    ASSERT_TRUE(path);
    QtStatusBar bar(bundle(), log);
    // The last case has the same file name as the first but a path that does not exist, so the
    // icon name has to follow what was really loaded and not what was asked for.
    const std::pair<StatusImage, const char*> cases[] = {
        {StatusImage::file(*path), "io.github.quillet.Quillet-tray-symbolic"},
        {StatusImage::named("checkmark.circle.fill", "Copied"),
         "io.github.quillet.Quillet-checkmark.circle.fill-symbolic"},
        {StatusImage::named("lock.shield", "Permission needed"),
         "io.github.quillet.Quillet-lock.shield-symbolic"},
        {StatusImage::file("/nonexistent/menubar_icon.png"),
         "io.github.quillet.Quillet-text.viewfinder-symbolic"},
    };
    for (const auto& [image, name] : cases) {
        SCOPED_TRACE(name);
        const QIcon icon = bar.iconFor(image);
        EXPECT_EQ(icon.name().toStdString(), name);
        EXPECT_FALSE(icon.pixmap(18, 18).isNull()) << "the pixmaps stay for XEmbed trays";
    }
}

// A panel that starts with the session takes the tray a moment after the program: "no tray"
// is written only when none is there once the wait is over.
TEST_F(QtStatusBarTest, NoTrayIsReportedOnlyWhenNoneAppearedInTime) {
    for (bool trayAppeared : {true, false}) {
        SCOPED_TRACE(trayAppeared ? "a tray appeared" : "no tray");
        // A log for each round, so that the count of one line in the second round starts from
        // nothing. It is declared before the bar and so outlives it.
        test::RecordingLog lines;
        QtStatusBar bar(bundle(), lines);
        int asked = 0;
        // The probe stands in for the question whether a tray exists, and counts how often it is
        // asked. It is set before the item is created, since that is when the waiting begins.
        bar.setTrayWait(20, [&] {
            ++asked;
            return trayAppeared;
        });
        bar.createItem([](ClickKind) {});
        EXPECT_EQ(asked, 0) << "nothing is decided at once";
        EXPECT_TRUE(lines.lines.empty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, 5000));
        // One question at the end of the wait settles it; there is no repeated polling that could
        // log the message twice.
        EXPECT_EQ(asked, 1);
        if (trayAppeared) {
            EXPECT_TRUE(lines.lines.empty());
        } else {
            ASSERT_EQ(lines.lines.size(), 1u);
            EXPECT_NE(lines.lines[0].find("no system tray is running"), std::string::npos);
        }
    }
}

TEST_F(QtStatusBarTest, UnreadableImagesFallBackToTheViewfinderSymbol) {
    QtStatusBar bar(bundle(), log);
    // The reference picture comes from a symbol that loads, so it adds nothing to the log, and the
    // two lines expected below belong to the two failing images, in the order they were requested.
    const QImage fallback =
        imageOf(bar.iconFor(StatusImage::named("text.viewfinder", "Quillet")), 18);
    EXPECT_EQ(imageOf(bar.iconFor(StatusImage::file("/nonexistent/menubar_icon.png")), 18),
              fallback);
    EXPECT_EQ(imageOf(bar.iconFor(StatusImage::named("no.such.symbol", "x")), 18), fallback);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("/nonexistent/menubar_icon.png"), std::string::npos);
    EXPECT_NE(log.lines[1].find("no.such.symbol"), std::string::npos);
}

TEST_F(QtStatusBarTest, ButtonKeepsImageAndToolTipAndShowsThemOnTheTray) {
    QtStatusBar bar(bundle(), log);
    StatusButton* button = bar.createItem([](ClickKind) {});
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(bar.createItem([](ClickKind) {}), button) << "one icon per program";
    button->setToolTip(kStandardToolTip);
    EXPECT_EQ(bar.trayIcon()->toolTip(), QString::fromUtf8(kStandardToolTip));
    StatusImage error = StatusImage::named("exclamationmark.triangle", "Error");
    button->setImage(error);
    EXPECT_EQ(button->image(), error);
    // Compares painted pixels, since the tray holds its own icon object and not the one returned
    // here.
    EXPECT_EQ(imageOf(bar.trayIcon()->icon(), 18), imageOf(bar.iconFor(error), 18));

    // The desktop switches to a dark theme: the icon is painted anew in the new text colour.
    QPalette dark;
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    QApplication::setPalette(dark);
    // Gives the event loop a turn, so that a repaint queued by the palette change is done before
    // the icon is read.
    QApplication::processEvents();
    EXPECT_EQ(inkOf(imageOf(bar.trayIcon()->icon(), 18)).rgb(), QColor(240, 240, 240).rgb());
}

// A window with a pressed button, as the tray icon's own window is during a click.
struct PressTarget {
    PressTarget() {
        widget.resize(50, 50);
        widget.show();
        // The native window exists only once the widget is shown, so window() would return null
        // without this step.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
    // Presses are sent to the native window and not to the widget, because that route keeps
    // QGuiApplication::mouseButtons() up to date, and the click test depends on that state.
    QWindow* window() { return widget.windowHandle(); }
    QWidget widget;
};

TEST_F(QtStatusBarTest, ClickIsReportedOnlyAfterItsButtonIsReleased) {
    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        Qt::MouseButton button;
        ClickKind expected;
    };
    // A double click counts as one more left click, so all three reasons reduce to the two kinds
    // the app knows.
    for (Case c : {Case{QSystemTrayIcon::Trigger, Qt::LeftButton, ClickKind::leftUp},
                   Case{QSystemTrayIcon::Context, Qt::RightButton, ClickKind::rightUp},
                   Case{QSystemTrayIcon::DoubleClick, Qt::LeftButton, ClickKind::leftUp}}) {
        QtStatusBar bar(bundle(), log);
        std::vector<ClickKind> clicks;
        bar.createItem([&](ClickKind k) { clicks.push_back(k); });
        PressTarget target;
        QTest::mousePress(target.window(), c.button, {}, QPoint(10, 10));
        ASSERT_TRUE(QGuiApplication::mouseButtons() & c.button);
        emit bar.trayIcon()->activated(c.reason);  // Qt's XEmbed tray: on the press
        // Runs the event loop with the button held down, giving a report that does not wait for
        // the release the chance to show itself.
        QTest::qWait(50);
        EXPECT_TRUE(clicks.empty()) << "reported while the button is still down";
        QTest::mouseRelease(target.window(), c.button, {}, QPoint(10, 10));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !clicks.empty(); }));
        EXPECT_EQ(clicks, std::vector<ClickKind>{c.expected});
    }
}

TEST_F(QtStatusBarTest, ClickAlreadyReleasedIsReportedAtOnceAndMiddleClickNotAtAll) {
    QtStatusBar bar(bundle(), log);
    std::vector<ClickKind> clicks;
    bar.createItem([&](ClickKind k) { clicks.push_back(k); });
    // The middle click goes first: if it were reported, it would stand ahead of the left click in
    // the list.
    emit bar.trayIcon()->activated(QSystemTrayIcon::MiddleClick);
    emit bar.trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clicks.empty(); }));
    // A short extra wait, so that a late second report would still be caught by the comparison.
    QTest::qWait(20);
    EXPECT_EQ(clicks, std::vector<ClickKind>{ClickKind::leftUp});
}

// Builds a menu whose actions append their name to the caller's list. The list is captured by
// reference and must outlive every menu made from it, while the name is copied into each action.
// An entry with an empty title and no action becomes a separator.
std::vector<MenuEntry> contextEntries(std::vector<std::string>& ran) {
    auto record = [&ran](std::string name) { return [&ran, name] { ran.push_back(name); }; };
    return {{"Capture Text", "", record("capture")},
            {"", "", nullptr},
            {"Settings\u2026", "Ctrl+,", record("settings")},
            {"Check for Updates\u2026", "", record("updates")},
            {"", "", nullptr},
            {"Quit Quillet", "Ctrl+Q", record("quit")}};
}

TEST_F(QtStatusBarTest, ContextMenuIsBuiltFreshWithEntriesSeparatorsAndKeys) {
    QtStatusBar bar(bundle(), log);
    bar.createItem([](ClickKind) {});
    std::vector<std::string> ran;
    bar.popUpContextMenu(contextEntries(ran));
    // A QPointer turns null when the menu is deleted, so the later check for the old menu's end
    // never touches freed memory.
    QPointer<QMenu> first = bar.openMenu();
    ASSERT_TRUE(first);
    QStringList rows;
    // The key is part of the action's text, after a tab, which is how Qt menus fill their shortcut
    // column.
    for (QAction* a : first->actions()) rows << (a->isSeparator() ? "---" : a->text());
    EXPECT_EQ(rows.join('|').toStdString(),
              "Capture Text|---|Settings\u2026\tCtrl+,|Check for Updates\u2026|---|Quit "
              "Quillet\tCtrl+Q");

    bar.popUpContextMenu(contextEntries(ran));
    EXPECT_NE(bar.openMenu(), first.data());
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); })) << "old menu kept";

    bar.openMenu()->actions().at(0)->trigger();
    EXPECT_TRUE(ran.empty()) << "runs after the menu closed, from the event loop";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ran.empty(); }));
    EXPECT_EQ(ran, std::vector<std::string>{"capture"});
}

// A Quillet window with a line edit and a text view, made after or before the main menu.
struct EditWindow {
    EditWindow() {
        // The layout hands both fields to the window as children, so they are destroyed with it,
        // and the raw pointers are valid just as long as this struct.
        auto* layout = new QVBoxLayout(&window);
        line = new QLineEdit;
        text = new QPlainTextEdit;
        layout->addWidget(line);
        layout->addWidget(text);
        window.show();
        // Focus and shortcuts depend on an active window, so the constructor does not return
        // before activation has been waited for.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    QLineEdit* line;
    QPlainTextEdit* text;
};

// Only Quit records anything. The editing entries have a title but no action of their own, so the
// list stays empty while they are used, and any entry in it means that Quit ran.
std::vector<MenuEntry> mainEntries(std::vector<std::string>& ran) {
    auto record = [&ran](std::string name) { return [&ran, name] { ran.push_back(name); }; };
    return {{"Quit Quillet", "Ctrl+Q", record("quit")},
            {"Undo", "Ctrl+Z", nullptr},
            {"Redo", "Ctrl+Shift+Z", nullptr},
            {"", "", nullptr},
            {"Cut", "Ctrl+X", nullptr},
            {"Copy", "Ctrl+C", nullptr},
            {"Paste", "Ctrl+V", nullptr},
            {"Select All", "Ctrl+A", nullptr}};
}

TEST_F(QtStatusBarTest, CtrlQQuitsFromAnyQuilletWindowAndEditingKeysReachTextFields) {
    std::vector<std::string> ran;
    // Made before the menu is installed; the second window below is made after it. Together they
    // show that the shortcuts do not depend on that order.
    EditWindow before;
    QtStatusBar bar(bundle(), log);
    bar.installMainMenu(mainEntries(ran));

    for (QWidget* field :
         {static_cast<QWidget*>(before.line), static_cast<QWidget*>(before.text)}) {
        SCOPED_TRACE(field->metaObject()->className());
        // A known other text, renewed for each field, so that "hello" on the clipboard can only
        // come from this round's copy.
        QApplication::clipboard()->setText("clip");
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
        QTest::keyClicks(field, "hello");
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), "hello");
        // The cut empties the field, undo brings "hello" back, redo empties it again, and two
        // pastes then leave "hellohello".
        QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QString now = before.line == field ? before.line->text() : before.text->toPlainText();
        EXPECT_EQ(now, "hellohello");
    }
    EXPECT_TRUE(ran.empty());

    // Sent to the window itself, with no field as the direct target, whereas the later window gets
    // the same key through its line edit.
    QTest::keyClick(&before.window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(ran, std::vector<std::string>{"quit"});

    EditWindow after;  // a window shown after the menu was installed
    QTest::keyClick(after.line, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(ran, (std::vector<std::string>{"quit", "quit"}));
}

TEST_F(QtStatusBarTest, EditingEntriesActOnFocusedWidgetWithoutOwnKeyHandling) {
    // A read-only view takes Ctrl+A itself; Ctrl+X there reaches the application-wide entry,
    // which sends "cut" to the focused widget: nothing is lost from a read-only view.
    std::vector<std::string> ran;
    QtStatusBar bar(bundle(), log);
    bar.installMainMenu(mainEntries(ran));
    EditWindow w;
    w.text->setPlainText("keep me");
    w.text->setReadOnly(true);
    w.text->setFocus();
    // Selects everything first, since a cut with nothing selected would leave the text alone in
    // any case and prove nothing.
    QTest::keyClick(w.text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.text, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(w.text->toPlainText(), "keep me");
    EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace quillet
