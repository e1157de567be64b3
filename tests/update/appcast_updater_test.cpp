/*
 * Runs the updater against a small HTTP server in the same process and checks what the user gets
 * to see: the dialog, the tray notices and the log. The daily schedule follows a virtual clock
 * that a test advances by hand, while network traffic needs the real Qt event loop, which
 * waitForCheck() runs until the check ends. The server lives in the test's own thread and answers
 * only while events are processed, so its response has to be in place before that wait.
 */
#include "adapters/widgets/appcast_updater.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

#include "support/recording_log.h"
#include "support/virtual_clock.h"

namespace quillet {
namespace {

// A one-file HTTP server on 127.0.0.1: answers every request with the same response.
class FeedServer : public QObject {
  public:
    FeedServer() {
        // No port is given, so the system picks a free one, which address() reads back.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request can arrive in pieces, which are gathered per socket until the
                    // blank line that ends the headers. A GET has no body, so the request is then
                    // complete.
                    pending_[socket] += socket->readAll();
                    if (!pending_[socket].contains("\r\n\r\n")) return;
                    ++requests;
                    lastRequest = pending_[socket];
                    pending_.remove(socket);
                    // The second word of the request line: "GET /appcast.xml HTTP/1.1" gives
                    // /appcast.xml. value() returns an empty array if there is no second word.
                    const QByteArray path = lastRequest.split(' ').value(1);
                    if (trickle) {  // headers, then one byte at a time, for ever
                        // Without a Content-Length the body lasts until the connection closes,
                        // which this side does not do.
                        socket->write(
                            "HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\n"
                            "Connection: close\r\n\r\n");
                        // The socket owns the timer, so the bytes stop once the client hangs up
                        // and the socket is deleted.
                        auto* timer = new QTimer(socket);
                        connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
                        timer->start(100);
                        return;
                    }
                    socket->write(routes.value(path, response));
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString address() const {
        return QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(server_.serverPort());
    }
    void serve(const QByteArray& body, const QByteArray& status = "200 OK",
               bool withLength = true) {
        response = "HTTP/1.1 " + status + "\r\nContent-Type: application/rss+xml\r\n";
        // Without this header the client learns the size of the body only as the bytes arrive.
        if (withLength) response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        response += "Connection: close\r\n\r\n" + body;
    }
    void close() { server_.close(); }
    // A redirect response to `path` on this server.
    QByteArray redirectTo(const QByteArray& path) const {
        return "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" +
               QByteArray::number(server_.serverPort()) + path +
               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }

    // Counts every completed request, so each hop of a redirect adds one.
    int requests = 0;
    // Responses by request path; `response` for any other path.
    QHash<QByteArray, QByteArray> routes;
    // When set, each request gets an endless body, and routes and response are ignored.
    bool trickle = false;
    QByteArray lastRequest;
    // The raw bytes of a whole HTTP response, status line included; a test may set them directly
    // instead of calling serve().
    QByteArray response;

  private:
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
};

// Both arguments go into the XML unescaped, so they must not hold characters such as & or a double
// quote.
QByteArray feedWith(const char* version, const char* link = "https://example.org/quillet") {
    return QByteArray(
               "<?xml version=\"1.0\"?><rss version=\"2.0\" "
               "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
               "<channel><item><sparkle:version>") +
           version + "</sparkle:version><enclosure url=\"" + link +
           "\" length=\"10\" type=\"application/octet-stream\"/></item></channel></rss>";
}

// Records the pages the Download button opens instead of starting a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    // The handler applies to the whole process, so the destructor has to remove it, or later https
    // links would go to a destroyed object. Qt calls open by its name, which is why it is a slot.
    UrlCatcher() { QDesktopServices::setUrlHandler("https", this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("https"); }
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

struct Notice {
    QString title;
    QString message;
};

// The updater is declared last and so destroyed first, while the clock, log and notices it works
// with still exist.
struct Fixture {
    test::VirtualClock clock;
    test::RecordingLog log;
    std::vector<Notice> notices;
    std::unique_ptr<AppcastUpdater> updater;

    explicit Fixture(const QString& feed, const QString& version = "1.2.0") {
        updater = std::make_unique<AppcastUpdater>(
            clock, log,
            [this](const QString& t, const QString& m) {
                notices.push_back({t, m});
            },
            feed, version);
    }
    ~Fixture() {
        if (QMessageBox* d = updater->dialog()) d->close();
        QApplication::processEvents();
    }
    // Runs the event loop until the running check has ended (a stuck check fails the test
    // rather than hanging it).
    bool waitForCheck() {
        QEventLoop loop;
        // A check that ended before this connection was made would be missed, and the wait would
        // run its full 20 seconds. Callers therefore rely on a check not ending inside the call
        // that starts it.
        QObject::connect(updater.get(), &AppcastUpdater::checkFinished, &loop, &QEventLoop::quit);
        bool finished = true;
        // With loop as its context the callback goes away when the wait ends early; it would
        // otherwise write to a local variable that no longer exists.
        QTimer::singleShot(20000, &loop, [&] {
            finished = false;
            loop.quit();
        });
        loop.exec();
        return finished;
    }
    // A hidden dialog counts as none, so text left over from an earlier check cannot pass for a
    // new answer.
    QString dialogText() const {
        QMessageBox* d = updater->dialog();
        return d && d->isVisible() ? d->text() : QString("(no dialog)");
    }
    QString dialogDetails() const {
        QMessageBox* d = updater->dialog();
        return d ? d->informativeText() : QString();
    }
    // Found by its object name; null means that no download is offered.
    QAbstractButton* downloadButton() const {
        QMessageBox* d = updater->dialog();
        return d ? d->findChild<QAbstractButton*>("download") : nullptr;
    }
};

TEST(AppcastUpdater, UserCheckAgainstNewerSameAndOlderVersions) {
    FeedServer server;
    struct Case {
        const char* feedVersion;
        const char* dialog;
        bool download;
    };
    // The installed version is the fixture's default 1.2.0. A feed's 1.2 must not count as newer,
    // and the older 1.1.9 gets the same words as an equal version.
    const Case cases[] = {
        {"1.10", "Quillet 1.10 is available", true},  // 1.10 > 1.2, numerically
        {"1.2", "Quillet is up to date", false},
        {"1.2.0", "Quillet is up to date", false},
        {"1.1.9", "Quillet is up to date", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feedVersion);
        server.serve(feedWith(c.feedVersion));
        Fixture f(server.address());
        f.updater->checkForUpdates();
        // The event loop has not run since the check began, so the server cannot have answered
        // yet.
        EXPECT_EQ(f.dialogText(), "Checking for updates…");
        ASSERT_TRUE(f.waitForCheck());
        EXPECT_EQ(f.dialogText(), c.dialog);
        EXPECT_EQ(f.downloadButton() != nullptr, c.download);
        EXPECT_TRUE(f.notices.empty()) << "the user who asked has the dialog";
        EXPECT_TRUE(f.log.lines.empty());
    }
    EXPECT_TRUE(server.lastRequest.startsWith("GET /appcast.xml HTTP/1.1\r\n"));
    EXPECT_TRUE(server.lastRequest.contains("User-Agent: Quillet/1.2.0"));
}

TEST(AppcastUpdater, DownloadOpensTheReleasePage) {
    FeedServer server;
    server.serve(feedWith("2.0", "https://example.org/releases/2.0"));
    // Has to be there before the click, or the address would go to the desktop's browser.
    UrlCatcher browser;
    Fixture f(server.address());
    f.updater->checkForUpdates();
    ASSERT_TRUE(f.waitForCheck());
    ASSERT_TRUE(f.downloadButton());
    EXPECT_EQ(f.downloadButton()->text(), "Download");
    f.downloadButton()->click();
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl("https://example.org/releases/2.0")});
}

// Failures reach the user as words in the dialog.
TEST(AppcastUpdater, FailuresAreShownInWords) {
    struct Case {
        const char* name;
        std::function<void(FeedServer&)> prepare;
        const char* detailsContain;
    };
    // The content is not XML either, so the size message shows that the limit ended the check
    // before any parsing did. Announced, the size is known from the headers; unannounced, only
    // from counting what arrives.
    const QByteArray huge(AppcastUpdater::kMaxFeedBytes + 4096, 'x');
    const Case cases[] = {
        {"malformed feed", [](FeedServer& s) { s.serve("<rss><channel><item>"); },
         "not well-formed"},
        {"not a feed", [](FeedServer& s) { s.serve("<html>hello</html>"); }, "not an RSS feed"},
        {"hostile link", [](FeedServer& s) { s.serve(feedWith("9", "javascript:alert(1)")); },
         "not a secure web address"},
        {"plain http download",
         [](FeedServer& s) { s.serve(feedWith("9", "http://example.org/q")); },
         "not a secure web address"},
        {"not found", [](FeedServer& s) { s.serve("gone", "404 Not Found"); }, "404 Not Found"},
        {"server error", [](FeedServer& s) { s.serve("", "500 Internal Server Error"); }, "500"},
        {"huge, announced", [&](FeedServer& s) { s.serve(huge); }, "larger than 1024 KB"},
        {"huge, unannounced", [&](FeedServer& s) { s.serve(huge, "200 OK", false); },
         "larger than 1024 KB"},
        {"server down", [](FeedServer& s) { s.close(); }, "could not be reached"},
        {"redirect off the machine over plain http",
         [](FeedServer& s) {
             s.response =
                 "HTTP/1.1 302 Found\r\nLocation: http://example.org/appcast.xml\r\n"
                 "Content-Length: 0\r\nConnection: close\r\n\r\n";
         },
         "not secure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedServer server;
        // Read before prepare(), because serverPort() is 0 once a case has closed the server.
        const QString address = server.address();
        c.prepare(server);
        Fixture f(address);
        f.updater->checkForUpdates();
        ASSERT_TRUE(f.waitForCheck());
        EXPECT_EQ(f.dialogText(), "Could not check for updates");
        EXPECT_TRUE(f.dialogDetails().contains(c.detailsContain))
            << f.dialogDetails().toStdString();
        // This holds even for the feeds that carry a readable version 9, since their address is
        // refused.
        EXPECT_EQ(f.downloadButton(), nullptr);
    }
}

// Started, the updater checks at once and then once a day; a newer version is announced in
// the tray once, failures of background checks are logged.
TEST(AppcastUpdater, BackgroundChecksDailyAndAnnouncesANewVersionOnce) {
    FeedServer server;
    server.serve(feedWith("1.2"));
    Fixture f(server.address());
    // An empty string means that checks are running; otherwise start() returns a reason.
    EXPECT_EQ(f.updater->start(), "");
    ASSERT_TRUE(f.waitForCheck());
    EXPECT_EQ(server.requests, 1);
    EXPECT_TRUE(f.notices.empty());
    EXPECT_EQ(f.dialogText(), "(no dialog)");

    EXPECT_EQ(f.updater->start(), "") << "starting again starts nothing more";
    // Stops one second short of the interval. Processing events then gives a request sent too
    // early the chance to reach the server and be counted.
    f.clock.advance(AppcastUpdater::kCheckInterval - 1);
    QApplication::processEvents();
    EXPECT_EQ(server.requests, 1);

    server.serve(feedWith("1.3"));
    // The last second makes the interval full. The clock runs the due task inside this call, so
    // the check is already under way when the wait begins.
    f.clock.advance(1);
    ASSERT_TRUE(f.waitForCheck());
    EXPECT_EQ(server.requests, 2);
    ASSERT_EQ(f.notices.size(), 1u);
    EXPECT_EQ(f.notices[0].title, "Quillet 1.3 is available");
    EXPECT_FALSE(f.notices[0].message.isEmpty());

    f.clock.advance(AppcastUpdater::kCheckInterval);
    ASSERT_TRUE(f.waitForCheck());
    EXPECT_EQ(server.requests, 3);
    EXPECT_EQ(f.notices.size(), 1u) << "the same version is announced once";

    server.serve("broken");
    f.clock.advance(AppcastUpdater::kCheckInterval);
    ASSERT_TRUE(f.waitForCheck());
    // A single line after four checks also shows that the three successful ones logged nothing.
    ASSERT_EQ(f.log.lines.size(), 1u);
    EXPECT_EQ(f.log.lines[0].rfind("Update check failed: ", 0), 0u) << f.log.lines[0];
    EXPECT_EQ(f.dialogText(), "(no dialog)") << "background failures show no dialog";
}

// Without a usable feed address nothing goes to the network; the user is told why.
TEST(AppcastUpdater, NoNetworkWithoutAUsableFeedAddress) {
    struct Case {
        const char* feed;
        const char* detailsContain;
    };
    const Case cases[] = {
        {"", "not configured for this build"},
        {"   ", "not configured for this build"},
        {"http://example.org/appcast.xml", "not a secure web address"},
        {"http://localhost:1/appcast.xml", "not a secure web address"},
        {"ftp://example.org/appcast.xml", "not a secure web address"},
        {"javascript:alert(1)", "not a secure web address"},
        {"https://", "not a secure web address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feed);
        Fixture f(c.feed);
        EXPECT_NE(f.updater->start(), "");
        f.updater->checkForUpdates();
        EXPECT_EQ(f.dialogText(), "Update checks are not available");
        EXPECT_TRUE(f.dialogDetails().contains(c.detailsContain))
            << f.dialogDetails().toStdString();
        // A check scheduled in spite of the refusal would come due within these ten intervals.
        // Afterwards there must be neither a network manager among the updater's children nor a
        // task waiting in the clock.
        f.clock.advance(10 * AppcastUpdater::kCheckInterval);
        EXPECT_TRUE(f.updater->findChildren<QNetworkAccessManager*>().isEmpty());
        EXPECT_EQ(f.clock.pending(), 0u);
    }
}

// Plain http passes for the two loopback addresses but not for a private network address, nor for
// a host name that merely begins with 127.0.0.1. A user name and password are refused even over
// https.
TEST(AppcastUpdater, FeedAddressRule) {
    EXPECT_TRUE(AppcastUpdater::isAllowedFeedAddress(QUrl("https://example.org/appcast.xml")));
    EXPECT_TRUE(AppcastUpdater::isAllowedFeedAddress(QUrl("http://127.0.0.1:8080/a.xml")));
    EXPECT_TRUE(AppcastUpdater::isAllowedFeedAddress(QUrl("http://[::1]:8080/a.xml")));
    EXPECT_FALSE(AppcastUpdater::isAllowedFeedAddress(QUrl("http://10.0.0.1/a.xml")));
    EXPECT_FALSE(AppcastUpdater::isAllowedFeedAddress(QUrl("http://127.0.0.1.evil.org/a.xml")));
    EXPECT_FALSE(AppcastUpdater::isAllowedFeedAddress(QUrl("https://u:p@example.org/a.xml")));
}

// Redirects are followed as far as a few hops; a loop ends in words, not in a status number.
TEST(AppcastUpdater, RedirectsAreFollowedAndALoopIsNamed) {
    struct Case {
        const char* name;
        int hops;  // 0: a loop
        const char* dialog;
        const char* detailsContain;
    };
    // The row with kMaxRedirects hops is the limit itself, which must still succeed. An empty
    // detailsContain matches any text, so those rows test the dialog alone.
    const Case cases[] = {
        {"one hop", 1, "Quillet 1.5 is available", ""},
        {"two hops", 2, "Quillet 1.5 is available", ""},
        {"five hops", AppcastUpdater::kMaxRedirects, "Quillet 1.5 is available", ""},
        {"a loop", 0, "Could not check for updates", "redirected Quillet too many times"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedServer server;
        server.serve(feedWith("1.5"));
        if (c.hops == 0) {
            server.routes["/appcast.xml"] = server.redirectTo("/appcast.xml");
        } else {
            // With two hops /appcast.xml leads to /hop1 and /hop1 to /hop2, which has no route and
            // so gets the default response, the feed. With one hop the loop does not run and /hop1
            // is already the feed.
            server.routes["/appcast.xml"] = server.redirectTo("/hop1");
            for (int i = 1; i < c.hops; ++i)
                server.routes["/hop" + QByteArray::number(i)] =
                    server.redirectTo("/hop" + QByteArray::number(i + 1));
        }
        Fixture f(server.address());
        f.updater->checkForUpdates();
        ASSERT_TRUE(f.waitForCheck());
        EXPECT_EQ(f.dialogText(), c.dialog) << f.dialogDetails().toStdString();
        EXPECT_TRUE(f.dialogDetails().contains(c.detailsContain))
            << f.dialogDetails().toStdString();
    }
}

// A server that keeps sending a byte now and then cannot keep a check open: the check ends at
// its deadline, and the next check is a new request rather than joining the stuck one.
TEST(AppcastUpdater, ASlowServerCannotKeepACheckOpen) {
    FeedServer server;
    server.trickle = true;
    Fixture f(server.address());
    // This deadline passes in real time, since nothing advances the virtual clock here; 1500
    // milliseconds is well below the 20 seconds of waitForCheck().
    f.updater->setCheckDeadline(1500);
    f.updater->checkForUpdates();
    ASSERT_TRUE(f.waitForCheck());
    EXPECT_EQ(f.dialogText(), "Could not check for updates");
    EXPECT_TRUE(f.dialogDetails().contains("did not answer in time"))
        << f.dialogDetails().toStdString();
    // The server still trickles, so this check runs into its deadline too; what counts is that it
    // sent a request of its own.
    f.updater->checkForUpdates();
    ASSERT_TRUE(f.waitForCheck());
    EXPECT_EQ(server.requests, 2);
}

// A user check while a background check runs waits for that check instead of a second one.
TEST(AppcastUpdater, UserCheckJoinsARunningCheck) {
    FeedServer server;
    server.serve(feedWith("1.5"));
    Fixture f(server.address());
    f.updater->start();
    // No events are processed between the two calls, so the background check is still open when
    // the user asks.
    f.updater->checkForUpdates();
    ASSERT_TRUE(f.waitForCheck());
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(f.dialogText(), "Quillet 1.5 is available");
    // Once the user has asked, the result belongs in the dialog, and the tray stays quiet although
    // a background check found the version.
    EXPECT_TRUE(f.notices.empty());
}

}  // namespace
}  // namespace quillet

#include "appcast_updater_test.moc"
