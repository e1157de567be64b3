#include "adapters/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quillet {

QtClipboard::QtClipboard(Confirmation confirmation) : confirmation_(confirmation) {
    echoTimeout_.setSingleShot(true);
    echoTimeout_.setInterval(kEchoWaitMs);
    connect(&echoTimeout_, &QTimer::timeout, this, [this] { settle(false); });
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode m) {
        if (!awaitingEcho_ || m != QClipboard::Clipboard) return;
        settle(QGuiApplication::clipboard()->ownsClipboard());
    });
}

void QtClipboard::setText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (confirmation_ == Confirmation::immediate) {
        clipboard->clear(QClipboard::Clipboard);
        clipboard->setText(QString::fromStdString(text), QClipboard::Clipboard);
        awaitingEcho_ = false;
        settle(true);
        return;
    }
    // A new selection replaces the old one at once; a separate clear would be one more request
    // the compositor may answer or refuse. Qt reports its own change while setting: only what
    // arrives afterwards is the compositor's answer.
    settled_.reset();
    awaitingEcho_ = false;
    clipboard->setText(QString::fromStdString(text), QClipboard::Clipboard);
    awaitingEcho_ = true;
    echoTimeout_.start();
}

void QtClipboard::whenSettled(std::function<void(bool held)> done) {
    if (settled_) {
        done(*settled_);
        return;
    }
    waiting_.push_back(std::move(done));
}

void QtClipboard::settle(bool held) {
    awaitingEcho_ = false;
    echoTimeout_.stop();
    settled_ = held;
    for (auto& done : std::exchange(waiting_, {})) done(held);
}

}  // namespace quillet
