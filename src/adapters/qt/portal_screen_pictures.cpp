/*
 * Turns the desktop portal's asynchronous screenshot answers into screen pictures and a permission
 * state. Each request is filed in pending_ under its object path before the call goes out; the
 * answer signal, a failed call and the timeout all end in finish(), which takes the entry out, so
 * the callback runs once. The picture taker waits for that callback in a nested event loop, then
 * cuts the file's picture into screens. The permission class sends the same request only to learn
 * whether a picture comes back, and keeps the result in flags.
 */
#include "adapters/qt/portal_screen_pictures.h"

#include "adapters/qt/desktop_portal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace quillet {

namespace {
using portal::kPath;
using portal::kRequest;
using portal::kService;

const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kStoreService = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
const QString kStorePath = QStringLiteral("/org/freedesktop/impl/portal/PermissionStore");
// The lookup blocks its caller, so a store that does not answer holds up a preflight for at most
// this long.
constexpr int kStoreWaitMs = 1000;

}  // namespace

DesktopPortal::DesktopPortal(Log& log) : log_(log) {}

void DesktopPortal::screenshot(int waitMs, Done done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The counter gives each request its own token and so its own path: two requests under way at
    // once do not share an entry in pending_.
    const QString token = QStringLiteral("quillet%1").arg(++next_);
    const QString path =
        portal::handlePath(QDBusConnection::sessionBus(), QStringLiteral("request"), token);
    // Subscribed before the request, so that even an immediate answer is heard.
    bus.connect(kService, path, kRequest, QStringLiteral("Response"), this,
                SLOT(response(uint, QVariantMap)));
    // Filed before the call, because the failure branch below goes through finish(), which drops a
    // path it does not know without running the callback.
    pending_[path] = std::move(done);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kScreenshot, QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), false},
                        {QStringLiteral("modal"), false}};
    // This reply only says that the request was accepted; the picture comes later as a signal.
    // When the call fails, `done` runs before screenshot() returns, and callers must be ready for
    // that.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        log_.write("Quillet: the desktop portal does not take screenshots: " +
                   reply.errorMessage().toStdString());
        finish(path, Answer::refused, {});
        return;
    }
    // The timer is not cancelled by an answer: it then finds no entry for its path and does
    // nothing.
    QTimer::singleShot(waitMs, this, [this, path] { finish(path, Answer::silent, {}); });
}

void DesktopPortal::response(uint code, const QVariantMap& results) {
    // One slot serves all requests, so the path of the signal being handled tells which one is
    // answered.
    const QString path = message().path();
    if (code != 0) {
        finish(path, Answer::refused, {});
        return;
    }
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    finish(path, uri.isLocalFile() ? Answer::picture : Answer::refused, uri.toLocalFile());
}

void DesktopPortal::finish(const QString& path, Answer answer, const QString& file) {
    const auto it = pending_.find(path);
    if (it == pending_.end()) return;  // answered already, or given up on
    // Taken out of the map before it runs, since the callback may itself ask for another
    // screenshot and change pending_.
    Done done = std::move(it->second);
    pending_.erase(it);
    QDBusConnection::sessionBus().disconnect(kService, path, kRequest, QStringLiteral("Response"),
                                             this, SLOT(response(uint, QVariantMap)));
    done(answer, file);
}

std::optional<bool> DesktopPortal::storedPermission() {
    QDBusMessage call = QDBusMessage::createMethodCall(kStoreService, kStorePath, kStoreService,
                                                       QStringLiteral("Lookup"));
    call << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kStoreWaitMs);
    // An error reply is not yet a failure to know: the missing entry is told apart and gives
    // false, the rest give no value.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // No entry yet is an error of its own: the user has not been asked.
        if (reply.errorName() == QLatin1String("org.freedesktop.portal.Error.NotFound"))
            return false;
        return std::nullopt;
    }
    // The first argument maps application ids to lists of words, and is unpacked entry by entry.
    std::map<QString, QStringList> permissions;
    const QDBusArgument argument = reply.arguments().at(0).value<QDBusArgument>();
    argument.beginMap();
    while (!argument.atEnd()) {
        QString app;
        QStringList values;
        argument.beginMapEntry();
        argument >> app >> values;
        argument.endMapEntry();
        permissions[app] = values;
    }
    argument.endMap();
    return allows(permissions);
}

bool DesktopPortal::allows(const std::map<QString, QStringList>& permissions) {
    const auto it = permissions.find(QString());
    return it != permissions.end() && !it->second.isEmpty() &&
           it->second.first() == QLatin1String("yes");
}

std::vector<QImage> cropLayout(const QImage& layout, const QList<QRect>& screens) {
    // One null image per screen to begin with, so that a skipped screen keeps its place and the
    // indexes still match `screens`.
    std::vector<QImage> pictures(static_cast<std::size_t>(screens.size()));
    QRect box;
    for (const QRect& r : screens) box = box.united(r);
    if (layout.isNull() || box.width() <= 0 || box.height() <= 0) return pictures;
    // Two screens of 1920x1080 side by side make a box 3840 wide; a picture 7680 wide gives scale
    // 2, and the second screen is cut at (3840, 0) with 3840x2160 pixels.
    const double scale = static_cast<double>(layout.width()) / box.width();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect& r = screens[i];
        const QRect pixels(qRound((r.x() - box.x()) * scale), qRound((r.y() - box.y()) * scale),
                           qRound(r.width() * scale), qRound(r.height() * scale));
        // A part that leaves the picture by even one pixel is skipped whole, because copy() would
        // fill the outside with blank pixels.
        if (!layout.rect().contains(pixels)) continue;
        pictures[static_cast<std::size_t>(i)] = preparedPicture(layout.copy(pixels), r);
    }
    return pictures;
}

std::vector<QImage> PortalScreenPictures::take(const QList<QScreen*>& screens) {
    // Read before the event loop runs: a screen may be unplugged during the wait, and the pointers
    // are not used after it.
    QList<QRect> geometries;
    for (QScreen* screen : screens) geometries << screen->geometry();
    if (waiting_) return std::vector<QImage>(static_cast<std::size_t>(screens.size()));
    waiting_ = true;
    QEventLoop loop;
    QImage layout;
    bool answered = false;
    portal_.screenshot(kWaitMs, [&](DesktopPortal::Answer answer, const QString& file) {
        answered = true;
        if (answer == DesktopPortal::Answer::picture) {
            layout = QImage(file);
            // The portal saved the picture for this request only: it is not the user's file.
            QFile::remove(file);
        } else {
            log_.write(answer == DesktopPortal::Answer::silent
                           ? "Quillet: the desktop portal sent no screen picture in time"
                           : "Quillet: the desktop portal refused a screen picture");
        }
        loop.quit();
    });
    // When the call failed at once, the callback has already run and its quit() had no loop to
    // end; entering the loop now would wait for a quit that is past.
    if (!answered) loop.exec(QEventLoop::ExcludeUserInputEvents);
    waiting_ = false;
    return cropLayout(layout, geometries);
}

bool PortalScreenCapturePermission::preflight() {
    if (granted_) return true;
    // A store that cannot say counts as not allowed.
    return portal_.storedPermission().value_or(false);
}

bool PortalScreenCapturePermission::request() {
    if (asking_) return false;
    // Set before the call, because the callback that clears it may run inside screenshot().
    asking_ = true;
    refused_ = false;
    portal_.screenshot(kAnswerWaitMs, [this](DesktopPortal::Answer answer, const QString& file) {
        asking_ = false;
        if (answer == DesktopPortal::Answer::picture) {
            granted_ = true;
            QFile::remove(file);
            return;
        }
        // Silence is not a refusal: refused_ stays false, and a later request may ask again.
        refused_ = answer == DesktopPortal::Answer::refused;
        log_.write(answer == DesktopPortal::Answer::refused
                       ? "Quillet: screenshots were refused; allow them in the desktop's privacy "
                         "settings, then click the tray icon again"
                       : "Quillet: the desktop did not answer the screenshot question");
    });
    // The return value carries no answer, even when one came at once; it shows in refused() and in
    // the next preflight().
    return false;
}

}  // namespace quillet
