/*
 * Fetches screen pictures from KWin, with the pixels travelling through a pipe and only their
 * description in the D-Bus reply. connect() probes for the interface and makes the object. take()
 * calls capture() for each screen, which sends the pipe's write end, drains the read end in a
 * thread while the call blocks, and gives metadata and bytes to pictureOf(). A failure along the
 * way yields a null image.
 */
#include "adapters/qt/kwin_screen_pictures.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include <chrono>
#include <thread>

namespace quillet {

namespace {
const QString kService = QStringLiteral("org.kde.KWin");
const QString kPath = QStringLiteral("/org/kde/KWin/ScreenShot2");
const QString kInterface = QStringLiteral("org.kde.KWin.ScreenShot2");

// Reads the pipe to its end, for at most `waitMs` in all.
QByteArray readAll(int fd, int waitMs) {
    QByteArray bytes;
    // One deadline for the whole transfer: a writer that trickles bytes cannot extend the wait
    // with each read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd p{fd, POLLIN, 0};
        // A timeout or error throws away what has arrived, so a partial picture is not taken for a
        // whole one.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) return {};
        // End of file comes only when all write ends are closed, and it is the one sign that the
        // data is complete.
        if (n == 0) return bytes;
        bytes.append(buffer, n);
    }
}
}  // namespace

std::unique_ptr<KWinScreenPictures> KWinScreenPictures::connect(Log& log) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus || !bus->isServiceRegistered(kService)) return nullptr;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Only whether the property can be read matters here; its value is not used.
    call << kInterface << QStringLiteral("Version");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kWaitMs);
    if (reply.type() != QDBusMessage::ReplyMessage) return nullptr;
    return std::unique_ptr<KWinScreenPictures>(new KWinScreenPictures(log));
}

QImage KWinScreenPictures::pictureOf(const QVariantMap& metadata, const QByteArray& bytes) {
    if (metadata.value(QStringLiteral("type")).toString() != QLatin1String("raw"))
        return QImage::fromData(bytes);
    const int width = metadata.value(QStringLiteral("width")).toInt();
    const int height = metadata.value(QStringLiteral("height")).toInt();
    const int stride = metadata.value(QStringLiteral("stride")).toInt();
    const int format = metadata.value(QStringLiteral("format")).toInt();
    // Metadata is checked before QImage reads the memory. The product is computed as qsizetype so
    // that it cannot overflow int: a stride of 7680 and a height of 1080 need 8294400 bytes.
    if (width <= 0 || height <= 0 || stride < width || format <= QImage::Format_Invalid ||
        format >= QImage::NImageFormats || bytes.size() < qsizetype(stride) * height)
        return {};
    const QImage view(reinterpret_cast<const uchar*>(bytes.constData()), width, height, stride,
                      static_cast<QImage::Format>(format));
    // The check above only ensures a byte per pixel; the real depth is known now. At 32 bits, 1920
    // pixels take 61440 bits, which just fits a stride of 7680.
    if (view.depth() * width > stride * 8) return {};
    return view.convertToFormat(QImage::Format_RGB32);  // a copy: `bytes` goes away
}

QImage KWinScreenPictures::capture(QScreen* screen) {
    int fds[2];
    // Close-on-exec keeps a child process from inheriting the write end, which would hold the pipe
    // open.
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("CaptureScreen"));
    call << screen->name()
         << QVariantMap{{QStringLiteral("include-cursor"), false},
                        {QStringLiteral("native-resolution"), true}}
         << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
    close(fds[1]);  // the message holds its own copy; KWin's is the only writer left
    // KWin may write before or after it replies: the pipe is drained meanwhile.
    QByteArray bytes;
    std::thread reader([&bytes, fd = fds[0]] { bytes = readAll(fd, kWaitMs); });
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kWaitMs);
    call = QDBusMessage();  // drops the message's copy of the write end, so the pipe can end
    if (reply.type() != QDBusMessage::ReplyMessage) {
        log_.write("Quillet: KWin took no picture of screen " + screen->name().toStdString() +
                   ": " + reply.errorMessage().toStdString());
        // Nothing more will be written: end the reader's wait.
        reader.join();
        close(fds[0]);
        return {};
    }
    // Until the join, `bytes` belongs to the reader thread and fds[0] must stay open.
    reader.join();
    close(fds[0]);
    const QVariantMap metadata =
        qdbus_cast<QVariantMap>(reply.arguments().value(0).value<QDBusArgument>());
    return pictureOf(metadata, bytes);
}

std::vector<QImage> KWinScreenPictures::take(const QList<QScreen*>& screens) {
    std::vector<QImage> pictures;
    // A failed screen still adds an entry, so the result's indexes match those of `screens`.
    for (QScreen* screen : screens)
        pictures.push_back(preparedPicture(capture(screen), screen->geometry()));
    return pictures;
}

}  // namespace quillet
