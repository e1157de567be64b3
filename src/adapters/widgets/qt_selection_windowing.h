#pragma once
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QScreen>

#include <map>
#include <memory>
#include <vector>

#include "adapters/qt/frozen_screens.h"
#include "selection/selection_windowing.h"

namespace quillet {

class OverlayGroup;

// The window system of one selection on Qt (X11): a still picture of every screen, one
// OverlayPanel per screen, activation by focusing the key overlay, and the application's
// state changes as the resign-active signal. Holds the selection's pictures until it is
// destroyed together with its selector.
class QtSelectionWindowing final : public SelectionWindowing {
  public:
    explicit QtSelectionWindowing(std::shared_ptr<FrozenScreens> store);
    ~QtSelectionWindowing() override;

    std::vector<Rect> freezeScreens() override;
    std::unique_ptr<SelectionOverlay> makeOverlay(std::size_t screenIndex,
                                                  std::shared_ptr<SelectorView> view) override;
    void activateApplication() override;
    ObserverId addResignActiveObserver(std::function<void()> handler) override;
    void removeResignActiveObserver(ObserverId id) override;

  private:
    std::shared_ptr<FrozenScreens> store_;
    std::shared_ptr<OverlayGroup> group_;
    std::vector<QPointer<QScreen>> screens_;
    std::vector<std::shared_ptr<const FrozenScreen>> frozen_;
    std::map<ObserverId, QMetaObject::Connection> observers_;
    ObserverId nextObserver_ = 1;
};

}  // namespace quillet
