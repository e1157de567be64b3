#include "popup/result_popup.h"

#include <algorithm>
#include <utility>

#include "popup/contains_rtl.h"
#include "popup/popup_geometry.h"
#include "settings/settings.h"

namespace quillet {

namespace {

// Half-open, as a rectangle holds a point: the right and top edges lie outside.
bool frameHolds(const Rect& f, const Point& p) {
    return p.x >= f.minX() && p.x < f.maxX() && p.y >= f.minY() && p.y < f.maxY();
}

}  // namespace

std::shared_ptr<ResultPopup> ResultPopup::create(MainQueue& queue, DefaultsStore& defaults,
                                                 Clipboard& clipboard, PopupPanelFactory& panels,
                                                 EventMonitors& monitors, ScreenFrames& screens) {
    return std::shared_ptr<ResultPopup>(
        new ResultPopup(queue, defaults, clipboard, panels, monitors, screens));
}

ResultPopup::ResultPopup(MainQueue& queue, DefaultsStore& defaults, Clipboard& clipboard,
                         PopupPanelFactory& panels, EventMonitors& monitors, ScreenFrames& screens)
    : queue_(queue),
      defaults_(defaults),
      clipboard_(clipboard),
      panels_(panels),
      monitors_(monitors),
      screens_(screens) {}

ResultPopup::~ResultPopup() { dismiss(); }

void ResultPopup::show(const std::string& text, const Rect& near) {
    dismiss();

    const Size content =
        popupContentSize(defaults_.text(keys::resultPopupSize), visibleFrame(near).size);
    std::weak_ptr<ResultPopup> weak = weak_from_this();
    PanelCallbacks callbacks{
        [weak] {
            if (auto self = weak.lock()) self->copyText();
        },
        [weak] {
            if (auto self = weak.lock()) self->windowDidResize();
        },
        [weak] {
            if (auto self = weak.lock()) self->windowDidChangeFrame();
        },
    };
    std::shared_ptr<PopupPanel> panel = panels_.createPanel(
        PanelContent{content, kResultPopupTitle, text, containsRTL(text)}, std::move(callbacks));
    if (!panel) return;

    const Point origin = popupOrigin(near, panel->frameSize(), visibleFrame(near));
    panel->moveTo(origin);
    panel->showAndActivate();

    panel_ = std::move(panel);
    panelText_ = text;
    near_ = near;
    installDismissMonitors();
}

Rect ResultPopup::visibleFrame(const Rect& near) {
    // The screen that shows most of the capture (the first on a tie): limiting the panel by
    // another screen, such as the primary one, would push it onto that screen, away from the
    // text it belongs to. Only a capture on no screen at all falls back to the main screen.
    const std::vector<Rect> all = screens_.visibleFrames();
    const Rect* best = nullptr;
    double bestArea = 0;
    for (const Rect& frame : all) {
        const Rect common = frame.intersection(near);
        const double area = std::max(0.0, common.width()) * std::max(0.0, common.height());
        if (area > bestArea) {
            best = &frame;
            bestArea = area;
        }
    }
    if (best) return *best;
    if (std::optional<Rect> main = screens_.mainVisibleFrame()) return *main;
    if (!all.empty()) return all.front();
    return kFallbackVisibleFrame;
}

void ResultPopup::installDismissMonitors() {
    removeDismissMonitors();  // never two pairs
    std::weak_ptr<ResultPopup> weak = weak_from_this();
    outsideClickMonitor_ =
        monitors_.addOutsideClickMonitor([weak](const std::optional<Point>& location) {
            auto self = weak.lock();
            if (!self || !self->panel_) return;
            if (!location || !frameHolds(self->panel_->frame(), *location)) self->dismiss();
        });
    escMonitor_ = monitors_.addEscapeMonitor([weak](WindowId window) {
        auto self = weak.lock();
        if (!self || !self->panel_ || window == kNoWindow) return false;
        if (self->panel_->windowId() != window) return false;
        self->dismiss();
        return true;
    });
}

void ResultPopup::removeDismissMonitors() {
    if (outsideClickMonitor_) {
        monitors_.removeMonitor(*outsideClickMonitor_);
        outsideClickMonitor_.reset();
    }
    if (escMonitor_) {
        monitors_.removeMonitor(*escMonitor_);
        escMonitor_.reset();
    }
}

void ResultPopup::dismiss() {
    removeDismissMonitors();
    // Moved out first: hiding may call back into the popup.
    std::shared_ptr<PopupPanel> panel = std::move(panel_);
    panel_.reset();
    panelText_.clear();
    if (panel) panel->hide();
}

void ResultPopup::copyText() {
    if (!panel_) return;
    clipboard_.setText(panelText_);
    panel_->setCopyButtonTitle(kCopiedTitle);
    // Each click resets the title on its own, also on a panel dismissed in the meantime.
    std::shared_ptr<PopupPanel> panel = panel_;
    queue_.after(kCopiedSeconds, [panel] { panel->setCopyButtonTitle(kCopyTitle); });
}

void ResultPopup::windowDidChangeFrame() {
    if (!panel_) return;
    panel_->moveTo(popupOrigin(near_, panel_->frameSize(), visibleFrame(near_)));
}

void ResultPopup::windowDidResize() {
    if (!panel_) return;
    defaults_.setText(keys::resultPopupSize, toString(panel_->contentSize()));
}

}  // namespace quillet
