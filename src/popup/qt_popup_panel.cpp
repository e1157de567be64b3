/*
 * Builds the result panel as a Qt tool window that stays on top, with a text editor above a Copy
 * button. The constructor leaves it hidden; the owner places it with moveTo and then calls
 * showAndActivate. Each resize lays out both views again, but the owner's callback hears only of a
 * new size that arrives after showing. Positions pass between Qt's top-left coordinates and the
 * program's bottom-left ones through toQt and toGlobal.
 */
#include "popup/qt_popup_panel.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextDocument>
#include <QTextOption>

#include "platform/qt_coordinates.h"
#include "popup/popup_geometry.h"
#include "popup/result_popup.h"

namespace quillet {

namespace {

constexpr double kTextPointSize = 14;
constexpr double kTextInset = 8;

QString qstr(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QtPopupPanel::QtPopupPanel(const PanelContent& content, PanelCallbacks callbacks)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint),
      callbacks_(std::move(callbacks)),
      text_(new QPlainTextEdit(this)),
      copy_(new QPushButton(qstr(kCopyTitle), this)) {
    setWindowTitle(qstr(content.title));
    // Closing must only hide the widget: the shared_ptr from createPanel owns it and would
    // otherwise be left pointing to a deleted object.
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
    // Qt holds back the resize event of a hidden widget until it is shown, so the size is noted as
    // already reported and the views are placed at once.
    reportedSize_ = size;
    layOut();
}

void QtPopupPanel::layOut() {
    // The layout is computed in content coordinates (origin bottom left); the one conversion
    // to Qt's top-left coordinates, with the content area as the reference rectangle.
    const QRect area(0, 0, width(), height());
    const PopupLayout layout = popupLayout(Size{double(width()), double(height())});
    text_->setGeometry(toQt(layout.scrollView, area).toRect());
    copy_->setGeometry(toQt(layout.copyButton, area).toRect());
}

void QtPopupPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
    if (!shown_ || event->size() == reportedSize_) return;
    reportedSize_ = event->size();
    if (callbacks_.resized) callbacks_.resized();
}

Size QtPopupPanel::frameSize() {
    const QRect f = frameGeometry();
    return Size{double(f.width()), double(f.height())};
}

Rect QtPopupPanel::frame() { return toGlobal(QRectF(frameGeometry())); }

Size QtPopupPanel::contentSize() { return Size{double(width()), double(height())}; }

void QtPopupPanel::moveTo(const Point& origin) {
    // move() takes the top-left corner of the outer frame, so the frame's height is needed to get
    // there from the bottom-left origin.
    const QRectF target = toQt(Rect(origin, frameSize()));
    move(qRound(target.x()), qRound(target.y()));
}

void QtPopupPanel::showAndActivate() {
    QWidget::show();
    // Set only after show() returns, so a resize event delivered while first showing is not
    // reported as the user's.
    shown_ = true;
    raise();
    activateWindow();
    text_->setFocus(Qt::OtherFocusReason);
}

void QtPopupPanel::hide() { QWidget::hide(); }

WindowId QtPopupPanel::windowId() { return static_cast<WindowId>(winId()); }

void QtPopupPanel::setCopyButtonTitle(const std::string& title) { copy_->setText(qstr(title)); }

std::shared_ptr<PopupPanel> QtPopupPanelFactory::createPanel(const PanelContent& content,
                                                             PanelCallbacks callbacks) {
    auto* panel = new QtPopupPanel(content, std::move(callbacks));
    // deleteLater waits for the event loop, so a panel released inside one of its own callbacks is
    // not destroyed while its code still runs.
    return std::shared_ptr<QtPopupPanel>(panel, [](QtPopupPanel* p) { p->deleteLater(); });
}

}  // namespace quillet
