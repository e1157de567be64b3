/*
 * Fetches an appcast feed over the network, compares its newest release with the running version
 * and reports the result by dialog, notifier or log. Both the daily timer and a user's request end
 * up in beginCheck, which runs at most one request at a time. The reply's signals collect the body
 * in received_ or record a reason in abortReason_ before aborting; when the reply finishes,
 * finishCheck has evaluate turn this into an Outcome. userWaiting_ decides who hears of it, so a
 * user can join a background check midway. configurationProblem has to pass before a check begins,
 * because evaluate dereferences currentVersion_.
 */
#include "adapters/widgets/appcast_updater.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTimer>

#include <variant>

#include "adapters/qt/appcast.h"

namespace quillet {

namespace {

bool isLoopbackHttp(const QUrl& url) {
    if (url.scheme() != QLatin1String("http")) return false;
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

QString versionString(const Version& v) { return QString::fromStdString(v.toString()); }

}  // namespace

// feedUrl_ is built from the trimmed feedAddress_, so that member must stay declared first.
// StrictMode leaves a malformed address invalid instead of repairing it, and configurationProblem
// then reports it.
AppcastUpdater::AppcastUpdater(MainQueue& queue, Log& log, Notifier notify, QString feedAddress,
                               QString currentVersion, QObject* parent)
    : QObject(parent),
      queue_(queue),
      log_(log),
      notify_(std::move(notify)),
      feedAddress_(feedAddress.trimmed()),
      feedUrl_(feedAddress_, QUrl::StrictMode),
      currentVersionText_(currentVersion.trimmed()),
      currentVersion_(Version::parse(currentVersion.toStdString())) {}

AppcastUpdater::~AppcastUpdater() {
    *alive_ = false;
    // abort() makes the reply emit finished, so the signals are cut first; otherwise finishCheck
    // would run, and might open a dialog, in the middle of destruction.
    if (reply_) {
        disconnect(reply_, nullptr, this, nullptr);
        reply_->abort();
    }
    // The dialog has no parent widget, so nothing else deletes it if it is still open; deleting
    // null is harmless when it is closed.
    delete dialog_.data();
}

QMessageBox* AppcastUpdater::dialog() const { return dialog_.data(); }

bool AppcastUpdater::isAllowedFeedAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    return url.scheme() == QLatin1String("https") || isLoopbackHttp(url);
}

QString AppcastUpdater::configurationProblem() const {
    if (feedAddress_.isEmpty()) return tr("Update checks are not configured for this build.");
    if (!isAllowedFeedAddress(feedUrl_))
        return tr("The update feed address of this build (%1) is not a secure web address.")
            .arg(feedAddress_);
    if (!currentVersion_)
        return tr("The version of this build (%1) cannot be compared with others.")
            .arg(currentVersionText_.isEmpty() ? QStringLiteral("none") : currentVersionText_);
    return {};
}

// Returns the configuration problem in words, or an empty string on success. A repeated call
// changes nothing, which keeps a single chain of daily timers.
std::string AppcastUpdater::start() {
    if (const QString problem = configurationProblem(); !problem.isEmpty())
        return problem.toStdString();
    if (started_) return {};
    started_ = true;
    beginCheck();
    scheduleNextCheck();
    return {};
}

void AppcastUpdater::scheduleNextCheck() {
    // The queued callback may outlive this object, so it holds a weak pointer to the flag and must
    // test it before touching any member. Each run queues the next one, whether or not its check
    // succeeds.
    std::weak_ptr<bool> alive = alive_;
    queue_.after(kCheckInterval, [this, alive] {
        if (alive.expired() || !*alive.lock()) return;
        beginCheck();
        scheduleNextCheck();
    });
}

void AppcastUpdater::checkForUpdates() {
    if (const QString problem = configurationProblem(); !problem.isEmpty()) {
        showDialog(tr("Update checks are not available"), problem);
        return;
    }
    // Set before beginCheck, so that a background check already under way delivers its outcome to
    // the dialog too.
    userWaiting_ = true;
    showDialog(tr("Checking for updates…"), tr("Looking for a newer version of Quillet."));
    beginCheck();  // joins a check that is already running
}

void AppcastUpdater::beginCheck() {
    // received_ and abortReason_ belong to one request, so a second must not start while reply_ is
    // set.
    if (reply_) return;
    if (!network_) {
        network_ = new QNetworkAccessManager(this);
        network_->setCookieJar(nullptr);
    }
    QNetworkRequest request(feedUrl_);
    // Qt follows redirects that keep the scheme or go from http to https; each hop is checked
    // against the feed rule below as well.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, "Quillet/" + currentVersionText_);
    request.setRawHeader("Accept", "application/rss+xml, application/xml, text/xml");
    received_.clear();
    // finishCheck leaves the reason in place; without this reset, one aborted check would make
    // every later one fail with the old message.
    abortReason_.clear();
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;

    const bool feedOnLoopback = isLoopbackHttp(feedUrl_);
    connect(reply, &QNetworkReply::redirected, this, [this, reply, feedOnLoopback](const QUrl& to) {
        // A redirect must be as safe as the feed address itself: never from https to http,
        // and http only between loopback addresses.
        const bool allowed =
            to.isValid() && to.userInfo().isEmpty() &&
            (to.scheme() == QLatin1String("https") || (feedOnLoopback && isLoopbackHttp(to)));
        if (!allowed) {
            abortReason_ = tr("The update server sent Quillet to an address that is not secure.");
            // The reason is stored before the abort because finishing the reply leads straight to
            // evaluate, which reads it.
            reply->abort();
        }
    });
    // One deadline for the whole check: a server that sends a byte now and then would keep
    // the transfer timeout from ever running out.
    auto* deadline = new QTimer(reply);
    // As a child of the reply, the timer goes away with it and cannot fire for a later check.
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, reply] {
        if (abortReason_.isEmpty()) abortReason_ = tr("The update server did not answer in time.");
        reply->abort();
    });
    deadline->start(checkDeadlineMs_);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        // An announced length rejects a large feed before its body arrives. The header may be
        // missing or wrong, so the bytes are counted below as well.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxFeedBytes && abortReason_.isEmpty()) {
            abortReason_ = tr("The update feed is larger than %1 KB.").arg(kMaxFeedBytes / 1024);
            reply->abort();
        }
    });
    connect(reply, &QIODevice::readyRead, this, [this, reply] {
        if (!abortReason_.isEmpty()) return;
        // Reads at most one byte past the limit, enough to tell a full feed from an oversized one.
        // With 1,000,000 bytes held, up to 48,577 more are taken: a total of 1,048,576 passes,
        // 1,048,577 aborts.
        received_ += reply->read(kMaxFeedBytes + 1 - received_.size());
        if (received_.size() > kMaxFeedBytes) {
            abortReason_ = tr("The update feed is larger than %1 KB.").arg(kMaxFeedBytes / 1024);
            received_.clear();
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishCheck(reply); });
}

AppcastUpdater::Outcome AppcastUpdater::evaluate(QNetworkReply* reply) {
    Outcome out;
    // Comes first because an abort made here also shows up as OperationCanceledError, which would
    // be reported below as a timeout.
    if (!abortReason_.isEmpty()) {
        out.error = abortReason_;
        return out;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        // Qt reports HTTP failures as reply errors too, so the status is tested before the error
        // codes; a 404 then reads as the server's answer and not as an unreachable server. The
        // status is 0 when no response came.
        if (status >= 400) {
            const QString reason =
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            out.error = tr("The update server answered with an error (%1 %2).")
                            .arg(status)
                            .arg(reason.left(100));
        } else if (reply->error() == QNetworkReply::OperationCanceledError) {
            // With no abortReason_ set, the cancellation comes from the transfer timeout.
            out.error = tr("The update server did not answer in time.");
        } else if (reply->error() == QNetworkReply::TooManyRedirectsError) {
            out.error = tr("The update server redirected Quillet too many times.");
        } else if (reply->error() == QNetworkReply::InsecureRedirectError) {
            out.error = tr("The update server sent Quillet to an address that is not secure.");
        } else {
            out.error = tr("The update server could not be reached: %1").arg(reply->errorString());
        }
        return out;
    }
    // Other successes, such as 204 with no body, hold no feed to parse.
    if (status != 200) {
        out.error = tr("The update server answered with an unexpected status (%1).").arg(status);
        return out;
    }
    // Picks up bytes that no readyRead handler has taken yet, under the same limit.
    received_ += reply->readAll().left(kMaxFeedBytes + 1 - received_.size());
    if (received_.size() > kMaxFeedBytes) {
        out.error = tr("The update feed is larger than %1 KB.").arg(kMaxFeedBytes / 1024);
        return out;
    }
    const auto result = newestRelease(received_);
    if (const QString* error = std::get_if<QString>(&result)) {
        out.error = *error;
        return out;
    }
    const AppcastRelease& release = std::get<AppcastRelease>(result);
    // An equal or older release in the feed counts as up to date, so a downgrade is never offered.
    if (compare(release.version, *currentVersion_) > 0) {
        out.kind = Outcome::newer;
        out.version = versionString(release.version);
        out.download = release.download;
    } else {
        out.kind = Outcome::upToDate;
    }
    return out;
}

void AppcastUpdater::finishCheck(QNetworkReply* reply) {
    const Outcome outcome = evaluate(reply);
    // The reply is still emitting finished, so it is deleted later. Clearing reply_ before anyone
    // is told lets a listener start the next check at once.
    reply->deleteLater();
    reply_ = nullptr;
    received_.clear();
    const bool forUser = std::exchange(userWaiting_, false);
    if (forUser) {
        switch (outcome.kind) {
            case Outcome::newer:
                showDialog(tr("Quillet %1 is available").arg(outcome.version),
                           tr("You have version %1. Download the new version from its page.")
                               .arg(currentVersionText_),
                           outcome.download);
                break;
            case Outcome::upToDate:
                showDialog(tr("Quillet is up to date"),
                           tr("Version %1 is the newest version.").arg(currentVersionText_));
                break;
            case Outcome::failed:
                showDialog(tr("Could not check for updates"), outcome.error);
                break;
        }
    }
    // A background failure goes to the log only; one the user waited for has already been shown in
    // the dialog.
    if (outcome.kind == Outcome::failed && !forUser)
        log_.write(("Update check failed: " + outcome.error).toStdString());
    // The tray announces each new version once; the user who asked has the dialog.
    if (outcome.kind == Outcome::newer && outcome.version != lastAnnouncedVersion_) {
        // Recorded even when the dialog gave the news, so the next daily check stays quiet about
        // the same version. It is kept in memory only, so a restart announces it again.
        lastAnnouncedVersion_ = outcome.version;
        if (!forUser && notify_)
            notify_(tr("Quillet %1 is available").arg(outcome.version),
                    tr("Choose “Check for Updates…” in Quillet's menu to download it."));
    }
    emit checkFinished();
}

void AppcastUpdater::showDialog(const QString& text, const QString& details,
                                const std::optional<QUrl>& download) {
    // One dialog is reused from "Checking" to the outcome. Closing it deletes it, which clears the
    // QPointer, and the next call builds a new one.
    if (!dialog_) {
        dialog_ = new QMessageBox;
        dialog_->setObjectName("updateDialog");
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
        dialog_->setWindowTitle(tr("Software Update"));
        dialog_->setIcon(QMessageBox::Information);
        dialog_->setWindowModality(Qt::NonModal);
        dialog_->setTextFormat(Qt::PlainText);
        // Closing the dialog while the check runs means the user no longer waits for it.
        connect(dialog_, &QObject::destroyed, this, [this] { userWaiting_ = false; });
    }
    QMessageBox* box = dialog_;
    // buttons() returns a copy of the list, so removing while looping is fine. removeButton does
    // not delete the button, hence deleteLater.
    for (QAbstractButton* b : box->buttons()) {
        box->removeButton(b);
        b->deleteLater();
    }
    box->setText(text);
    box->setInformativeText(details);
    if (download) {
        QPushButton* get = box->addButton(tr("Download"), QMessageBox::AcceptRole);
        get->setObjectName("download");
        // Copied because the click comes long after the caller's `download` is gone.
        const QUrl url = *download;
        connect(get, &QPushButton::clicked, box, [url] { QDesktopServices::openUrl(url); });
        box->addButton(tr("Later"), QMessageBox::RejectRole);
        box->setDefaultButton(get);
    } else {
        box->addButton(QMessageBox::Close);
    }
    box->show();
    box->raise();
    box->activateWindow();
}

}  // namespace quillet
