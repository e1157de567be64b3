// The composition root: builds every adapter, hands them to the application shell and runs the
// event loop. Objects are declared in dependency order, so each is destroyed before what it uses.
#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>

#include <cstdio>

#include "adapters/canberra/canberra_sound.h"
#include "adapters/posix/syslog_log.h"
#include "adapters/qt/dbus_single_instance.h"
#include "adapters/qt/focus_loss_clicks.h"
#include "adapters/qt/frozen_display_grab.h"
#include "adapters/qt/frozen_screens.h"
#include "adapters/qt/kwin_screen_pictures.h"
#include "adapters/qt/portal_global_shortcuts.h"
#include "adapters/qt/portal_screen_pictures.h"
#include "adapters/qt/qt_clipboard.h"
#include "adapters/qt/qt_defaults_store.h"
#include "adapters/qt/qt_desktop.h"
#include "adapters/qt/qt_main_queue.h"
#include "adapters/qt/qt_screen_frames.h"
#include "adapters/qt/qt_screen_list.h"
#include "adapters/qt/qt_sway_placement.h"
#include "adapters/qt/quillet_resources.h"
#include "adapters/qt/screen_pictures.h"
#include "adapters/qt/xdg_autostart.h"
#include "adapters/tesseract/tesseract_engine.h"
#include "adapters/wayland/wlr_screencopy_pictures.h"
#include "adapters/widgets/appcast_updater.h"
#include "adapters/widgets/hotkey_recorder_binding.h"
#include "adapters/widgets/qt_event_monitors.h"
#include "adapters/widgets/qt_popup_panel.h"
#include "adapters/widgets/qt_region_selection_factory.h"
#include "adapters/widgets/qt_status_bar.h"
#include "adapters/widgets/settings_window_controller.h"
#include "adapters/x11/accessibility_trust_x11.h"
#include "adapters/x11/frame_extents_x11.h"
#include "adapters/x11/keyboard_grab_x11.h"
#include "adapters/x11/outside_click_watcher_x11.h"
#include "adapters/x11/tray_look_x11.h"
#include "adapters/x11/window_state_x11.h"
#include "app/app_delegate.h"
#include "capture/heap_settings.h"
#include "capture/ocr_service.h"
#include "capture/openmp_thread_limit.h"
#include "capture/screen_capture.h"
#include "capture/worker_thread_queue.h"
#include "hotkey/global_hotkey.h"
#include "popup/result_popup.h"
#include "settings/settings.h"

using namespace quillet;

namespace {

// What kind of display session the program runs in, from Qt's platform and the environment.
// Qt takes the Wayland platform whenever WAYLAND_DISPLAY is set; on the X11 platform a Wayland
// session means Xwayland, whose root window shows none of the Wayland clients.
enum class DisplaySession { x11, wayland, xwayland };

DisplaySession displaySession() {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return DisplaySession::wayland;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
        return DisplaySession::xwayland;
    return DisplaySession::x11;
}

// The backend for the screens' pictures and the permission it needs, chosen once by what the
// session offers: the X11 grab on a real X11 display; wlroots' screencopy where the compositor
// advertises it and KWin's ScreenShot2 where KWin runs (neither asks the user); elsewhere,
// Xwayland included, the desktop portal.
struct ScreenReading {
    std::unique_ptr<ScreenPictures> pictures;
    std::unique_ptr<ScreenCapturePermission> permission;
};

ScreenReading screenReadingFor(DisplaySession session, DesktopPortal& portal, Log& log) {
    if (session == DisplaySession::x11)
        return {std::make_unique<X11ScreenPictures>(),
                std::make_unique<X11ScreenCapturePermission>()};
    if (auto wlr = WlrScreencopyPictures::connect(log))
        return {std::move(wlr), std::make_unique<X11ScreenCapturePermission>()};
    if (auto kwin = KWinScreenPictures::connect(log))
        return {std::move(kwin), std::make_unique<X11ScreenCapturePermission>()};
    return {std::make_unique<PortalScreenPictures>(portal, log),
            std::make_unique<PortalScreenCapturePermission>(portal, log)};
}

// How long start-up waits for the desktop portal to say whether it offers global shortcuts
// (it may be started for the question).
constexpr int kPortalProbeMs = 5000;

}  // namespace

int main(int argc, char** argv) {
    // Tesseract's OpenMP sections, where it has them, must be single-threaded from process
    // start; this re-executes the program once with the limit set when it is missing.
    if (TesseractEngine::runsOpenMPThreads()) ensureSingleOpenMPThread(argc, argv);
    useRecognitionHeapSettings();

    // Options are read before Qt starts, so that --help and mistakes need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = CommandLine::parse(arguments);
    if (commandLine.help || !commandLine.error.isEmpty()) {
        if (!commandLine.error.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(commandLine.error));
        std::fputs(qPrintable(CommandLine::usage()), commandLine.help ? stdout : stderr);
        return commandLine.help ? 0 : 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("quillet");
    // No display name: Qt would append it to every window title on X11 ("Quillet Settings —
    // Quillet"); each window's title names the program already.
    QApplication::setApplicationVersion(QUILLET_VERSION);
    QGuiApplication::setDesktopFileName(QUILLET_APP_ID);
    // A tray program: closing its last window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    SyslogLog log;
    DBusSingleInstance instance(log);
    switch (instance.claim(commandLine.request)) {
        case DBusSingleInstance::Role::forwarded:
            return 0;
        case DBusSingleInstance::Role::refused:
            return 1;
        case DBusSingleInstance::Role::primary:
        case DBusSingleInstance::Role::standalone:
            break;
    }

    QtMainQueue mainQueue;
    QtDefaultsStore defaults(log);
    XdgAutostart autostart(log);
    Settings settings(defaults, autostart);

    const DataDirectory& resources = quilletResources();
    if (auto icon = resources.pathForResource("AppIcon", "svg")) {
        QApplication::setWindowIcon(QIcon(QString::fromStdString(*icon)));
    }
    // The tray icon's colour: what the XEmbed tray asks for, else one that stands out from the
    // panel's pixels behind the icon (StatusNotifierItem hosts colour the named icon).
    QtStatusBar* bar = nullptr;
    X11TrayLook trayLook([&bar] {
        if (bar) bar->refreshIcon();
    });
    QtStatusBar statusBar(resources, log, [&trayLook] { return trayLook.foreground(); });
    statusBar.setOnIconWindow([&trayLook](QWindow* window) { trayLook.watch(window); });
    bar = &statusBar;
    CanberraSound sound([] { QApplication::beep(); });
    const DisplaySession session = displaySession();
    QtClipboard clipboard(session == DisplaySession::wayland
                              ? QtClipboard::Confirmation::compositorEcho
                              : QtClipboard::Confirmation::immediate);
    DesktopPortal portal(log);
    const ScreenReading screenReading = screenReadingFor(session, portal, log);
    ScreenCapturePermission& screenPermission = *screenReading.permission;
    QtApplication application;

    X11AccessibilityTrust accessibility;
    X11KeyboardGrabSource keyboardGrabs(log);
    ShortcutStatus shortcutStatus;
    // X11 grabs the key itself. A Wayland session lets no program do that (under Xwayland a
    // grab hears only keys meant for X clients): there the desktop portal's GlobalShortcuts
    // binds it where the portal offers them, and otherwise, on the Wayland platform, the
    // settings say what to bind to `quillet --capture` in the desktop's keyboard settings.
    GlobalHotkeyFactory grabbedHotkeys(accessibility, keyboardGrabs, mainQueue, log,
                                       &shortcutStatus);
    PortalHotkeyListenerFactory portalHotkeys(log, &shortcutStatus);
    const bool portalShortcuts =
        session != DisplaySession::x11 &&
        PortalGlobalShortcuts::available(QDBusConnection::sessionBus(), kPortalProbeMs);
    HotkeyListenerFactory& hotkeys =
        portalShortcuts ? static_cast<HotkeyListenerFactory&>(portalHotkeys) : grabbedHotkeys;

    auto frozenScreens = std::make_shared<FrozenScreens>();
    QtRegionSelectionFactory selections(
        mainQueue, frozenScreens, *screenReading.pictures,
        session == DisplaySession::wayland ? OverlayWindows::wayland : OverlayWindows::x11);
    FrozenDisplayGrab displayGrab(frozenScreens);
    QtScreenList screenList;
    ScreenCapture screenCapture(screenList, displayGrab);

    WorkerThreadQueue recognitionWorker;
    TesseractEngine engine;
    OCRService recognizer(engine, recognitionWorker, mainQueue);

    // A Wayland client sees no clicks in other clients, only that it lost the keyboard focus
    // to one; an X client watches the display's clicks themselves.
    const std::unique_ptr<OutsideClickSource> outsideClicks =
        session == DisplaySession::wayland
            ? std::unique_ptr<OutsideClickSource>(std::make_unique<FocusLossClicks>())
            : std::make_unique<OutsideClickWatcherX11>(log);
    QtEventMonitors eventMonitors(*outsideClicks);
    // Where the compositor takes no window position from a client, sway takes it over its IPC.
    const std::unique_ptr<SwayWindowPlacement> swayPlacement =
        session == DisplaySession::wayland ? SwayWindowPlacement::fromEnvironment() : nullptr;
    FrameExtentsX11 frameExtents;  // hears nothing outside X11
    QtPopupPanelFactory popupPanels(keepOutOfTaskbarAndPager, swayPlacement.get(), &frameExtents);
    QtScreenFrames screenFrames;
    std::shared_ptr<ResultPopup> resultPopup = ResultPopup::create(
        mainQueue, defaults, clipboard, popupPanels, eventMonitors, screenFrames);

    SettingsWindowController settingsWindow(
        settings, [&settings](QWidget* parent) { return makeHotkeyRecorder(settings, parent); },
        &frameExtents);
    settingsWindow.setShortcutStatus(&shortcutStatus);
    settingsWindow.setDesktopBindingHint(session == DisplaySession::wayland && !portalShortcuts);
    AppcastUpdater updater(mainQueue, log, [&statusBar](const QString& title, const QString& text) {
        if (QSystemTrayIcon* tray = statusBar.trayIcon()) tray->showMessage(title, text);
    });

    std::shared_ptr<AppDelegate> delegate = AppDelegate::make(AppServices{
        mainQueue, log, settings, statusBar, clipboard, sound, screenPermission, accessibility,
        hotkeys, selections, screenCapture, recognizer, *resultPopup, settingsWindow, updater,
        application, loadableImagePath(resources, "menubar_icon", "png"),
        session == DisplaySession::wayland ? nullptr : &keyboardGrabs});

    std::weak_ptr<AppDelegate> weak = delegate;
    instance.onCapture = [weak] {
        if (auto d = weak.lock()) d->startCapture();
    };
    instance.onSettings = [weak] {
        if (auto d = weak.lock()) d->openSettings();
    };

    mainQueue.post([&, weak] {
        auto d = weak.lock();
        if (!d) return;
        d->applicationDidFinishLaunching();
        engine.warmUp();
        if (commandLine.request == LaunchRequest::capture) d->startCapture();
        if (commandLine.request == LaunchRequest::settings) d->openSettings();
    });
    return QApplication::exec();
}
