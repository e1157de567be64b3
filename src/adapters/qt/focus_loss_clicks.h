#pragma once
#include <QMetaObject>

#include "popup/outside_click_source.h"

namespace quillet {

// Outside clicks for a Wayland client, which sees no input meant for other clients: a click
// in another program's window gives that window the keyboard focus, so this program losing
// the focus to another one is reported as such a click, without a location. Only a loss that
// follows a gain of the focus while started counts; one still on its way from before (a window
// of this program that was closed just then) is no click of the user's. Moves of the focus
// between this program's own windows are not reported.
class FocusLossClicks final : public OutsideClickSource {
  public:
    FocusLossClicks() = default;
    ~FocusLossClicks() override;
    FocusLossClicks(const FocusLossClicks&) = delete;
    FocusLossClicks& operator=(const FocusLossClicks&) = delete;

    // False without a QGuiApplication, whose focus window it follows.
    bool start(Handler onMouseDown) override;
    void stop() override;
    bool running() const override { return handler_ != nullptr; }

  private:
    void focusMoved(bool toOwnWindow);

    Handler handler_;
    bool hadFocus_ = false;  // one of this program's windows took the focus since start()
    QMetaObject::Connection connection_;
};

}  // namespace quillet
