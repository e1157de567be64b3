// KWin's ScreenShot2 interface for end-to-end tests, on the test's session bus under Xvfb:
// CaptureScreen takes the named screen's pixels from the X display and writes them raw into
// the pipe it is handed, replying with their size and format, as KWin 5.27 does. An unknown
// screen name is an error. Prints "serving" once it owns org.kde.KWin and "capture NAME" for
// every screen it hands out.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <unistd.h>
#include <cstdio>

namespace {

class KWin : public QDBusVirtualObject {
  public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        if (message.member() == QLatin1String("Get")) {
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(4)))));
            return true;
        }
        if (message.member() != QLatin1String("CaptureScreen")) return false;
        const QString name = message.arguments().value(0).toString();
        QScreen* screen = nullptr;
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == name) screen = s;
        if (!screen) {
            bus.send(message.createErrorReply(
                QStringLiteral("org.kde.KWin.ScreenShot2.Error.InvalidScreen"),
                QStringLiteral("no screen ") + name));
            return true;
        }
        const QDBusUnixFileDescriptor fd =
            message.arguments().value(2).value<QDBusUnixFileDescriptor>();
        const QImage picture =
            screen->grabWindow(0).toImage().convertToFormat(QImage::Format_ARGB32);
        QVariantMap metadata{{"type", "raw"},
                             {"width", uint(picture.width())},
                             {"height", uint(picture.height())},
                             {"stride", uint(picture.bytesPerLine())},
                             {"format", uint(picture.format())},
                             {"screen", name}};
        bus.send(message.createReply(QVariant::fromValue(metadata)));
        // Written after the reply and the pipe closed, as KWin does from its own thread.
        const int out = dup(fd.fileDescriptor());
        const char* data = reinterpret_cast<const char*>(picture.constBits());
        for (qsizetype done = 0, size = picture.sizeInBytes(); done < size;) {
            const ssize_t n = write(out, data + done, size_t(size - done));
            if (n <= 0) break;
            done += n;
        }
        close(out);
        std::printf("capture %s\n", qPrintable(name));
        std::fflush(stdout);
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    KWin kwin;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(QStringLiteral("/org/kde/KWin/ScreenShot2"), &kwin) ||
        !bus.registerService(QStringLiteral("org.kde.KWin"))) {
        std::fprintf(stderr, "fake_kwin: cannot own org.kde.KWin\n");
        return 1;
    }
    std::printf("serving\n");
    std::fflush(stdout);
    return QGuiApplication::exec();
}
