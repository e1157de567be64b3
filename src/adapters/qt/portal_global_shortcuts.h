#pragma once
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "hotkey/hotkey_listener.h"
#include "hotkey/shortcut_status.h"
#include "platform/log.h"

namespace quillet {

// The global shortcut through the desktop portal's GlobalShortcuts interface, for Wayland
// sessions, where no program can grab a key itself. start() opens a portal session and binds
// one shortcut ("capture") with the configured combination as its preferred trigger; the
// desktop may let the user confirm or choose another trigger. Each activation of the shortcut
// runs the action. A new combination is bound again in the same session; stop() closes the
// session. Every call to the portal is asynchronous: nothing blocks the main thread. Outcomes
// the user must know of (a refused binding, no session) go to the shortcut status.
class PortalGlobalShortcuts final : public QObject, public HotkeyListener, protected QDBusContext {
    Q_OBJECT
  public:
    static constexpr const char* kShortcutId = "capture";

    // Whether the desktop portal on `bus` offers GlobalShortcuts: its version property is
    // readable and 1 or more. Waits for at most `waitMs` (the portal may be started for it).
    static bool available(const QDBusConnection& bus, int waitMs);

    PortalGlobalShortcuts(QDBusConnection bus, std::function<void()> action, Log& log,
                          ShortcutStatus* status = nullptr);
    ~PortalGlobalShortcuts() override;  // closes the session

    // The portal asks no permission of its own: nothing ever calls this back.
    void setOnPermissionDenied(std::function<void()>) override {}
    void configure(const std::string& hotkeyString) override;
    void start() override;
    // Closes the session once the current turn of the event loop is over, unless start() came
    // meanwhile: a stop, configure and start in a row binds the new trigger in the same session.
    void stop() override;

  private slots:
    void response(uint code, const QVariantMap& results);
    void activated(const QDBusMessage& signal);
    void sessionClosed(const QVariantMap& details);

  private:
    enum class Step { createSession, bind };
    void ask(Step step, const QString& method, QVariantList arguments, QVariantMap options);
    void answered(const QString& requestPath, Step step, uint code, const QVariantMap& results);
    void createSession();
    void bind();
    void closeSession();
    void report(const std::string& logLine, const std::string& note);

    QDBusConnection bus_;
    std::function<void()> action_;
    Log& log_;
    ShortcutStatus* status_;
    std::string hotkey_ = "cmd+shift+o";
    bool running_ = false;
    bool creating_ = false;
    QString session_;                  // the open session's object path, or empty
    std::string bound_;                // the trigger last asked for in the open session
    std::map<QString, Step> pending_;  // by request object path
    unsigned next_ = 0;
};

// Makes portal listeners on the session bus.
class PortalHotkeyListenerFactory final : public HotkeyListenerFactory {
  public:
    PortalHotkeyListenerFactory(Log& log, ShortcutStatus* status) : log_(log), status_(status) {}
    std::shared_ptr<HotkeyListener> makeListener(std::function<void()> action) override;

  private:
    Log& log_;
    ShortcutStatus* status_;
};

}  // namespace quillet
