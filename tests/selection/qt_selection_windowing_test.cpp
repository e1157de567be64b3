#include "adapters/widgets/qt_selection_windowing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include "adapters/qt/qt_coordinates.h"
#include "adapters/qt/qt_screen_id.h"

namespace quillet {
namespace {

// Hands out plain pictures of the screens' sizes and counts how often it is asked.
class CountingPictures final : public ScreenPictures {
  public:
    std::vector<QImage> take(const QList<QScreen*>& screens) override {
        requests.push_back(screens.size());
        std::vector<QImage> out;
        for (QScreen* screen : screens) {
            QImage image(screen->geometry().size(), QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            out.push_back(preparedPicture(image, screen->geometry()));
        }
        return out;
    }
    std::vector<qsizetype> requests;
};

TEST(QtSelectionWindowing, PicturesAreSharedWhileASelectionHoldsThemAndGoneAfterwards) {
    auto store = std::make_shared<FrozenScreens>();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const quint32 id = screenDisplayId(screen);
    CountingPictures pictures;
    auto first = std::make_unique<QtSelectionWindowing>(store, pictures, OverlayWindows::x11);
    const std::vector<Rect> frames = first->freezeScreens();
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    EXPECT_EQ(frames[0], toGlobal(QRectF(screen->geometry())));
    const std::weak_ptr<const FrozenScreen> picture = store->find(id);
    ASSERT_FALSE(picture.expired());
    EXPECT_EQ(picture.lock()->geometry, screen->geometry());
    EXPECT_EQ(picture.lock()->image.pixelColor(0, 0), QColor(Qt::darkGreen));
    // Every screen in one request to the backend.
    EXPECT_EQ(pictures.requests, std::vector<qsizetype>{QGuiApplication::screens().size()});

    // A second selection while the first one shows uses the same picture rather than taking
    // one with the first selection's overlay in it.
    auto second = std::make_unique<QtSelectionWindowing>(store, pictures, OverlayWindows::x11);
    second->freezeScreens();
    EXPECT_EQ(store->find(id), picture.lock());
    EXPECT_EQ(pictures.requests.size(), 1u);

    first.reset();
    EXPECT_FALSE(picture.expired());  // the second selection still holds it
    second.reset();
    EXPECT_TRUE(picture.expired());  // nothing outlives the selections
    EXPECT_FALSE(store->find(id));
}

// A backend that could take nothing (a refused portal, a broken connection).
class NoPictures final : public ScreenPictures {
  public:
    std::vector<QImage> take(const QList<QScreen*>& screens) override {
        return std::vector<QImage>(static_cast<std::size_t>(screens.size()));
    }
};

TEST(QtSelectionWindowing, WithoutOnePictureThereIsNothingToSelectOn) {
    auto store = std::make_shared<FrozenScreens>();
    NoPictures pictures;
    QtSelectionWindowing windowing(store, pictures, OverlayWindows::wayland);
    EXPECT_TRUE(windowing.freezeScreens().empty());
    EXPECT_FALSE(store->find(screenDisplayId(QGuiApplication::primaryScreen())));
}

TEST(QtSelectionWindowing, OverlaysCoverTheirScreenAndAreDeletedAfterRelease) {
    auto store = std::make_shared<FrozenScreens>();
    X11ScreenPictures pictures;
    QtSelectionWindowing windowing(store, pictures, OverlayWindows::x11);
    windowing.freezeScreens();
    auto view = std::make_shared<SelectorView>();
    std::weak_ptr<SelectorView> weakView = view;
    auto overlay = windowing.makeOverlay(0, std::move(view));
    QWidget* panel = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("Quillet selection")) panel = w;
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->geometry(), QGuiApplication::screens().at(0)->geometry());
    EXPECT_EQ(panel->cursor().shape(), Qt::CrossCursor);
    overlay->orderFront();
    EXPECT_TRUE(panel->isVisible());
    overlay->orderOut();
    EXPECT_FALSE(panel->isVisible());
    QPointer<QWidget> watched(panel);
    overlay.reset();
    EXPECT_TRUE(watched);  // deleted from the event loop, never under a running handler
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(watched);
    EXPECT_TRUE(weakView.expired());
}

}  // namespace
}  // namespace quillet
