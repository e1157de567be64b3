#include "adapters/widgets/qt_popup_panel.h"

#include <QFontDatabase>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextDocument>
#include <QTextOption>
#include <QWindow>

#include "adapters/qt/qt_coordinates.h"
#include "popup/popup_geometry.h"
#include "popup/result_popup.h"

namespace quillet {

namespace {

constexpr double kTextPointSize = 14;
constexpr double kTextInset = 8;

QString qstr(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QtPopupPanel::QtPopupPanel(const PanelContent& content, PanelCallbacks callbacks,
                           std::shared_ptr<QMargins> knownFrame,
                           std::function<void(QWindow*)> beforeShow, WindowPlacement* placement,
                           WindowFrameEvents* frameEvents)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint),
      knownFrame_(std::move(knownFrame)),
      beforeShow_(std::move(beforeShow)),
      frameEvents_(frameEvents),
      callbacks_(std::move(callbacks)),
      text_(new QPlainTextEdit(this)),
      copy_(new QPushButton(qstr(kCopyTitle), this)) {
    placement_ = placement;
    setWindowTitle(qstr(content.title));
    setAttribute(Qt::WA_DeleteOnClose, false);

    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(kTextPointSize);
    text_->setFont(font);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setReadOnly(false);
    text_->document()->setDocumentMargin(kTextInset);
    if (content.rightToLeft) {
        QTextOption option = text_->document()->defaultTextOption();
        option.setTextDirection(Qt::RightToLeft);
        option.setAlignment(Qt::AlignRight);
        text_->document()->setDefaultTextOption(option);
    }
    text_->setPlainText(qstr(content.text));

    copy_->setAutoDefault(false);
    connect(copy_, &QPushButton::clicked, this, [this] {
        if (callbacks_.copyClicked) callbacks_.copyClicked();
    });

    const QSize size(qRound(content.contentSize.width), qRound(content.contentSize.height));
    resize(size);
    reportedSize_ = size;
    ownSize_ = size;
    layOut();
}

QtPopupPanel::~QtPopupPanel() {
    if (watched_) frameEvents_->unwatch(watched_);
}

void QtPopupPanel::layOut() {
    // The layout is computed in content coordinates (origin bottom left); the one conversion
    // to Qt's top-left coordinates, with the content area as the reference rectangle.
    const QRect area(0, 0, width(), height());
    const PopupLayout layout = popupLayout(Size{double(width()), double(height())});
    text_->setGeometry(toQt(layout.scrollView, area).toRect());
    copy_->setGeometry(toQt(layout.copyButton, area).toRect());
}

// The decorations as the window system reports them now. (The widget's own frame rectangle
// can lag behind them while a window manager frames the window.)
QMargins QtPopupPanel::frameMargins() const {
    const QWindow* handle = windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// A window manager frames the window only after it is mapped, so the outer size used for the
// first placement may lack the title bar. Each time a new frame is seen, it is remembered for
// the next panels and the owner is told, so it can place this one again. Whichever comes
// last, the frame's announcement or the move and resize that framing causes, sees it.
void QtPopupPanel::checkFrame() {
    if (!shown_) return;
    const QMargins margins = frameMargins();
    if (margins.isNull() || (framed_ && margins == frame_)) return;
    framed_ = true;
    frame_ = margins;
    const bool changed = margins != *knownFrame_;
    *knownFrame_ = margins;
    if (changed && callbacks_.frameChanged) callbacks_.frameChanged();
}

void QtPopupPanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    checkFrame();
}

void QtPopupPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
    checkFrame();
    if (!shown_ || placing() || event->size() == reportedSize_) return;
    reportedSize_ = event->size();
    if (callbacks_.resized) callbacks_.resized();
}

Size QtPopupPanel::frameSize() {
    const QMargins m = framed_ ? frame_ : *knownFrame_;
    const QSize s = placing() ? ownSize_ : size();
    return Size{double(s.width() + m.left() + m.right()),
                double(s.height() + m.top() + m.bottom())};
}

Rect QtPopupPanel::frame() {
    const QMargins m = framed_ ? frame_ : *knownFrame_;
    return toGlobal(QRectF(geometry().marginsAdded(m)));
}

Size QtPopupPanel::contentSize() { return Size{double(width()), double(height())}; }

void QtPopupPanel::moveTo(const Point& origin) {
    const QRectF target = toQt(Rect(origin, frameSize()));
    target_ = QPoint(qRound(target.x()), qRound(target.y()));
    move(target_);
    if (placement_ && mapped_) place(target_);
}

void QtPopupPanel::place(QPoint topLeft) {
    const QPointer<QtPopupPanel> self(this);
    placement_->place(windowHandle(), topLeft, placing() ? std::optional(ownSize_) : std::nullopt,
                      [self] {
                          if (self) self->placed_ = true;
                      });
}

bool QtPopupPanel::eventFilter(QObject* watched, QEvent* event) {
    if (placement_ && !mapped_ && event->type() == QEvent::Expose && watched == windowHandle() &&
        windowHandle()->isExposed()) {
        mapped_ = true;
        place(target_);
    }
    return QWidget::eventFilter(watched, event);
}

void QtPopupPanel::showAndActivate() {
    if (beforeShow_ && !isVisible()) {
        winId();  // the native window the states are set on, before it is mapped
        beforeShow_(windowHandle());
    }
    if (frameEvents_ && !watched_) {
        winId();  // the window the frame is announced on
        watched_ = windowHandle();
        frameEvents_->watch(watched_, [this] { checkFrame(); });
    }
    if (placement_ && !filtering_) {
        if (!windowHandle()) create();
        windowHandle()->installEventFilter(this);
        filtering_ = true;
    }
    QWidget::show();
    shown_ = true;
    raise();
    activateWindow();
    text_->setFocus(Qt::OtherFocusReason);
}

void QtPopupPanel::hide() {
    QWidget::hide();
    mapped_ = false;  // placed again when it is shown again
    placed_ = false;
}

// The native window without creating one: a window closed from its title bar has none.
WindowId QtPopupPanel::windowId() { return static_cast<WindowId>(internalWinId()); }

void QtPopupPanel::setCopyButtonTitle(const std::string& title) { copy_->setText(qstr(title)); }

std::shared_ptr<PopupPanel> QtPopupPanelFactory::createPanel(const PanelContent& content,
                                                             PanelCallbacks callbacks) {
    auto* panel = new QtPopupPanel(content, std::move(callbacks), knownFrame_, beforeShow_,
                                   placement_, frameEvents_);
    return std::shared_ptr<QtPopupPanel>(panel, [](QtPopupPanel* p) { p->deleteLater(); });
}

}  // namespace quillet
