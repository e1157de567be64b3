#include "adapters/widgets/qt_selection_windowing.h"

#include <QGuiApplication>

#include <algorithm>

#include "adapters/qt/qt_coordinates.h"
#include "adapters/qt/qt_screen_id.h"
#include "adapters/widgets/overlay_group.h"
#include "adapters/widgets/overlay_panel.h"

namespace quillet {

namespace {

class QtSelectionOverlay final : public SelectionOverlay {
  public:
    QtSelectionOverlay(OverlayPanel* panel, std::shared_ptr<OverlayGroup> group)
        : panel_(panel), group_(std::move(group)) {}
    // The panel may be in one of its own event handlers right now: delete it from the loop.
    ~QtSelectionOverlay() override {
        if (panel_) panel_->deleteLater();
    }
    void orderFront() override {
        if (!panel_) return;
        panel_->bringUp();
    }
    void makeKey() override {
        if (!panel_) return;
        if (OverlayPanel* previous = group_->key(); previous && previous != panel_)
            previous->releaseInput();
        group_->setKey(panel_);
        panel_->grabInput();
        panel_->setFocus(Qt::OtherFocusReason);
    }
    void orderOut() override {
        if (!panel_) return;
        panel_->releaseInput();
        panel_->hide();
    }
    bool keepForDelivery() override { return panel_ && panel_->keepForDelivery(); }

  private:
    QPointer<OverlayPanel> panel_;
    std::shared_ptr<OverlayGroup> group_;
};

}  // namespace

QtSelectionWindowing::QtSelectionWindowing(std::shared_ptr<FrozenScreens> store,
                                           ScreenPictures& pictures, OverlayWindows windows)
    : store_(std::move(store)),
      pictures_(pictures),
      windows_(windows),
      group_(std::make_shared<OverlayGroup>()) {}

QtSelectionWindowing::~QtSelectionWindowing() {
    for (auto& [id, connection] : observers_) QObject::disconnect(connection);
}

std::vector<Rect> QtSelectionWindowing::freezeScreens() {
    std::vector<Rect> frames;
    screens_.clear();
    frozen_.clear();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // While another selection still holds a picture of a screen, its overlay may be on the
    // screen (or just ordered out and not yet gone): share that picture instead of taking one
    // with the overlay in it. The others are taken together, in one request to the backend.
    QList<QScreen*> missing;
    for (QScreen* screen : screens) {
        std::shared_ptr<const FrozenScreen> frozen = store_->find(screenDisplayId(screen));
        if (!frozen || frozen->geometry != screen->geometry()) missing.append(screen);
    }
    std::vector<QImage> taken;
    if (!missing.isEmpty()) {
        taken = pictures_.take(missing);
        // Not one picture (a refused or silent portal, a broken connection): no selection on
        // black screens that could capture nothing. The backend has said why in the log.
        if (missing.size() == screens.size() &&
            std::none_of(taken.begin(), taken.end(), [](const QImage& i) { return !i.isNull(); }))
            return {};
    }
    for (QScreen* screen : screens) {
        const quint32 id = screenDisplayId(screen);
        std::shared_ptr<const FrozenScreen> frozen;
        if (const qsizetype at = missing.indexOf(screen); at >= 0) {
            auto picture = std::make_shared<FrozenScreen>();
            picture->geometry = screen->geometry();
            if (static_cast<std::size_t>(at) < taken.size())
                picture->image = std::move(taken[static_cast<std::size_t>(at)]);
            frozen = std::move(picture);
        } else {
            frozen = store_->find(id);
        }
        store_->remember(id, frozen);
        screens_.emplace_back(screen);
        frozen_.push_back(frozen);
        frames.push_back(toGlobal(QRectF(screen->geometry())));
    }
    return frames;
}

std::unique_ptr<SelectionOverlay> QtSelectionWindowing::makeOverlay(
    std::size_t screenIndex, std::shared_ptr<SelectorView> view) {
    const auto& frozen = frozen_.at(screenIndex);
    auto* panel = new OverlayPanel(frozen->image, std::move(view), group_,
                                   windows_ == OverlayWindows::wayland);
    if (QScreen* screen = screens_.at(screenIndex)) panel->setScreen(screen);
    panel->setGeometry(frozen->geometry);
    group_->add(panel);
    return std::make_unique<QtSelectionOverlay>(panel, group_);
}

void QtSelectionWindowing::activateApplication() {
    if (OverlayPanel* key = group_->key()) {
        key->raise();
        key->activateWindow();
    }
}

SelectionWindowing::ObserverId QtSelectionWindowing::addResignActiveObserver(
    std::function<void()> handler) {
    const ObserverId id = nextObserver_++;
    observers_[id] = QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp,
                                      [handler = std::move(handler)](Qt::ApplicationState state) {
                                          if (state != Qt::ApplicationActive) handler();
                                      });
    return id;
}

void QtSelectionWindowing::removeResignActiveObserver(ObserverId id) {
    const auto it = observers_.find(id);
    if (it == observers_.end()) return;
    QObject::disconnect(it->second);
    observers_.erase(it);
}

}  // namespace quillet
