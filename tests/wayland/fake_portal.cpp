// A desktop portal for end-to-end tests of the portal path, on the test's session bus: the
// Screenshot interface of org.freedesktop.portal.Desktop and the Lookup of the permission store,
// as xdg-desktop-portal offers them. The first request from a program is "asked": it prints
// "question" and answers as the test says on stdin ("allow", "deny", or "ignore" for never);
// the answer is stored, and later requests are answered at once. A picture is the X display's
// root window, saved as a PNG file whose uri goes back in the Response signal, as the portal's.
// Prints "serving" once it owns its names and "picture PATH" for every file it hands out.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>
#include <cstdio>
#include <optional>

using Permissions = QMap<QString, QStringList>;
Q_DECLARE_METATYPE(Permissions)

namespace {

class Portal : public QDBusVirtualObject {
  public:
    explicit Portal(QString dir) : dir_(std::move(dir)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        if (message.member() == QLatin1String("Lookup")) {
            if (!allowed_) {
                bus.send(message.createErrorReply(
                    QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                    QStringLiteral("No entry for screenshot")));
            } else {
                Permissions permissions{{QString(), {*allowed_ ? "yes" : "no"}}};
                bus.send(message.createReply(
                    QVariantList{QVariant::fromValue(permissions),
                                 QVariant::fromValue(QDBusVariant(QByteArray()))}));
            }
            return true;
        }
        if (message.member() != QLatin1String("Screenshot")) return false;
        const QVariantMap options =
            qdbus_cast<QVariantMap>(message.arguments().value(1).value<QDBusArgument>());
        QString sender = message.service();
        sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender +
                               QLatin1Char('/') + options.value("handle_token").toString();
        bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
        if (allowed_) {
            answer(handle, *allowed_);
        } else {
            waiting_.append(handle);
            std::printf("question\n");
            std::fflush(stdout);
        }
        return true;
    }

    void decide(const QString& word) {
        if (word == QLatin1String("ignore")) {
            waiting_.clear();
            return;
        }
        allowed_ = word == QLatin1String("allow");
        for (const QString& handle : std::exchange(waiting_, {})) answer(handle, *allowed_);
    }

  private:
    void answer(const QString& handle, bool allowed) {
        QDBusMessage signal = QDBusMessage::createSignal(
            handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        QVariantMap results;
        if (allowed) {
            const QRect all = QGuiApplication::primaryScreen()->virtualGeometry();
            const QImage picture = QGuiApplication::primaryScreen()
                                       ->grabWindow(0, all.x(), all.y(), all.width(), all.height())
                                       .toImage();
            const QString path = dir_ + QStringLiteral("/Screenshot-%1.png").arg(++count_);
            picture.save(path);
            results[QStringLiteral("uri")] = QUrl::fromLocalFile(path).toString();
            std::printf("picture %s\n", qPrintable(path));
            std::fflush(stdout);
        }
        signal << uint(allowed ? 0 : 2) << results;
        QDBusConnection::sessionBus().send(signal);
    }

    QString dir_;
    std::optional<bool> allowed_;
    QStringList waiting_;
    int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    qDBusRegisterMetaType<Permissions>();
    QTemporaryDir dir;
    Portal portal(dir.path());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal) ||
        !bus.registerVirtualObject(QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
                                   &portal) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")) ||
        !bus.registerService(QStringLiteral("org.freedesktop.impl.portal.PermissionStore"))) {
        std::fprintf(stderr, "fake_portal: cannot own the portal's names\n");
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
        portal.decide(QString::fromLatin1(line).trimmed());
    });
    std::printf("serving\n");
    std::fflush(stdout);
    return QGuiApplication::exec();
}
