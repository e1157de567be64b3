#include "adapters/qt/qt_sway_placement.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTimer>

#include <cstring>

namespace quillet {

namespace {
constexpr char kMagic[] = "i3-ipc";
constexpr quint32 kRunCommand = 0;
constexpr int kWaitMs = 500;
// The window's newest placement, so that the retries of an older one stop: an older retry
// that ran late would move the window back to where it was to go before.
const char kPlacementProperty[] = "quilletSwayPlacement";
}  // namespace

std::unique_ptr<SwayWindowPlacement> SwayWindowPlacement::fromEnvironment() {
    const QString path = qEnvironmentVariable("SWAYSOCK");
    if (path.isEmpty()) return nullptr;
    return std::unique_ptr<SwayWindowPlacement>(new SwayWindowPlacement(path));
}

QByteArray SwayWindowPlacement::command(qint64 pid, const QString& title, QPoint topLeft,
                                        std::optional<QSize> size) {
    // Runs of anything else become ".*": the compositor may match bytes rather than
    // characters, and a title may have the application's name appended.
    QString pattern = QStringLiteral("^");
    bool gap = false;
    for (const QChar c : title) {
        const bool plain = c.unicode() < 128 && c.isLetterOrNumber();
        if (plain) pattern += c;
        if (!plain && !gap) pattern += QStringLiteral(".*");
        gap = !plain;
    }
    const QString resize = size ? QStringLiteral("resize set width %1 px height %2 px, ")
                                      .arg(size->width())
                                      .arg(size->height())
                                : QString();
    return QStringLiteral(
               "[pid=%1 title=\"%2\"] floating enable, %3move absolute position %4 %5, focus")
        .arg(pid)
        .arg(pattern)
        .arg(resize)
        .arg(topLeft.x())
        .arg(topLeft.y())
        .toUtf8();
}

void SwayWindowPlacement::place(QWindow* window, QPoint topLeft, std::optional<QSize> size,
                                std::function<void()> placed) {
    if (!window) return;
    const quint64 number = window->property(kPlacementProperty).toULongLong() + 1;
    window->setProperty(kPlacementProperty, number);
    attempt(QPointer<QWindow>(window), {topLeft, size, std::move(placed), number}, kAttempts);
}

void SwayWindowPlacement::attempt(QPointer<QWindow> window, Placement placement, int attemptsLeft) {
    if (!window || !window->isVisible() || attemptsLeft <= 0) return;
    if (window->property(kPlacementProperty).toULongLong() != placement.number) return;
    // Only a window sway has resized gets a size: a floating window's decorations count in the
    // size sway sets, so one that has its own size keeps it as it is.
    const std::optional<QSize>& size = placement.size;
    const std::optional<QSize> resize = size && window->size() != *size ? size : std::nullopt;
    if (run(command(QCoreApplication::applicationPid(), window->title(), placement.topLeft,
                    resize))) {
        if (placement.placed) placement.placed();
        return;
    }
    // Qt sees the window exposed before the compositor has mapped it, and the command finds no
    // window until then: ask again shortly.
    QTimer::singleShot(kRetryMs, window, [this, window, placement, attemptsLeft] {
        attempt(window, placement, attemptsLeft - 1);
    });
}

bool SwayWindowPlacement::run(const QByteArray& payload) const {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(kWaitMs)) return false;
    QByteArray message(kMagic, sizeof kMagic - 1);
    const quint32 header[2] = {static_cast<quint32>(payload.size()), kRunCommand};
    message.append(reinterpret_cast<const char*>(header), sizeof header);  // native byte order
    message.append(payload);
    socket.write(message);
    if (!socket.waitForBytesWritten(kWaitMs)) return false;
    // The answer: the same header, then one {"success": ...} per command.
    QByteArray answer;
    const qsizetype headerSize = qsizetype(sizeof kMagic - 1 + sizeof header);
    while (socket.waitForReadyRead(kWaitMs)) {
        answer += socket.readAll();
        if (answer.size() < headerSize) continue;
        quint32 length = 0;
        std::memcpy(&length, answer.constData() + sizeof kMagic - 1, sizeof length);
        if (answer.size() < headerSize + qsizetype(length)) continue;
        const QJsonArray results = QJsonDocument::fromJson(answer.mid(headerSize, length)).array();
        if (results.isEmpty()) return false;
        for (const auto& result : results)
            if (!result.toObject().value(QLatin1String("success")).toBool()) return false;
        return true;
    }
    return false;
}

}  // namespace quillet
