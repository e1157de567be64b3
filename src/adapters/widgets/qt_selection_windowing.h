#pragma once
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QScreen>

#include <map>
#include <memory>
#include <vector>

#include "adapters/qt/frozen_screens.h"
#include "adapters/qt/screen_pictures.h"
#include "selection/selection_windowing.h"

namespace quillet {

class OverlayGroup;

// How overlays meet the window system. On X11 they bypass the window manager and grab the
// pointer and the keyboard. On Wayland no client may place or grab anything: each overlay asks
// to be full screen on its own output, takes the input that reaches it, and the one with the
// keyboard focus stays mapped until the text is on the clipboard.
enum class OverlayWindows { x11, wayland };

// The window system of one selection on Qt: a still picture of every screen, one OverlayPanel
// per screen, activation by focusing the key overlay, and the application's state changes as
// the resign-active signal. Holds the selection's pictures until it is destroyed together with
// its selector.
class QtSelectionWindowing final : public SelectionWindowing {
  public:
    QtSelectionWindowing(std::shared_ptr<FrozenScreens> store, ScreenPictures& pictures,
                         OverlayWindows windows);
    ~QtSelectionWindowing() override;

    std::vector<Rect> freezeScreens() override;
    std::unique_ptr<SelectionOverlay> makeOverlay(std::size_t screenIndex,
                                                  std::shared_ptr<SelectorView> view) override;
    void activateApplication() override;
    ObserverId addResignActiveObserver(std::function<void()> handler) override;
    void removeResignActiveObserver(ObserverId id) override;

  private:
    std::shared_ptr<FrozenScreens> store_;
    ScreenPictures& pictures_;
    OverlayWindows windows_;
    std::shared_ptr<OverlayGroup> group_;
    std::vector<QPointer<QScreen>> screens_;
    std::vector<std::shared_ptr<const FrozenScreen>> frozen_;
    std::map<ObserverId, QMetaObject::Connection> observers_;
    ObserverId nextObserver_ = 1;
};

}  // namespace quillet
