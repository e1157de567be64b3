#include "adapters/widgets/overlay_panel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWindow>

#include "adapters/widgets/overlay_group.h"

namespace quillet {

namespace {
// Another client may hold the keyboard for a moment when the overlay comes up: an open menu,
// or the passive grab of a global shortcut whose keys are still held down. Try again every
// kGrabRetryMs, for up to three seconds.
constexpr int kGrabAttempts = 120;
constexpr int kGrabRetryMs = 25;
}  // namespace

QColor OverlayPanel::borderColor() { return QColor(0, 122, 255); }

OverlayPanel::OverlayPanel(QImage frozen, std::shared_ptr<SelectorView> view,
                           std::shared_ptr<OverlayGroup> group, bool wayland)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      frozen_(std::move(frozen)),
      view_(std::move(view)),
      group_(std::move(group)),
      wayland_(wayland) {
    // The dimmed picture is made once; a redraw during a drag then only copies pixels.
    if (!frozen_.isNull()) {
        dimmed_ = frozen_.convertToFormat(QImage::Format_RGB32);
        QPainter painter(&dimmed_);
        painter.fillRect(QRectF(QPointF(0, 0), dimmed_.deviceIndependentSize()),
                         QColor::fromRgbF(0, 0, 0, kOverlayDimAlpha));
    }
    setWindowTitle(QStringLiteral("Quillet selection"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setMouseTracking(false);
    QPointer<OverlayPanel> self(this);
    view_->onNeedsDisplay = [self] {
        if (self) self->update();
    };
}

void OverlayPanel::bringUp() {
    if (!wayland_) {
        show();
        raise();
        return;
    }
    // The window belongs to its screen before it exists, so that the compositor makes it full
    // screen on that output; a plain show would be tiled or placed where the compositor likes.
    if (!windowHandle()) create();
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
    showFullScreen();
}

bool OverlayPanel::keepForDelivery() {
    if (!wayland_ || !isVisible()) return false;
    // The press that began the drag gave its overlay the keyboard focus (every Wayland
    // compositor focuses on click), and Qt may not have heard of that yet when the button goes
    // up: the overlay of the drag is the one. Without a drag (a key ended the selection), the
    // one Qt knows to be focused.
    if (OverlayPanel* dragged = group_->lastReleased()) {
        if (dragged != this) return false;
    } else if (QGuiApplication::focusWindow() != windowHandle()) {
        return false;
    }
    cleared_ = true;
    // An input region outside the window: the pointer goes through to what lies below.
    if (QWindow* window = windowHandle()) window->setMask(QRegion(-2, -2, 1, 1));
    setCursor(Qt::ArrowCursor);
    update();
    return true;
}

bool OverlayPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
        repaint();
    return QWidget::eventFilter(watched, event);
}

Point OverlayPanel::viewPoint(QPointF globalPos) const {
    const QPointF local = mapFromGlobal(globalPos);
    return Point{local.x(), height() - local.y()};
}

QRectF OverlayPanel::toWidget(const Rect& r) const {
    return QRectF(r.minX(), height() - r.maxY(), r.width(), r.height());
}

void OverlayPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF all(rect());
    if (cleared_) {
        // Kept for the clipboard: the screen as it was, nothing of the selection.
        if (frozen_.isNull()) {
            painter.fillRect(all, Qt::black);
        } else {
            painter.drawImage(all, frozen_);
        }
        return;
    }
    if (dimmed_.isNull()) {
        painter.fillRect(all, Qt::black);
    } else {
        painter.drawImage(all, dimmed_);
    }
    const SelectionDrawing drawing = view_->drawing();
    if (drawing.hole && !frozen_.isNull()) {
        // The selection shows the picture at full brightness: copy that part of it over.
        const QRectF hole = toWidget(*drawing.hole).intersected(all);
        const double dpr = frozen_.devicePixelRatio();
        if (!hole.isEmpty())
            painter.drawImage(hole, frozen_, QRectF(hole.topLeft() * dpr, hole.size() * dpr));
    }
    if (drawing.border) {
        QColor color = borderColor();
        color.setAlphaF(kSelectionBorderAlpha);
        QPen pen(color, kSelectionBorderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(toWidget(*drawing.border));
    }
}

void OverlayPanel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (cleared_) return;
    if (event->button() == Qt::LeftButton) group_->press(this, event->globalPosition());
}

void OverlayPanel::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void OverlayPanel::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (cleared_) return;
    if (event->buttons() & Qt::LeftButton) group_->drag(this, event->globalPosition());
}

void OverlayPanel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (cleared_) return;
    if (event->button() == Qt::LeftButton) group_->release(this, event->globalPosition());
}

void OverlayPanel::keyPressEvent(QKeyEvent* event) {
    // Every key is taken here; none goes on to another widget.
    event->accept();
    if (cleared_) return;
    const auto view = view_;
    view->keyDown(event->key() == Qt::Key_Escape ? SelectorKey::escape : SelectorKey::other);
}

void OverlayPanel::grabInput() {
    // Wayland has no grabs for such windows; every output has its overlay, so the pointer is
    // always over one of them, and the compositor gives the keyboard to the one it focuses.
    if (wayland_) return;
    wantsGrab_ = true;
    tryGrab(kGrabAttempts);
}

void OverlayPanel::tryGrab(int attemptsLeft) {
    if (!wantsGrab_ || !isVisible()) return;
    grabKeyboard();
    grabMouse();
    QWindow* window = windowHandle();
    const bool keyboard = window && window->setKeyboardGrabEnabled(true);
    const bool mouse = window && window->setMouseGrabEnabled(true);
    if ((keyboard && mouse) || attemptsLeft <= 1) return;
    QTimer::singleShot(kGrabRetryMs, this, [this, attemptsLeft] { tryGrab(attemptsLeft - 1); });
}

void OverlayPanel::releaseInput() {
    wantsGrab_ = false;
    if (QWidget::keyboardGrabber() == this) releaseKeyboard();
    if (QWidget::mouseGrabber() == this) releaseMouse();
}

}  // namespace quillet
