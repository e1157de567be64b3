#include "adapters/widgets/settings_window_controller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

#include "adapters/qt/qt_coordinates.h"
#include "settings/settings.h"
#include "support/fake_defaults_store.h"
#include "support/fake_login_item.h"

namespace quillet {
namespace {

struct Fixture {
    test::FakeDefaultsStore store;
    test::FakeLoginItem loginItem;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<SettingsWindowController> controller;

    explicit Fixture(std::optional<std::string> storedFrame = std::nullopt) {
        if (storedFrame) store.values[keys::settingsWindowFrame] = *storedFrame;
        settings = std::make_unique<Settings>(store, loginItem);
        controller = std::make_unique<SettingsWindowController>(
            *settings, [](QWidget* parent) { return new QLineEdit(parent); });
    }
    std::optional<std::string> storedFrame() { return store.text(keys::settingsWindowFrame); }
};

void settle() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

int visibleSettingsWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "settingsWindow" && w->isVisible()) ++n;
    return n;
}

QPoint primaryCentre() { return QGuiApplication::primaryScreen()->availableGeometry().center(); }

TEST(SettingsWindowController, ShowTwiceLeavesOneWindow) {
    Fixture f;
    EXPECT_EQ(f.controller->window(), nullptr);
    f.controller->show(nullptr);
    settle();
    QWidget* first = f.controller->window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Quillet Settings");
    EXPECT_EQ(first->size(), QSize(380, 420));
    EXPECT_EQ(first->minimumSize(), QSize(320, 220));
    EXPECT_FALSE(first->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(first->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(first->isActiveWindow());

    f.controller->show(nullptr);
    settle();
    EXPECT_EQ(f.controller->window(), first);
    EXPECT_EQ(visibleSettingsWindows(), 1);
}

// No frame stored: centred each time, and opening and closing stores nothing.
TEST(SettingsWindowController, CentredWhileNothingIsStored) {
    Fixture f;
    for (int round = 0; round < 2; ++round) {
        f.controller->show(nullptr);
        settle();
        EXPECT_EQ(f.controller->window()->frameGeometry().center(), primaryCentre());
        f.controller->window()->close();
        settle();
    }
    EXPECT_EQ(f.storedFrame(), std::nullopt);
    EXPECT_TRUE(f.store.writes.empty());
}

// Moving or resizing the shown window stores its frame; closing it and showing again builds
// a new window at that frame.
TEST(SettingsWindowController, CloseAndShowBuildsANewWindowAtTheStoredFrame) {
    Fixture f;
    f.controller->show(nullptr);
    settle();
    QPointer<QWidget> first = f.controller->window();
    first->move(first->pos() + QPoint(-37, 21));
    settle();
    const std::string afterMove = toString(toGlobal(QRectF(first->frameGeometry())));
    EXPECT_EQ(f.storedFrame(), afterMove);
    first->resize(400, 450);
    settle();
    const QRect frame = first->frameGeometry();
    EXPECT_EQ(f.storedFrame(), toString(toGlobal(QRectF(frame))));

    first->close();
    settle();
    f.controller->show(nullptr);
    settle();
    EXPECT_FALSE(first) << "the closed window was replaced and released";
    QWidget* second = f.controller->window();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->frameGeometry(), frame);
    EXPECT_EQ(visibleSettingsWindows(), 1);
}

TEST(SettingsWindowController, OpensAtAStoredFrameInGlobalCoordinates) {
    // Global: origin at the bottom left of the primary screen, y up.
    Fixture f("{{120, 50}, {400, 480}}");
    f.controller->show(nullptr);
    settle();
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(f.controller->window()->frameGeometry(),
              QRect(primary.x() + 120, primary.bottom() + 1 - 50 - 480, 400, 480));
    EXPECT_TRUE(f.store.writes.empty()) << "opening is no move";
}

// Text that holds no rectangle, or a frame on no screen, opens centred.
TEST(SettingsWindowController, UnusableStoredFramesOpenCentred) {
    const std::string digits(100000, '7');
    const std::string cases[] = {"",
                                 "garbage",
                                 "{{-90000, -90000}, {400, 300}}",
                                 "{{2147483647, 2147483647}, {2147483647, 2147483647}}",
                                 "{{1e308, -1e308}, {nan, inf}}",
                                 "{{0, 0}, {" + digits + ", 300}}",
                                 "{{" + digits + ", 0}, {400, 300}}"};
    for (const std::string& stored : cases) {
        SCOPED_TRACE(stored.substr(0, 60));
        Fixture f{stored};
        f.controller->show(nullptr);
        settle();
        EXPECT_EQ(f.controller->window()->frameGeometry().center(), primaryCentre());
    }
}

// A stored frame larger than the screen opens no larger than the screen's free area.
TEST(SettingsWindowController, AStoredFrameIsCutToTheScreen) {
    Fixture f("{{0, 0}, {900000, 900000}}");
    f.controller->show(nullptr);
    settle();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = f.controller->window()->frameGeometry();
    EXPECT_LE(frame.width(), available.width());
    EXPECT_LE(frame.height(), available.height());
    EXPECT_TRUE(available.intersects(frame));
}

// The window opens large enough that its form needs no scrollbar, with or without the hint
// about the desktop's key bindings: grown from the default or stored size (a stored frame
// keeps its top-left corner where the grown frame fits there) and kept on the screen.
TEST(SettingsWindowController, OpensLargeEnoughForTheFormWithoutScrollbars) {
    struct Case {
        std::optional<std::string> stored;
        std::optional<QPoint> topLeft;  // where a stored frame's top-left corner stays
    };
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"{{120, 300}, {320, 220}}", QPoint(120, primary.bottom() + 1 - 300 - 220)},
        {"{{120, 0}, {320, 220}}", std::nullopt},  // grown past the bottom: moved up
    };
    for (const bool hint : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.stored.value_or("nothing stored") + (hint ? ", hint" : ""));
            Fixture f(c.stored);
            f.controller->setDesktopBindingHint(hint);
            f.controller->show(nullptr);
            settle();
            QWidget* w = f.controller->window();
            const auto* scroll = w->findChild<QScrollArea*>();
            ASSERT_TRUE(scroll);
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
            const QRect frame = w->frameGeometry();
            EXPECT_TRUE(available.contains(frame))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            EXPECT_GE(w->width(), 320);
            if (!c.stored) {
                EXPECT_GE(w->height(), 420);
            }
            if (c.topLeft) {
                EXPECT_EQ(frame.topLeft(), *c.topLeft);
            }
            EXPECT_TRUE(f.store.writes.empty()) << "opening is no move";
        }
    }
}

// The capture flow hides the window; the next show builds a new one.
TEST(SettingsWindowController, HiddenWindowIsNeverShownAgain) {
    Fixture f;
    f.controller->orderOutIfExists();  // nothing to hide yet: no effect
    EXPECT_EQ(f.controller->window(), nullptr);
    f.controller->show(nullptr);
    settle();
    QPointer<QWidget> first = f.controller->window();
    f.controller->orderOutIfExists();
    settle();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(visibleSettingsWindows(), 0);
    f.controller->show(nullptr);
    settle();
    EXPECT_NE(f.controller->window(), nullptr);
    EXPECT_FALSE(first);
    EXPECT_TRUE(f.controller->window()->isVisible());
    EXPECT_EQ(visibleSettingsWindows(), 1);
}

// A moved hidden window does not write; only the current, shown window does.
TEST(SettingsWindowController, OnlyTheShownWindowStoresItsFrame) {
    Fixture f;
    f.controller->show(nullptr);
    settle();
    f.controller->orderOutIfExists();
    f.controller->window()->move(10, 10);
    settle();
    EXPECT_TRUE(f.store.writes.empty());
}

}  // namespace
}  // namespace quillet
