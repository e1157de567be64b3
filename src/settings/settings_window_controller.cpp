#include "settings/settings_window_controller.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/qt_coordinates.h"
#include "settings/settings.h"

namespace quillet {

namespace {
constexpr int kInitialWidth = 380;
constexpr int kInitialHeight = 420;
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 220;

QMargins marginsOf(const QWidget* w) {
    const QWindow* handle = w->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}
}  // namespace

SettingsWindowController::SettingsWindowController(Settings& settings,
                                                   SettingsView::RecorderFactory makeRecorder,
                                                   QObject* parent)
    : QObject(parent), settings_(settings), makeRecorder_(std::move(makeRecorder)) {}

SettingsWindowController::~SettingsWindowController() { delete window_.data(); }

void SettingsWindowController::show(Updater* updater) {
    if (window_ && window_->isVisible()) {
        window_->raise();
        window_->activateWindow();
        return;
    }
    QWidget* w = buildWindow(updater);
    place(w, storedFrame());
    w->show();
    w->raise();
    w->activateWindow();
    // Only from here on is this the window whose moves are stored; whatever the window
    // system reports while it is being set up is not a move by the user.
    if (window_) window_->deleteLater();
    window_ = w;
    correctPlacement();
    lastFrame_ = w->frameGeometry();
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
    scroll->setWidget(new SettingsView(settings_, updater, makeRecorder_));
    layout->addWidget(scroll);
    w->setMinimumSize(kMinimumWidth - knownMargins_.left() - knownMargins_.right(),
                      kMinimumHeight - knownMargins_.top() - knownMargins_.bottom());
    w->resize(kInitialWidth, kInitialHeight);
    auto* closeShortcut = new QShortcut(QKeySequence::Close, w);
    connect(closeShortcut, &QShortcut::activated, w, &QWidget::close);
    w->installEventFilter(this);
    (void)w->winId();  // some window systems tell the decoration sizes from here on
    return w;
}

std::optional<QRect> SettingsWindowController::storedFrame() const {
    const std::optional<std::string> text = settings_.defaults().text(keys::settingsWindowFrame);
    if (!text) return std::nullopt;
    const std::optional<Rect> stored = rectFromString(*text);
    if (!stored) return std::nullopt;
    const QRect frame = toQt(*stored).toRect();
    // A frame that lies on no screen at all any more (a monitor was unplugged) would open
    // the window where nobody can reach it; it then opens centred instead.
    for (const QScreen* s : QGuiApplication::screens())
        if (s->geometry().intersects(frame)) return frame;
    return std::nullopt;
}

void SettingsWindowController::place(QWidget* w, const std::optional<QRect>& frame) {
    QMargins m = marginsOf(w);
    if (m.isNull()) m = knownMargins_;
    if (frame) {
        w->resize(frame->width() - m.left() - m.right(), frame->height() - m.top() - m.bottom());
        w->move(frame->topLeft());
    } else {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect centred(QPoint(), w->size().grownBy(m));
            centred.moveCenter(screen->availableGeometry().center());
            w->move(centred.topLeft());
        }
    }
    pendingPlacement_ = Placement{frame, m};
}

bool SettingsWindowController::correctPlacement() {
    if (!window_ || !pendingPlacement_) return false;
    const QMargins margins = marginsOf(window_);
    if (margins.isNull() || margins == pendingPlacement_->assumedMargins) return false;
    knownMargins_ = margins;
    const std::optional<QRect> frame = pendingPlacement_->frame;
    place(window_, frame);
    pendingPlacement_.reset();
    lastFrame_ = window_->frameGeometry();
    return true;
}

bool SettingsWindowController::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if ((type == QEvent::Move || type == QEvent::Resize) && watched == window_.data() &&
        window_->isVisible())
        storeFrameIfChanged();
    return QObject::eventFilter(watched, event);
}

void SettingsWindowController::storeFrameIfChanged() {
    // The decorations of a new window may become known only after it was mapped: it is then
    // placed once more, instead of taking the larger frame for the user's choice (the window
    // would grow by its title bar at every opening).
    if (correctPlacement()) return;
    const QRect frame = window_->frameGeometry();
    if (frame == lastFrame_) return;
    pendingPlacement_.reset();
    lastFrame_ = frame;
    settings_.defaults().setText(keys::settingsWindowFrame, toString(toGlobal(QRectF(frame))));
}

}  // namespace quillet
