#pragma once
#include <QObject>
#include <map>

#include "popup/outside_click_source.h"
#include "popup/popup_ports.h"

namespace quillet {

// Escape monitors as an event filter on the application (they see only this program's keys);
// outside-click monitors through the desktop-wide click source, which runs while at least one is
// installed.
class QtEventMonitors final : public QObject, public EventMonitors {
    Q_OBJECT
  public:
    explicit QtEventMonitors(OutsideClickSource& outsideClicks);
    ~QtEventMonitors() override;

    Token addOutsideClickMonitor(std::function<void(const std::optional<Point>&)> handler) override;
    Token addEscapeMonitor(std::function<bool(WindowId)> handler) override;
    void removeMonitor(Token token) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void clicked(const std::optional<Point>& location);
    OutsideClickSource& outsideClicks_;
    Token next_ = 1;
    std::map<Token, std::function<void(const std::optional<Point>&)>> clickHandlers_;
    std::map<Token, std::function<bool(WindowId)>> escapeHandlers_;
};

}  // namespace quillet
