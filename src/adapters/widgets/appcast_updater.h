#pragma once
// Update checks against an appcast feed whose address is fixed when the program is built.
//
// Started, it checks at once and then once a day in the background; a newer version is
// announced through the notifier (the tray's message balloon). A check the user asks for
// shows a small dialog of its own with the outcome: a newer version with a Download button
// that opens its page in the browser, up to date, or the failure in words. Without a feed
// address the updater never touches the network.
//
// Only https is used. Plain http is accepted for a feed on a literal loopback address
// (127.0.0.0/8, ::1) alone: such traffic never leaves the machine, so nobody on the network
// can read or change it, and it lets a local test server stand in for the real feed.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "platform/log.h"
#include "platform/main_queue.h"
#include "platform/updater.h"
#include "update/version.h"

class QMessageBox;
class QNetworkAccessManager;
class QNetworkReply;

namespace quillet {

class AppcastUpdater final : public QObject, public Updater {
    Q_OBJECT
  public:
    using Notifier = std::function<void(const QString& title, const QString& message)>;

    static constexpr double kCheckInterval = 24 * 60 * 60;  // seconds
    static constexpr qint64 kMaxFeedBytes = 1 << 20;
    static constexpr int kTransferTimeoutMs = 30'000;
    // The longest one check may take, from the request to the last byte.
    static constexpr int kCheckDeadlineMs = 60'000;
    static constexpr int kMaxRedirects = 5;

    AppcastUpdater(MainQueue& queue, Log& log, Notifier notify,
                   QString feedAddress = QStringLiteral(QUILLET_UPDATE_FEED_URL),
                   QString currentVersion = QStringLiteral(QUILLET_VERSION),
                   QObject* parent = nullptr);
    ~AppcastUpdater() override;

    std::string start() override;
    void checkForUpdates() override;

    // For tests: a shorter overall deadline for the checks started from now on.
    void setCheckDeadline(int ms) { checkDeadlineMs_ = ms; }

    // The dialog of the last check the user asked for, while it is open.
    QMessageBox* dialog() const;

    // Whether the feed may be read from `url`: https, or http on a literal loopback address.
    static bool isAllowedFeedAddress(const QUrl& url);

  signals:
    // A check (background or asked for) has ended, whatever its outcome.
    void checkFinished();

  private:
    struct Outcome {
        enum Kind { newer, upToDate, failed } kind = failed;
        QString version;  // newer: the new version
        QUrl download;    // newer
        QString error;    // failed: the reason in words
    };

    // Empty when the configured feed can be used, else why not.
    QString configurationProblem() const;
    void beginCheck();
    void finishCheck(QNetworkReply* reply);
    Outcome evaluate(QNetworkReply* reply);
    void scheduleNextCheck();
    void showDialog(const QString& text, const QString& details,
                    const std::optional<QUrl>& download = std::nullopt);

    MainQueue& queue_;
    Log& log_;
    Notifier notify_;
    const QString feedAddress_;
    const QUrl feedUrl_;
    const QString currentVersionText_;
    const std::optional<Version> currentVersion_;
    QNetworkAccessManager* network_ = nullptr;  // made for the first check only
    QPointer<QNetworkReply> reply_;
    int checkDeadlineMs_ = kCheckDeadlineMs;
    QByteArray received_;
    QString abortReason_;
    bool started_ = false;
    bool userWaiting_ = false;
    QString lastAnnouncedVersion_;
    QPointer<QMessageBox> dialog_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillet
