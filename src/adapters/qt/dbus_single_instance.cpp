/*
 * Parses the command line and settles over the session bus whether this process is the one
 * instance. claim() publishes the object, asks for the name and, when it is taken, sends the
 * request as a method call to the holder. In the holder such calls arrive at Capture, ShowSettings
 * or the FreedesktopApplication adaptor, and callerIsThisUser() compares user ids before onCapture
 * or onSettings runs.
 */
#include "adapters/qt/dbus_single_instance.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace quillet {

namespace {
const QString kService = QStringLiteral(QUILLET_APP_ID);
// An id such as a.b.C gives the path /a/b/C, which is where launchers look for
// org.freedesktop.Application.
const QString kPath = QStringLiteral("/") + QString(QUILLET_APP_ID).replace('.', '/');
const QString kInterface = QStringLiteral("io.github.quillet.Quillet");

const QString kOtherUser = QStringLiteral("Quillet takes requests from its own user only");

// Whether a call comes from a process of this user.
bool fromThisUser(const QDBusConnection& connection, const QDBusMessage& message) {
    // The bus itself supplies the sender's user id, so the message's contents have no say in it; a
    // failed lookup counts as another user.
    const auto uid = connection.interface()->serviceUid(message.service());
    return uid.isValid() && uid.value() == ::getuid();
}
}  // namespace

// Starts at 1 to skip the program's name. Parsing runs to the end, so the last request wins
// (`--capture --settings` gives settings) and `error` names the last unknown option.
CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine cl;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == "--capture") {
            cl.request = LaunchRequest::capture;
        } else if (a == "--settings") {
            cl.request = LaunchRequest::settings;
        } else if (a == "--help" || a == "-h") {
            cl.help = true;
        } else {
            cl.error = "quillet: unknown option " + a;
        }
    }
    return cl;
}

QString CommandLine::usage() {
    return "Usage: quillet [--capture | --settings]\n"
           "  (no option)  start Quillet in the system tray\n"
           "  --capture    start a text capture in the running Quillet (starting it if needed)\n"
           "  --settings   open the settings window of the running Quillet\n";
}

DBusSingleInstance::DBusSingleInstance(Log& log, QObject* parent) : QObject(parent), log_(log) {}

DBusSingleInstance::Role DBusSingleInstance::claim(LaunchRequest request) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        log_.write("Quillet: no session bus; running without the single-instance guard");
        return Role::standalone;
    }
    auto* iface = bus.interface();
    // The object is on the bus before the name: when the bus started this process for a call,
    // it delivers that call as soon as the name is taken.
    if (!application_) application_ = new FreedesktopApplication(this);
    // ExportScriptableSlots publishes Capture and ShowSettings, ExportAdaptors the child adaptor
    // made above, both at the same path.
    bus.registerObject(kPath, this,
                       QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAdaptors);
    // DontQueueService makes a taken name fail at once instead of leaving this process in line for
    // it; DontAllowReplacement keeps a later instance from taking it over.
    const auto reply = iface->registerService(kService, QDBusConnectionInterface::DontQueueService,
                                              QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        return Role::primary;
    }
    bus.unregisterObject(kPath);
    // Someone holds the name. Only hand the request to an instance of this same user.
    const auto owner = iface->serviceOwner(kService);
    const auto uid = owner.isValid() ? iface->serviceUid(owner.value()) : QDBusReply<uint>();
    if (!uid.isValid() || uid.value() != ::getuid()) {
        log_.write("Quillet: the session bus name is held by another user's process");
        // A plain start has nothing to deliver and so still counts as forwarded; a request that
        // cannot be handed over must not.
        return request == LaunchRequest::none ? Role::forwarded : Role::refused;
    }
    if (request != LaunchRequest::none) {
        const QString method = request == LaunchRequest::capture ? "Capture" : "ShowSettings";
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        // Waits up to 5 s. A timeout also comes back as an ErrorMessage, so a silent instance
        // counts as refused.
        const QDBusMessage answer = bus.call(call, QDBus::Block, 5000);
        if (answer.type() == QDBusMessage::ErrorMessage) {
            log_.write(
                ("Quillet: the running instance did not take the request: " + answer.errorMessage())
                    .toStdString());
            return Role::refused;
        }
    }
    return Role::forwarded;
}

bool DBusSingleInstance::callerIsThisUser() {
    // A call made inside the process has no D-Bus context and passes. For a refused one the error
    // reply is sent here, so the calling slot just returns.
    if (!calledFromDBus() || fromThisUser(connection(), message())) return true;
    sendErrorReply(QDBusError::AccessDenied, kOtherUser);
    return false;
}

void DBusSingleInstance::Capture() {
    if (callerIsThisUser() && onCapture) onCapture();
}

void DBusSingleInstance::ShowSettings() {
    if (callerIsThisUser() && onSettings) onSettings();
}

// Being the instance's child is what lets ExportAdaptors find the adaptor, and it ties its
// lifetime to the instance.
FreedesktopApplication::FreedesktopApplication(DBusSingleInstance* instance)
    : QDBusAbstractAdaptor(instance), instance_(instance) {}

// Qt gives the D-Bus context of an adaptor's call to the object the adaptor belongs to.
void FreedesktopApplication::Activate(const QVariantMap&) { instance_->callerIsThisUser(); }

void FreedesktopApplication::Open(const QStringList&, const QVariantMap&) {
    instance_->callerIsThisUser();
}

void FreedesktopApplication::ActivateAction(const QString& name, const QVariantList&,
                                            const QVariantMap&) {
    instance_->activateAction(name);
}

void DBusSingleInstance::activateAction(const QString& name) {
    // The name is checked before the caller, so an unknown action is answered with InvalidArgs
    // whoever asks.
    if (name != "capture" && name != "settings") {
        if (calledFromDBus()) {
            sendErrorReply(QDBusError::InvalidArgs, "Quillet has no action named " + name);
        }
        return;
    }
    if (!callerIsThisUser()) return;
    if (name == "capture" && onCapture) onCapture();
    if (name == "settings" && onSettings) onSettings();
}

}  // namespace quillet
