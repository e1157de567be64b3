#pragma once
// The one settings window. A window that was closed or hidden is never shown again: the
// next show() builds a fresh window and form. The window's whole frame, title bar included,
// is stored in global coordinates under "settingsWindowFrame" whenever the user moves or
// resizes the window that is currently shown; a new window opens at the stored frame, or
// centred while nothing is stored.
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

#include "settings/settings_view.h"
#include "settings/settings_window_opener.h"

namespace quillet {

class Settings;

class SettingsWindowController final : public QObject, public SettingsWindowOpener {
    Q_OBJECT
  public:
    SettingsWindowController(Settings& settings, SettingsView::RecorderFactory makeRecorder,
                             QObject* parent = nullptr);
    ~SettingsWindowController() override;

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
    // The frame `w` should have: `frame`, or centred on the screen with the pointer.
    QRect wantedFrame(QWidget* w, const std::optional<QRect>& frame) const;
    // Moves and sizes `w` so that its frame becomes `wanted`.
    void place(QWidget* w, const QRect& wanted);
    // Once the new window is on screen (first exposed), its decorations are known: when
    // the window system put the frame elsewhere than wanted, it is placed once more.
    void finishPlacement();
    void storeFrameIfChanged();

    Settings& settings_;
    SettingsView::RecorderFactory makeRecorder_;
    QPointer<QWidget> window_;
    // The frame the current window had when it was last stored or placed, in Qt coordinates;
    // window-system echoes of that same frame are not moves.
    QRect lastFrame_;
    // The window manager's decoration sizes as last seen (none before the first window).
    QMargins knownMargins_;
    // Set while the current window is being placed: its stored frame, or none for centred.
    // Moves and resizes during placement are the window system's, not the user's.
    std::optional<std::optional<QRect>> placing_;
    // While the window system carries out a correction of the placement.
    bool settling_ = false;
};

}  // namespace quillet
