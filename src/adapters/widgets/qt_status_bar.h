#pragma once
#include <QColor>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/resource_lookup.h"
#include "app/status_item.h"
#include "platform/log.h"

class QAction;
class QSystemTrayIcon;
class QWidget;
class QWindow;

namespace quillet {

class QtStatusButton;

// The tray icon on QSystemTrayIcon (the XEmbed system tray, or a StatusNotifierItem host when
// the desktop has one).
//
// Clicks: Qt reports the XEmbed tray's clicks on the press. Each press is held until its button
// is released and only then reported, so the release is never delivered to a window the click
// opens (the capture overlay). Left and double clicks report leftUp, right clicks rightUp;
// middle clicks are not reported.
//
// Images: the resting image is a monochrome template PNG and the symbols are SVG files of the
// data directory (symbols/<name>.svg). Each icon carries two forms:
// - the name of the installed symbolic icon (hicolor, "<app id>-tray-symbolic" for the
//   resting image, "<app id>-<symbol>-symbolic" for a symbol), which StatusNotifierItem hosts
//   (KDE, GNOME's AppIndicator extension, Xfce, waybar) look up and paint in their own
//   foreground colour;
// - pixmaps for the XEmbed tray and for hosts without the icon theme: the image painted in a
//   colour that contrasts with the panel (the tray's foreground, when it gives one, else the
//   palette's window text colour) at 18 x 18 points (and twice that for high-density panels).
//
// "No tray" is reported only when no tray has appeared a few seconds after the icon was made:
// a panel that starts with the session takes the tray a moment later.
class QtStatusBar final : public QObject, public StatusBar {
    Q_OBJECT
  public:
    // The colour the icon should have on the tray's panel, when the tray's side knows it.
    using TrayForeground = std::function<std::optional<QColor>()>;
    QtStatusBar(const DataDirectory& resources, Log& log, TrayForeground trayForeground = {},
                QObject* parent = nullptr);

    // Called with the XEmbed tray icon's window whenever Qt shows it (embedded in a tray).
    void setOnIconWindow(std::function<void(QWindow*)> callback) {
        onIconWindow_ = std::move(callback);
    }
    // Paints the icon again, after the tray's foreground has changed.
    void refreshIcon();
    // How long a tray may take to appear before "no tray" is written, and how to ask.
    void setTrayWait(int milliseconds, std::function<bool()> trayAvailable) {
        trayWaitMs_ = milliseconds;
        trayAvailable_ = std::move(trayAvailable);
    }
    // The themed icon name of an image.
    static QString symbolicName(const StatusImage& image);
    ~QtStatusBar() override;

    StatusButton* createItem(std::function<void(ClickKind)> onClick) override;
    void popUpContextMenu(std::vector<MenuEntry> entries) override;
    void installMainMenu(std::vector<MenuEntry> entries) override;

    // The icon and the menu that is open, if any (for tests and diagnostics).
    QSystemTrayIcon* trayIcon() const { return tray_; }
    QMenu* openMenu() const { return menu_; }
    // The icon painted for an image, as the tray shows it.
    QIcon iconFor(const StatusImage& image) const;
    // The colour template images are painted in.
    QColor templateColor() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void onActivated(int reason);
    void finishClick();
    void addMainMenuTo(QWidget* window);
    static bool takesMainMenu(const QWidget* widget);

    const DataDirectory& resources_;
    Log& log_;
    TrayForeground trayForeground_;
    QSystemTrayIcon* tray_ = nullptr;
    std::unique_ptr<QtStatusButton> button_;
    std::function<void(ClickKind)> onClick_;
    // The click waiting for its release event.
    Qt::MouseButton heldButton_ = Qt::NoButton;
    ClickKind heldKind_ = ClickKind::other;
    QPointer<QMenu> menu_;
    std::vector<QAction*> mainMenu_;
    std::function<void(QWindow*)> onIconWindow_;
    int trayWaitMs_ = 5000;
    std::function<bool()> trayAvailable_;

    friend class QtStatusButton;
};

}  // namespace quillet
