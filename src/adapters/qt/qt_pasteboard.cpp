/*
 * Replaces the desktop clipboard's contents with the given UTF-8 text and leaves the X11 primary
 * selection alone.
 */
#include "adapters/qt/qt_pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quillet {

void QtPasteboard::setText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

}  // namespace quillet
