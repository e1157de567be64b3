#pragma once
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

#include "platform/desktop_services.h"

namespace quillet {

// The desktop clipboard (the Ctrl+V selection, not the primary selection).
//
// On X11 a set cannot be refused. On Wayland the compositor may refuse it silently (mutter
// does when the window that asks has lost the keyboard focus), and Qt still reports that it
// owns the clipboard. The compositor sends the new selection back to the focused client when
// it took it: that answer, while Qt still owns the clipboard, is what confirms the set. No
// answer within a second means the text is not there.
class QtClipboard final : public QObject, public Clipboard {
  public:
    enum class Confirmation { immediate, compositorEcho };
    static constexpr int kEchoWaitMs = 1000;

    explicit QtClipboard(Confirmation confirmation = Confirmation::immediate);
    void setText(const std::string& text) override;
    void whenSettled(std::function<void(bool held)> done) override;

  private:
    void settle(bool held);

    Confirmation confirmation_;
    bool awaitingEcho_ = false;
    std::optional<bool> settled_;
    std::vector<std::function<void(bool)>> waiting_;
    QTimer echoTimeout_;
};

}  // namespace quillet
