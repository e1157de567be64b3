#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop_services.h"
#include "platform/main_queue.h"
#include "popup/popup_ports.h"
#include "popup/result_display.h"
#include "settings/defaults_store.h"

namespace quillet {

inline constexpr const char* kResultPopupTitle = "Quillet \u2014 Recognized Text";
inline constexpr const char* kCopyTitle = "Copy";
inline constexpr const char* kCopiedTitle = "Copied!";
inline constexpr double kCopiedSeconds = 1.0;

// The one floating window with the recognised text, reused by every capture. At most one
// panel and one pair of dismissal monitors exist at any time. It is dismissed by a mouse-down
// in another application outside its frame (or one whose place is unknown: it took the focus
// from this program) or by Escape in the panel itself; its close button only hides it, and the
// next outside click finishes the dismissal.
class ResultPopup final : public ResultDisplay, public std::enable_shared_from_this<ResultPopup> {
  public:
    // Monitor handlers and panel callbacks hold the popup weakly, so it lives in a shared_ptr.
    static std::shared_ptr<ResultPopup> create(MainQueue& queue, DefaultsStore& defaults,
                                               Clipboard& clipboard, PopupPanelFactory& panels,
                                               EventMonitors& monitors, ScreenFrames& screens);
    ~ResultPopup() override;
    ResultPopup(const ResultPopup&) = delete;
    ResultPopup& operator=(const ResultPopup&) = delete;

    // Replaces any popup shown with a new panel holding `text`, placed under `near` (the
    // capture rectangle in global coordinates).
    void show(const std::string& text, const Rect& near) override;
    // The Copy button: puts the text as recognised (not as edited) on the clipboard and
    // shows "Copied!" for one second.
    void copyText();
    // The panel was resized: remembers its content size for the next popup.
    void windowDidResize();
    // The panel's outer frame changed size while it is shown: places it again under the
    // same capture rectangle, now with its real outer size.
    void windowDidChangeFrame();
    void installDismissMonitors();
    void removeDismissMonitors();
    // Removes the monitors, hides the panel and forgets it.
    void dismiss();

    bool hasPanel() const { return panel_ != nullptr; }
    bool hasMonitors() const { return outsideClickMonitor_ || escMonitor_; }

  private:
    ResultPopup(MainQueue& queue, DefaultsStore& defaults, Clipboard& clipboard,
                PopupPanelFactory& panels, EventMonitors& monitors, ScreenFrames& screens);
    // The visible frame the panel must stay inside: that of the screen showing the capture.
    Rect visibleFrame(const Rect& near);

    MainQueue& queue_;
    DefaultsStore& defaults_;
    Clipboard& clipboard_;
    PopupPanelFactory& panels_;
    EventMonitors& monitors_;
    ScreenFrames& screens_;

    std::shared_ptr<PopupPanel> panel_;
    std::string panelText_;  // the text given to show(), kept with panel_
    Rect near_;              // the capture rectangle the panel was placed under
    std::optional<EventMonitors::Token> outsideClickMonitor_;
    std::optional<EventMonitors::Token> escMonitor_;
};

}  // namespace quillet
