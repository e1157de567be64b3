#include "adapters/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quillet {

void QtClipboard::setText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

}  // namespace quillet
