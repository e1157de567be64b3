// A desktop portal with only the GlobalShortcuts interface (version 1), for end-to-end tests on
// the test's session bus, answering as xdg-desktop-portal does: each call returns a Request
// object whose Response signal follows. With "--backend NAME" it is instead a portal backend
// under that bus name (the org.freedesktop.impl.portal interfaces, whose calls answer at once),
// for the real xdg-desktop-portal to stand in front of. Prints "serving" once it owns its
// name, then "session PATH" for each session it opens, "bind PATH ID TRIGGER" for each
// shortcut asked for, "closed PATH" when a session is closed. Commands on stdin, one a line:
// "refuse" and "cancel" answer later BindShortcuts calls with "other" and "cancelled",
// "accept" binds again; "activate" presses and releases each shortcut of the newest session
// (Activated, then Deactivated); "end" closes the newest session from the portal's side.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>

struct Shortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(Shortcut)
using Shortcuts = QList<Shortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& s) {
    argument.beginStructure();
    argument << s.id << s.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& s) {
    argument.beginStructure();
    argument >> s.id >> s.properties;
    argument.endStructure();
    return argument;
}

namespace {

const QString kRoot = QStringLiteral("/org/freedesktop/portal/desktop");

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The path of a request or session from this sender with this token.
QString handle(const QDBusMessage& message, const char* kind, const QString& token) {
    QString sender = message.service();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return kRoot + QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('/') + sender +
           QLatin1Char('/') + token;
}

class Portal : public QDBusVirtualObject {
  public:
    explicit Portal(bool backend)
        : backend_(backend),
          prefix_(backend ? QStringLiteral("org.freedesktop.impl.portal.")
                          : QStringLiteral("org.freedesktop.portal.")),
          interface_(prefix_ + QStringLiteral("GlobalShortcuts")) {}

    QString introspect(const QString& path) const override {
        if (path != kRoot) return {};
        return QStringLiteral(R"(<interface name="%1">
  <property name="version" type="u" access="read"/>
</interface>)")
            .arg(interface_);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        const QString member = message.member();
        if (message.path() != kRoot) {  // a session object
            if (member != QLatin1String("Close")) return false;
            sessions_.remove(message.path());
            say(QStringLiteral("closed ") + message.path());
            bus.send(message.createReply());
            return true;
        }
        if (member == QLatin1String("GetAll")) {
            QVariantMap all;
            if (message.arguments().value(0).toString() == interface_)
                all[QStringLiteral("version")] = uint(1);
            bus.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        if (member == QLatin1String("Get")) {
            if (message.arguments().value(0).toString() != interface_) {
                bus.send(message.createErrorReply(
                    QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                    QStringLiteral("No such interface")));
            } else {
                bus.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            }
            return true;
        }
        const QList<QVariant> arguments = message.arguments();
        // The portal's calls take (options) or (session, ..., options) and answer through a
        // Request; a backend's take the request and session paths first and answer at once.
        const QVariantMap options =
            qdbus_cast<QVariantMap>(arguments.value(arguments.size() - 1).value<QDBusArgument>());
        const QString request =
            backend_ ? arguments.value(0).value<QDBusObjectPath>().path()
                     : handle(message, "request", options.value("handle_token").toString());
        if (member == QLatin1String("CreateSession")) {
            const QString session =
                backend_
                    ? arguments.value(1).value<QDBusObjectPath>().path()
                    : handle(message, "session", options.value("session_handle_token").toString());
            sessions_[session] = {};
            newest_ = session;
            say(QStringLiteral("session ") + session);
            answer(message, bus, request, 0, {{QStringLiteral("session_handle"), session}});
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            const QString session =
                arguments.value(backend_ ? 1 : 0).value<QDBusObjectPath>().path();
            const Shortcuts asked =
                qdbus_cast<Shortcuts>(arguments.value(backend_ ? 2 : 1).value<QDBusArgument>());
            for (const Shortcut& s : asked)
                say(QStringLiteral("bind %1 %2 %3")
                        .arg(session, s.id, s.properties.value("preferred_trigger").toString()));
            if (!sessions_.contains(session) || answer_ != 0) {
                answer(message, bus, request, sessions_.contains(session) ? answer_ : 2, {});
                return true;
            }
            Shortcuts bound;
            for (Shortcut s : asked) {
                s.properties[QStringLiteral("trigger_description")] =
                    s.properties.value("preferred_trigger");
                bound << s;
            }
            sessions_[session] = bound;
            answer(message, bus, request, 0,
                   {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
            return true;
        }
        return false;
    }

    void command(const QString& word) {
        if (word == QLatin1String("refuse")) answer_ = 2;
        if (word == QLatin1String("cancel")) answer_ = 1;
        if (word == QLatin1String("accept")) answer_ = 0;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (word == QLatin1String("activate") && sessions_.contains(newest_)) {
            for (const Shortcut& s : sessions_[newest_]) {
                for (const char* signal : {"Activated", "Deactivated"}) {
                    QDBusMessage m =
                        QDBusMessage::createSignal(kRoot, interface_, QLatin1String(signal));
                    m << QVariant::fromValue(QDBusObjectPath(newest_)) << s.id
                      << qulonglong(++time_) << QVariantMap();
                    bus.send(m);
                }
            }
        }
        if (word == QLatin1String("end") && sessions_.remove(newest_)) {
            QDBusMessage m = QDBusMessage::createSignal(
                newest_, QStringLiteral("org.freedesktop.portal.Session"),
                QStringLiteral("Closed"));
            m << QVariantMap();
            bus.send(m);
        }
        say(QStringLiteral("done ") + word);
    }

  private:
    // The answer of a call: through the Request's Response signal after the reply that names
    // it (the portal), or as the reply itself (a backend).
    void answer(const QDBusMessage& call, const QDBusConnection& bus, const QString& request,
                uint code, const QVariantMap& results) const {
        if (backend_) {
            bus.send(call.createReply(QVariantList{code, results}));
            return;
        }
        bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage signal = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << code << results;
        bus.send(signal);
    }

    const bool backend_;
    const QString prefix_;
    const QString interface_;
    QMap<QString, Shortcuts> sessions_;
    QString newest_;
    uint answer_ = 0;
    qulonglong time_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<Shortcuts>();
    const QStringList arguments = app.arguments();
    const qsizetype backendAt = arguments.indexOf(QStringLiteral("--backend"));
    const QString name = backendAt > 0 ? arguments.value(backendAt + 1)
                                       : QStringLiteral("org.freedesktop.portal.Desktop");
    Portal portal(backendAt > 0);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(kRoot, &portal, QDBusConnection::SubPath) ||
        !bus.registerService(name)) {
        std::fprintf(stderr, "fake_shortcuts_portal: cannot own %s\n", qPrintable(name));
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&portal, &input] {
        char line[64] = {};
        const ssize_t n = read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        for (const QString& word : QString::fromLatin1(line).split('\n', Qt::SkipEmptyParts))
            portal.command(word.trimmed());
    });
    say(QStringLiteral("serving"));
    return QCoreApplication::exec();
}
