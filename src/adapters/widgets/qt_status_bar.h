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
// data directory (symbols/<name>.svg); both are painted in the panel's text colour (the X11
// tray's _NET_SYSTEM_TRAY_COLORS when it sets them, else the palette's window text colour) at
// 18 x 18 points (and twice that for high-density panels).
class QtStatusBar final : public QObject, public StatusBar {
    Q_OBJECT
  public:
    // The colour the tray asks its icons to use, when it says (the X11 system tray does).
    using TrayForeground = std::function<std::optional<QColor>()>;
    QtStatusBar(const DataDirectory& resources, Log& log, TrayForeground trayForeground = {},
                QObject* parent = nullptr);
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

    friend class QtStatusButton;
};

}  // namespace quillet
