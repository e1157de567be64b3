#include "adapters/widgets/settings_window_controller.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "adapters/qt/qt_coordinates.h"
#include "adapters/widgets/wayland_shortcut_hint.h"
#include "settings/settings.h"

namespace quillet {

namespace {
constexpr int kInitialWidth = 380;
constexpr int kInitialHeight = 420;
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 220;
constexpr int kSettlingMs = 500;
// How often a placement is carried out before the window is left where it is.
constexpr int kPlacementAttempts = 3;

QMargins marginsOf(const QWidget* w) {
    const QWindow* handle = w->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// The free area of the screen that shows most of `frame`; none when it lies on no screen.
std::optional<QRect> availableAround(const QRect& frame) {
    const QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect common = s->geometry().intersected(frame);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) best = s, bestArea = area;
    }
    if (!best) return std::nullopt;
    return best->availableGeometry();
}

// `frame` no larger than `available`, and moved into it as far as it sticks out.
QRect cutTo(QRect frame, const QRect& available) {
    frame.setSize(frame.size().boundedTo(available.size()));
    if (frame.right() > available.right()) frame.moveRight(available.right());
    if (frame.bottom() > available.bottom()) frame.moveBottom(available.bottom());
    if (frame.left() < available.left()) frame.moveLeft(available.left());
    if (frame.top() < available.top()) frame.moveTop(available.top());
    return frame;
}

}  // namespace

SettingsWindowController::SettingsWindowController(Settings& settings,
                                                   SettingsView::RecorderFactory makeRecorder,
                                                   WindowFrameEvents* frameEvents, QObject* parent)
    : QObject(parent),
      settings_(settings),
      makeRecorder_(std::move(makeRecorder)),
      desktopBindingHint_(WaylandShortcutHint::needed()),
      frameEvents_(frameEvents) {}

SettingsWindowController::~SettingsWindowController() {
    if (window_ && frameEvents_) frameEvents_->unwatch(window_->windowHandle());
    delete window_.data();
}

void SettingsWindowController::show(Updater* updater) {
    if (window_ && window_->isVisible()) {
        window_->raise();
        window_->activateWindow();
        return;
    }
    QWidget* w = buildWindow(updater);
    const std::optional<QRect> stored = storedFrame();
    place(w, wantedFrame(w, stored));
    w->show();
    w->raise();
    w->activateWindow();
    // Only from here on is this the window whose moves are stored.
    if (window_) {
        if (frameEvents_) frameEvents_->unwatch(window_->windowHandle());
        window_->deleteLater();
    }
    window_ = w;
    // A window manager that frames the window after it is mapped announces the frame then.
    if (frameEvents_) {
        frameEvents_->watch(w->windowHandle(), [this, w] {
            if (w == window_) correctPlacement();
        });
    }
    placement_ = Placement{stored, QMargins(), QRect(), false, false};
    settling_ = false;
    lastFrame_ = frameOf(w);
}

void SettingsWindowController::orderOutIfExists() {
    if (window_) window_->hide();
}

QWidget* SettingsWindowController::buildWindow(Updater* updater) {
    auto* w = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    w->setObjectName("settingsWindow");
    w->setWindowTitle(tr("Quillet Settings"));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // The form asks for more room than the window's minimum; below that it scrolls.
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(w);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(new SettingsView(settings_, updater, makeRecorder_, nullptr, shortcutStatus_,
                                       desktopBindingHint_));
    layout->addWidget(scroll);
    w->setMinimumSize(kMinimumWidth - knownMargins_.left() - knownMargins_.right(),
                      kMinimumHeight - knownMargins_.top() - knownMargins_.bottom());
    w->resize(fittingContent(w, QSize(kInitialWidth, kInitialHeight)));
    auto* closeShortcut = new QShortcut(QKeySequence::Close, w);
    connect(closeShortcut, &QShortcut::activated, w, &QWidget::close);
    w->installEventFilter(this);
    (void)w->winId();  // some window systems tell the decoration sizes from here on
    // The window is exposed once it is mapped, after the window manager has framed it.
    w->windowHandle()->installEventFilter(this);
    return w;
}

std::optional<QRect> SettingsWindowController::storedFrame() const {
    const std::optional<std::string> text = settings_.defaults().text(keys::settingsWindowFrame);
    if (!text) return std::nullopt;
    const std::optional<Rect> stored = rectFromString(*text);
    if (!stored) return std::nullopt;
    // The reader keeps every number within a million points, so this fits an int.
    QRect frame = toQt(*stored).toRect();
    // A frame that lies on no screen at all any more (a monitor was unplugged) would open
    // the window where nobody can reach it; it then opens centred instead. A frame larger
    // than the screen it is on is cut to that screen's size.
    const std::optional<QRect> available = availableAround(frame);
    if (!available) return std::nullopt;
    frame.setSize(frame.size().boundedTo(available->size()));
    if (!available->intersects(frame)) frame.moveTopLeft(available->topLeft());
    return frame;
}

QSize SettingsWindowController::fittingContent(const QWidget* w, QSize client) {
    const auto* scroll = w->findChild<const QScrollArea*>();
    const QWidget* form = scroll ? scroll->widget() : nullptr;
    if (!form) return client;
    // The form's minimum width, and its height at that width: wrapped text grows taller as it
    // gets narrower, and the scroll area first measures the form at its minimum width (then
    // beside a scrollbar) before it has its own size; a scrollbar it shows once stays while
    // the form needs more height at the narrower width.
    const QSize least = form->minimumSizeHint();
    const int height =
        std::max(least.height(), form->hasHeightForWidth() ? form->heightForWidth(least.width())
                                                           : form->sizeHint().height());
    const int frame = 2 * scroll->frameWidth();
    return client.expandedTo(QSize(least.width(), height) + QSize(frame, frame));
}

QMargins SettingsWindowController::effectiveMargins(const QWidget* w) const {
    const QMargins m = marginsOf(w);
    return m.isNull() ? knownMargins_ : m;
}

// The whole frame: the client area, which Qt always knows exactly, grown by the decorations.
// (The widget's own frame rectangle can lag behind while a window manager frames the
// window, and then briefly reads 1 x 1.)
QRect SettingsWindowController::frameOf(const QWidget* w) const {
    return w->geometry().marginsAdded(effectiveMargins(w));
}

QRect SettingsWindowController::wantedFrame(QWidget* w, const std::optional<QRect>& frame) const {
    const QMargins m = effectiveMargins(w);
    if (frame) {
        // Grown from its top-left corner where the form needs more room than it leaves.
        const QSize client = frame->marginsRemoved(m).size();
        const QSize fitting = fittingContent(w, client);
        if (fitting == client) return *frame;
        const QRect grown(frame->topLeft(), fitting.grownBy(m));
        const std::optional<QRect> available = availableAround(*frame);
        return available ? cutTo(grown, *available) : grown;
    }
    QRect centred(QPoint(), w->size().grownBy(m));
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return centred;
    const QRect available = screen->availableGeometry();
    centred.setSize(centred.size().boundedTo(available.size()));
    centred.moveCenter(available.center());
    return centred;
}

void SettingsWindowController::place(QWidget* w, const QRect& wanted) {
    const QMargins m = effectiveMargins(w);
    const QRect client = wanted.marginsRemoved(m);
    if (w->size() != client.size()) w->resize(client.size());
    // Qt moves a window by its frame once it knows the decorations; until then, by its
    // client area, which then goes where the decorations will leave it.
    const QPoint target = marginsOf(w).isNull() ? client.topLeft() : wanted.topLeft();
    if (w->pos() != target || frameOf(w) != wanted) w->move(target);
}

void SettingsWindowController::exposed() {
    placement_->exposed = true;
    correctPlacement();
}

void SettingsWindowController::correctPlacement() {
    if (!placement_ || !placement_->exposed) return;
    const QMargins real = marginsOf(window_);
    if (!real.isNull()) knownMargins_ = real;
    const QMargins m = effectiveMargins(window_);
    if (placement_->checkedOnce) {
        if (m == placement_->margins) return;
        // Once the user has moved or resized the window, its frame is theirs. A window
        // manager that frames the window late keeps either the client area where it was or
        // the frame where the client area was asked to be; neither is the user's move.
        const QRect client = window_->geometry();
        const QRect placedFrame = placement_->client.marginsAdded(placement_->margins);
        const bool clientKept = client == placement_->client;
        const bool framedInPlace = client.size() == placement_->client.size() &&
                                   client.marginsAdded(m).topLeft() == placedFrame.topLeft();
        if (!clientKept && !framedInPlace) {
            placement_.reset();
            return;
        }
    }
    placement_->checkedOnce = true;
    placement_->margins = m;
    const QRect wanted = wantedFrame(window_, placement_->frame);
    lastFrame_ = wanted;
    placement_->client = wanted.marginsRemoved(m);
    if (frameOf(window_) == wanted) return;
    settle(wanted, kPlacementAttempts);
}

// The window system may answer a correction with intermediate geometries before the wanted
// one; those are not the user's moves either. That ends with the wanted frame, or at the
// latest after a moment. A window manager still busy framing the window may carry out a move
// by the client area instead of the frame: then the window is placed once more.
void SettingsWindowController::settle(const QRect& wanted, int attemptsLeft) {
    settling_ = true;
    place(window_, wanted);
    QTimer::singleShot(kSettlingMs, window_, [this, w = window_, wanted, attemptsLeft] {
        if (w != window_ || !settling_) return;
        if (placement_ && frameOf(window_) != wanted && attemptsLeft > 1) {
            settle(wanted, attemptsLeft - 1);
            return;
        }
        settling_ = false;
    });
}

bool SettingsWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (!window_ || !window_->isVisible()) return false;
    if (watched == window_->windowHandle()) {
        if (event->type() == QEvent::Expose && placement_ && !placement_->exposed &&
            window_->windowHandle()->isExposed())
            exposed();
        return false;
    }
    if (watched != window_.data()) return false;
    if (event->type() != QEvent::Move && event->type() != QEvent::Resize) return false;
    if (placement_ && !placement_->exposed) return false;  // still being set up
    if (settling_) {
        if (frameOf(window_) == lastFrame_) settling_ = false;
        return false;
    }
    correctPlacement();
    if (!settling_) storeFrameIfChanged();
    return false;
}

void SettingsWindowController::storeFrameIfChanged() {
    const QRect frame = frameOf(window_);
    if (frame == lastFrame_) return;
    lastFrame_ = frame;
    placement_.reset();  // from now on the frame is the user's
    settings_.defaults().setText(keys::settingsWindowFrame, toString(toGlobal(QRectF(frame))));
}

}  // namespace quillet
