#pragma once
// What an XEmbed tray icon has behind it, so that a monochrome icon can be painted in a colour
// that stands out. A tray that publishes _NET_SYSTEM_TRAY_COLORS says which foreground it
// wants; most (tint2, trayer, stalonetray) do not, and then the colour is chosen from the
// panel's real pixels around the icon window.
//
// The pixels are read when the tray embeds the icon and again whenever the panel may look
// different: the icon is reparented (a new tray, or the panel rebuilt for a new theme), moved
// or resized in the tray, the tray's colours change, or the desktop background changes
// (pseudo-transparent panels show it). Each of those events starts a short settling delay,
// so that the panel has drawn itself before it is read.
#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

class QWindow;

namespace quillet {

class X11TrayLook final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
  public:
    // `changed` runs when the foreground to use has changed.
    explicit X11TrayLook(std::function<void()> changed, QObject* parent = nullptr);
    ~X11TrayLook() override;

    // The icon's own native window (Qt's XEmbed tray icon window). Reads the panel soon.
    void watch(QWindow* iconWindow);

    // The tray's own foreground when it publishes one; else the colour chosen from the
    // panel's pixels; nothing before anything could be read or outside X11.
    std::optional<QColor> foreground() const;
    // The panel colour last read around the icon, when one was.
    std::optional<QColor> background() const { return background_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    void scheduleRead();
    void read();

    std::function<void()> changed_;
    unsigned long icon_ = 0;  // the xcb window, 0 while there is none
    unsigned long trayManager_ = 0;
    std::optional<QColor> background_;
    std::optional<QColor> published_;
    QTimer settle_;
};

}  // namespace quillet
