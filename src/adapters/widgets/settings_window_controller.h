#pragma once
// The one settings window. A window that was closed or hidden is never shown again: the
// next show() builds a fresh window and form. The window's whole frame, title bar included,
// is stored in global coordinates under "settingsWindowFrame" whenever the user moves or
// resizes the window that is currently shown; a new window opens at the stored frame, or
// centred while nothing is stored, in either case at least as large as its form needs to show
// without scrollbars (where the screen has the room).
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

#include "adapters/qt/window_frame_events.h"
#include "adapters/widgets/settings_view.h"
#include "settings/settings_window_opener.h"

namespace quillet {

class Settings;
class ShortcutStatus;

class SettingsWindowController final : public QObject, public SettingsWindowOpener {
    Q_OBJECT
  public:
    // `frameEvents` tells of decorations a window manager announces after the window is
    // shown; without it (a session whose decorations are known at once) none are awaited.
    SettingsWindowController(Settings& settings, SettingsView::RecorderFactory makeRecorder,
                             WindowFrameEvents* frameEvents = nullptr, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // Where the settings form reads whether the shortcut could be registered.
    void setShortcutStatus(ShortcutStatus* status) { shortcutStatus_ = status; }
    // Whether the form shows what to bind in the desktop's settings instead of the status
    // (see SettingsView); at first, whether Qt runs as a Wayland client.
    void setDesktopBindingHint(bool shown) { desktopBindingHint_ = shown; }

    void show(Updater* updater) override;
    void orderOutIfExists() override;

    // The current window (shown or not), or null before the first show().
    QWidget* window() const { return window_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* buildWindow(Updater* updater);
    // The stored frame in Qt coordinates, when one is stored and lies on a screen.
    std::optional<QRect> storedFrame() const;
    // The window system's decorations of `w`, or those of the last window while they are
    // not known yet.
    QMargins effectiveMargins(const QWidget* w) const;
    QRect frameOf(const QWidget* w) const;
    // `client` (a size of the window's client area) grown where the form would need a
    // scrollbar in it.
    static QSize fittingContent(const QWidget* w, QSize client);
    // The frame `w` should have: `frame`, or centred on the screen with the pointer; either
    // grown where the form needs more room and then cut to the screen's free area.
    QRect wantedFrame(QWidget* w, const std::optional<QRect>& frame) const;
    // Moves and sizes `w` so that its frame becomes `wanted`.
    void place(QWidget* w, const QRect& wanted);
    // The new window is on screen: its decorations are known now or soon.
    void exposed();
    // When the decorations turn out to differ from those the window was placed with, and
    // the user has not moved the window yet, places it once more so that its whole frame is
    // where it should be.
    void correctPlacement();
    // Places the window at `wanted` and ignores the window system's answers meanwhile.
    void settle(const QRect& wanted, int attemptsLeft);
    void storeFrameIfChanged();

    Settings& settings_;
    SettingsView::RecorderFactory makeRecorder_;
    ShortcutStatus* shortcutStatus_ = nullptr;
    bool desktopBindingHint_;
    WindowFrameEvents* frameEvents_;
    QPointer<QWidget> window_;
    // The frame the current window had when it was last stored or placed, in Qt coordinates;
    // window-system echoes of that same frame are not moves.
    QRect lastFrame_;
    // The window manager's decoration sizes as last seen (none before the first window).
    QMargins knownMargins_;
    // How the current window was placed, until the user moves or resizes it.
    struct Placement {
        std::optional<QRect> frame;  // the stored frame; none: centred
        QMargins margins;            // the decorations it was last placed with
        QRect client;                // where that put its client area
        bool exposed = false;
        bool checkedOnce = false;
    };
    std::optional<Placement> placement_;
    // While the window system carries out a correction of the placement.
    bool settling_ = false;
};

}  // namespace quillet
