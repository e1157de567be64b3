#include "settings/settings_window_controller.h"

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

#include "platform/qt_coordinates.h"
#include "settings/settings.h"

namespace quillet {

namespace {
constexpr int kInitialWidth = 380;
constexpr int kInitialHeight = 420;
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 220;
constexpr int kSettlingMs = 500;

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
    const std::optional<QRect> stored = storedFrame();
    place(w, wantedFrame(w, stored));
    w->show();
    w->raise();
    w->activateWindow();
    // Only from here on is this the window whose moves are stored.
    if (window_) window_->deleteLater();
    window_ = w;
    placing_ = stored;
    settling_ = false;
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
    // The window is exposed once it is mapped, after the window manager has framed it.
    w->windowHandle()->installEventFilter(this);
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

QRect SettingsWindowController::wantedFrame(QWidget* w, const std::optional<QRect>& frame) const {
    if (frame) return *frame;
    QMargins m = marginsOf(w);
    if (m.isNull()) m = knownMargins_;
    QRect centred(QPoint(), w->size().grownBy(m));
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) centred.moveCenter(screen->availableGeometry().center());
    return centred;
}

void SettingsWindowController::place(QWidget* w, const QRect& wanted) {
    QMargins m = marginsOf(w);
    if (m.isNull()) m = knownMargins_;
    const QSize client = wanted.size().shrunkBy(m);
    if (w->size() != client) w->resize(client);
    if (w->frameGeometry().topLeft() != wanted.topLeft()) w->move(wanted.topLeft());
}

void SettingsWindowController::finishPlacement() {
    const std::optional<QRect> stored = *placing_;
    placing_.reset();
    const QMargins margins = marginsOf(window_);
    if (!margins.isNull()) knownMargins_ = margins;
    const QRect wanted = wantedFrame(window_, stored);
    lastFrame_ = wanted;
    if (window_->frameGeometry() == wanted) return;
    // The window system may answer the correction with intermediate geometries before the
    // wanted one; those are not the user's moves either. That ends with the wanted frame,
    // or at the latest after a moment.
    settling_ = true;
    place(window_, wanted);
    QTimer::singleShot(kSettlingMs, window_, [this, w = window_] {
        if (w == window_) settling_ = false;
    });
}

bool SettingsWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (!window_ || !window_->isVisible()) return false;
    if (watched == window_->windowHandle()) {
        if (event->type() == QEvent::Expose && placing_ && window_->windowHandle()->isExposed())
            finishPlacement();
        return false;
    }
    if (watched != window_.data()) return false;
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (placing_) break;
            if (settling_) {
                if (window_->frameGeometry() == lastFrame_) settling_ = false;
                break;
            }
            storeFrameIfChanged();
            break;
        default:
            break;
    }
    return false;
}

void SettingsWindowController::storeFrameIfChanged() {
    const QRect frame = window_->frameGeometry();
    // While a window manager frames the window, Qt can briefly report a frame that does not
    // even hold the window's client area; such a frame is no position the user chose.
    if (frame == lastFrame_ || !frame.contains(window_->geometry())) return;
    lastFrame_ = frame;
    settings_.defaults().setText(keys::settingsWindowFrame, toString(toGlobal(QRectF(frame))));
}

}  // namespace quillet
