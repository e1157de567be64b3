/*
 * Drives one overlay widget with synthetic input and checks what it paints and what its view
 * reports. The widget gets the picture, a SelectorView and an OverlayGroup, and turns Qt's
 * downward y into the view's upward y. The first test drags in the view and reads the rendered
 * widget back; the second sends events to the widget and collects the rectangles and cancels that
 * come out of the view.
 */
#include "adapters/widgets/overlay_panel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

#include "adapters/widgets/overlay_group.h"

namespace quillet {
namespace {

// A picture whose every pixel tells where it came from.
QImage knownImage(int w, int h) {
    // Red runs through 200 values and green through 150, so in a 200 x 100 picture no two pixels
    // share a colour, and a shifted or scaled painting shows up as a wrong colour.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(40 + x % 200, 60 + y % 150, 200));
    return image;
}

// Blending rounds, so each channel may be off by up to 2.
void expectNear(QRgb actual, int r, int g, int b, const char* where) {
    SCOPED_TRACE(where);
    EXPECT_NEAR(qRed(actual), r, 2);
    EXPECT_NEAR(qGreen(actual), g, 2);
    EXPECT_NEAR(qBlue(actual), b, 2);
}

// The panel is declared last and so destroyed first, while the struct still holds its view and
// group. sendEvent delivers at once, so a test can check the effect on its next line.
struct Panel {
    std::shared_ptr<SelectorView> view = std::make_shared<SelectorView>();
    std::shared_ptr<OverlayGroup> group = std::make_shared<OverlayGroup>();
    std::unique_ptr<OverlayPanel> panel;
    explicit Panel(const QImage& picture) {
        panel = std::make_unique<OverlayPanel>(picture, view, group);
        // One widget unit per picture pixel lets the tests use the same coordinates for the
        // picture and the shot.
        panel->setGeometry(0, 0, picture.width(), picture.height());
        group->add(panel.get());
    }
    void mouse(QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, local, panel->mapToGlobal(local), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(panel.get(), &event);
    }
    void key(int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(panel.get(), &event);
    }
};

TEST(OverlayPanel, PaintsTheFrozenPictureDimmedWithAnUndimmedBorderedSelection) {
    const QImage picture = knownImage(200, 100);
    Panel p(picture);
    // A drag in view coordinates (y up) from (40, 20) to (140, 70): in the widget (y down) the
    // selection covers x 40..140, y 30..80.
    p.view->mouseDown({40, 20});
    p.view->mouseDragged({140, 70});
    const QImage shot = p.panel->grab().toImage();
    ASSERT_EQ(shot.size(), picture.size());

    // Dimming leaves three quarters of each channel: at (5, 5) the source 45, 65, 200 becomes 33,
    // 48, 150.
    const auto dimmed = [&](int x, int y, const char* where) {
        const QRgb src = picture.pixel(x, y);
        expectNear(shot.pixel(x, y), qRed(src) * 3 / 4, qGreen(src) * 3 / 4, qBlue(src) * 3 / 4,
                   where);
    };
    const auto unchanged = [&](int x, int y, const char* where) {
        const QRgb src = picture.pixel(x, y);
        expectNear(shot.pixel(x, y), qRed(src), qGreen(src), qBlue(src), where);
    };
    const auto blue = [&](int x, int y, const char* where) {
        // System blue at alpha 0.95 over the undimmed picture.
        const QRgb src = picture.pixel(x, y);
        expectNear(shot.pixel(x, y), qRound(0.05 * qRed(src)),
                   qRound(0.95 * 122 + 0.05 * qGreen(src)), qRound(0.95 * 255 + 0.05 * qBlue(src)),
                   where);
    };
    dimmed(5, 5, "top-left corner, outside");
    dimmed(199, 99, "bottom-right corner, outside");
    dimmed(38, 50, "left of the selection");
    dimmed(90, 82, "below the selection");
    unchanged(90, 55, "middle of the selection");
    unchanged(42, 32, "inside, just within the border");
    blue(40, 55, "left border");
    // The selection ends before x 140 and y 80, so column 139 and row 79 are the last ones it
    // covers.
    blue(139, 55, "right border");
    blue(90, 30, "top border");
    blue(90, 79, "bottom border");

    // After the release the whole screen shows only the dimmed picture again.
    p.view->mouseUp();
    const QImage after = p.panel->grab().toImage();
    const QRgb src = picture.pixel(90, 55);
    expectNear(after.pixel(90, 55), qRed(src) * 3 / 4, qGreen(src) * 3 / 4, qBlue(src) * 3 / 4,
               "former selection after release");
}

TEST(OverlayPanel, MouseAndKeyEventsReachTheViewInItsCoordinates) {
    Panel p(knownImage(200, 100));
    p.view->screenOriginInGlobal = {-1920, 0};
    std::vector<Rect> selections;
    int cancels = 0;
    p.view->onSelection = [&](const Rect& r) { selections.push_back(r); };
    p.view->onCancel = [&] { ++cancels; };

    p.mouse(QEvent::MouseButtonPress, {40, 30}, Qt::LeftButton, Qt::LeftButton);
    p.mouse(QEvent::MouseMove, {140, 80}, Qt::NoButton, Qt::LeftButton);
    p.mouse(QEvent::MouseMove, {60, 60}, Qt::NoButton, Qt::NoButton);  // no button: ignored
    // A right press during the drag must neither cancel it nor move its start to (10, 10).
    p.mouse(QEvent::MouseButtonPress, {10, 10}, Qt::RightButton, Qt::RightButton | Qt::LeftButton);
    // The release position is not read.
    p.mouse(QEvent::MouseButtonRelease, {199, 99}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(selections.size(), 1u);
    // Widget (40, 30)-(140, 80) is view (40, 20, 100, 50), plus the screen's origin.
    EXPECT_EQ(selections[0], Rect(-1880, 20, 100, 50));

    p.key(Qt::Key_A);
    p.key(Qt::Key_Return);
    EXPECT_EQ(cancels, 0);
    p.key(Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    // A press and release on one spot makes no rectangle and counts as a cancel, the second one
    // after Escape.
    p.mouse(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
    p.mouse(QEvent::MouseButtonRelease, {50, 50}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(cancels, 2);
}

}  // namespace
}  // namespace quillet
