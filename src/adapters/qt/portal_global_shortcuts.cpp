/*
 * Gets a global shortcut from the desktop portal and runs action_ when the portal signals it.
 * start() opens a session, and its answer leads to bind(). Both requests go through ask(), which
 * notes the step in pending_ under the request's path; a Response signal or a failed call then
 * ends in answered(), which moves the state on. Because answers come later, running_ may have
 * changed meanwhile and is checked again there.
 */
#include "adapters/qt/portal_global_shortcuts.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QTimer>

#include "adapters/qt/desktop_portal.h"
#include "hotkey/hotkey_format.h"
#include "hotkey/shortcut_trigger.h"

namespace quillet {
namespace {

using portal::handlePath;
using portal::kPath;
using portal::kRequest;
using portal::kService;

const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
constexpr int kCallWaitMs = 25000;

// One shortcut of a BindShortcuts call or answer: its id and its properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;

}  // namespace
}  // namespace quillet

// The macro has to stand at global scope, so the namespaces close before it and reopen after it.
Q_DECLARE_METATYPE(quillet::PortalShortcut)

namespace quillet {
namespace {

// Writes the D-Bus structure (sa{sv}) that BindShortcuts takes; the reading operator below must
// keep the same field order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

void registerTypes() {
    // The static's initializer runs once, however many listeners are made. Without the
    // registration the shortcut list could not be put into a message.
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcuts>();
        return true;
    }();
    (void)registered;
}

// An object path that came as a string or as an object path.
QString pathOf(const QVariant& value) {
    // The portal sends session_handle as a string in CreateSession's answer but as an object path
    // in Activated; both have to compare equal to session_.
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// The combination in the words a Linux desktop uses, for messages.
std::string combinationName(const std::string& hotkey) {
    // Named from the parsed keys rather than the stored text; keys that cannot be written give
    // keyNamesString an empty string.
    const KeyCombination parsed = parseHotkeyString(hotkey);
    const auto written = writeHotkeyString(parsed.modifiers, parsed.keyCode);
    return keyNamesString(written ? *written : "");
}

}  // namespace

bool PortalGlobalShortcuts::available(const QDBusConnection& bus, int waitMs) {
    QDBusConnectionInterface* names = bus.interface();
    if (!names) return false;
    // Only a portal that runs or can be started is asked: no error reply to wait for.
    if (!names->isServiceRegistered(kService) &&
        !names->activatableServiceNames().value().contains(kService))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kInterface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(call, QDBus::Block, waitMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    // Properties.Get wraps the value in a variant, hence the extra unwrapping. Anything that is no
    // number reads as 0 and so as unavailable.
    return reply.arguments().at(0).value<QDBusVariant>().variant().toUInt() >= 1;
}

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, std::function<void()> action,
                                             Log& log, ShortcutStatus* status)
    : bus_(std::move(bus)), action_(std::move(action)), log_(log), status_(status) {
    registerTypes();
    // Activated comes from the portal's fixed path, not the session's, so this one connection
    // serves every later session and activated() picks out the right one.
    bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                 SLOT(activated(QDBusMessage)));
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
    // Closes directly instead of through stop(), whose timer would die with this object.
    running_ = false;
    closeSession();
}

void PortalGlobalShortcuts::configure(const std::string& hotkeyString) {
    hotkey_ = hotkeyString;
    // Without a session the string is only stored; bind() reads it once the session opens.
    if (running_ && !session_.isEmpty()) bind();
}

void PortalGlobalShortcuts::start() {
    running_ = true;
    if (!session_.isEmpty()) {
        bind();  // nothing when the trigger is bound already
    } else if (!creating_) {
        createSession();
    }
}

void PortalGlobalShortcuts::stop() {
    running_ = false;
    if (status_) status_->clear();  // a shortcut that is off is not expected to work
    // Closing waits for the event loop, so a stop() followed at once by start() keeps the session
    // and its binding.
    QTimer::singleShot(0, this, [this] {
        if (!running_) closeSession();
    });
}

void PortalGlobalShortcuts::createSession() {
    creating_ = true;
    // The counter keeps tokens distinct. From 0, the session gets quillet_shortcuts1 and ask()
    // then uses quillet2 for the request.
    const QString token = QStringLiteral("quillet_shortcuts%1").arg(++next_);
    ask(Step::createSession, QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), token}});
}

void PortalGlobalShortcuts::bind() {
    const std::string trigger = shortcutTrigger(hotkey_);
    if (trigger == bound_) return;
    // Set before the answer, so that a repeated start() or configure() with the same trigger does
    // not ask twice; a refusal clears it.
    bound_ = trigger;
    const PortalShortcuts shortcuts{
        {QString::fromLatin1(kShortcutId),
         {{QStringLiteral("description"), tr("Capture text from the screen")},
          {QStringLiteral("preferred_trigger"), QString::fromStdString(trigger)}}}};
    ask(Step::bind, QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString()},
        {});
}

void PortalGlobalShortcuts::closeSession() {
    if (session_.isEmpty()) return;
    // Disconnected first, so that closing the session here is not reported as the desktop ending
    // it.
    bus_.disconnect(kService, session_, kSession, QStringLiteral("Closed"), this,
                    SLOT(sessionClosed(QVariantMap)));
    bus_.asyncCall(
        QDBusMessage::createMethodCall(kService, session_, kSession, QStringLiteral("Close")));
    log_.write("Quillet: closed the desktop's shortcut session");
    // Cleared without waiting for Close's reply, so the next start() opens a new session.
    session_.clear();
    bound_.clear();
}

void PortalGlobalShortcuts::ask(Step step, const QString& method, QVariantList arguments,
                                QVariantMap options) {
    const QString token = QStringLiteral("quillet%1").arg(++next_);
    const QString path = handlePath(bus_, QStringLiteral("request"), token);
    // Subscribed before the call, so that even an immediate answer is heard.
    bus_.connect(kService, path, kRequest, QStringLiteral("Response"), this,
                 SLOT(response(uint, QVariantMap)));
    pending_[path] = step;
    options[QStringLiteral("handle_token")] = token;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    arguments << options;
    call.setArguments(arguments);
    // The timeout covers only the method's own reply. The Response signal, which may wait for the
    // user's decision, has no limit here.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallWaitMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path, step, method](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                // A successful reply means only that the request was taken; the outcome follows in
                // Response.
                if (!w->isError()) return;
                log_.write("Quillet: the desktop portal's " + method.toStdString() +
                           " failed: " + w->error().message().toStdString());
                // Any code but 0 means failure, so 2 sends the failed call down the same branch as
                // a refusal.
                answered(path, step, 2, {});
            });
}

void PortalGlobalShortcuts::response(uint code, const QVariantMap& results) {
    // Response carries no token; the path it comes from tells which request it answers.
    const QString path = message().path();
    const auto it = pending_.find(path);
    if (it == pending_.end()) return;
    answered(path, it->second, code, results);
}

void PortalGlobalShortcuts::answered(const QString& path, Step step, uint code,
                                     const QVariantMap& results) {
    // Erasing the entry makes the first of the two possible outcomes, signal or call error, the
    // only one that counts.
    if (pending_.erase(path) == 0) return;  // answered already
    bus_.disconnect(kService, path, kRequest, QStringLiteral("Response"), this,
                    SLOT(response(uint, QVariantMap)));
    if (step == Step::createSession) {
        // Reset on failure too, or no later start() could try again.
        creating_ = false;
        const QString session = pathOf(results.value(QStringLiteral("session_handle")));
        if (code != 0 || session.isEmpty()) {
            // After a stop() nobody expects the shortcut, so the failure goes unreported.
            if (running_)
                report("Quillet: the desktop portal opened no shortcut session",
                       "The desktop's shortcut service did not start; the shortcut cannot work.");
            return;
        }
        session_ = session;
        bus_.connect(kService, session_, kSession, QStringLiteral("Closed"), this,
                     SLOT(sessionClosed(QVariantMap)));
        if (running_) {
            bind();
        } else {
            closeSession();  // turned off while the session was being opened
        }
        return;
    }
    const std::string name = combinationName(hotkey_);
    if (code != 0) {
        bound_.clear();  // a later start() may ask again
        if (running_)
            report("Quillet: the desktop did not accept the shortcut " + name,
                   "The desktop did not accept " + name +
                       " as Quillet's shortcut; choose another one, or allow it in the "
                       "desktop's keyboard settings.");
        return;
    }
    // The desktop may assign other keys than the preferred ones; this is its own wording, left out
    // of the log when empty.
    QString trigger;
    for (const PortalShortcut& s :
         qdbus_cast<PortalShortcuts>(results.value(QStringLiteral("shortcuts"))))
        if (s.id == QLatin1String(kShortcutId))
            trigger = s.properties.value(QStringLiteral("trigger_description")).toString();
    log_.write("Quillet: the desktop bound the shortcut " + name +
               (trigger.isEmpty() ? std::string() : " as " + trigger.toStdString()));
    // Takes back a problem reported for an earlier attempt.
    if (status_ && running_) status_->clear();
}

void PortalGlobalShortcuts::activated(const QDBusMessage& signal) {
    // (session_handle o, shortcut_id s, timestamp t, options a{sv})
    const QList<QVariant> arguments = signal.arguments();
    // The size check comes before at(0) and at(1) are read. Signals for another session or
    // shortcut id, or after stop(), are ignored.
    if (!running_ || session_.isEmpty() || arguments.size() < 2 ||
        pathOf(arguments.at(0)) != session_ ||
        arguments.at(1).toString() != QLatin1String(kShortcutId))
        return;
    if (action_) action_();
}

void PortalGlobalShortcuts::sessionClosed(const QVariantMap&) {
    // A late signal from an earlier session must not wipe the current one.
    if (message().path() != session_) return;
    session_.clear();
    bound_.clear();
    // There is no automatic retry: with session_ empty, the next start() creates a new session.
    if (running_)
        report("Quillet: the desktop closed the shortcut session",
               "The desktop ended Quillet's shortcut; turn the hotkey off and on to ask again.");
}

void PortalGlobalShortcuts::report(const std::string& logLine, const std::string& note) {
    log_.write(logLine);
    // The log gets the line even when there is no status object to show the note.
    if (status_) status_->setProblem(note);
}

std::shared_ptr<HotkeyListener> PortalHotkeyListenerFactory::makeListener(
    std::function<void()> action) {
    return std::make_shared<PortalGlobalShortcuts>(QDBusConnection::sessionBus(), std::move(action),
                                                   log_, status_);
}

}  // namespace quillet
