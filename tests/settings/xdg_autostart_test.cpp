#include "settings/xdg_autostart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "settings/fakes.h"
#include "settings/settings.h"
#include "support/recording_log.h"

namespace quillet {
namespace {

const QString kEntryName = QStringLiteral(QUILLET_APP_ID ".desktop");

QString readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// desktop-file-validate's verdict: empty when the file is valid, otherwise its complaints.
QString validate(const QString& path) {
    QProcess p;
    p.start("desktop-file-validate", {path});
    if (!p.waitForFinished(30000)) return "desktop-file-validate did not run";
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    if (p.exitCode() != 0)
        return out.isEmpty() ? "exit code " + QString::number(p.exitCode()) : out;
    return out.trimmed();
}

QString execLine(const QString& entry) {
    for (const QString& line : entry.split('\n'))
        if (line.startsWith("Exec=")) return line.mid(5);
    return {};
}

TEST(XdgAutostart, EnablingWritesAValidEntryThatStartsThisProgramAndDisablingRemovesIt) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    test::RecordingLog log;
    const QString dir = config.path() + "/autostart";  // does not exist yet
    XdgAutostart autostart(log, dir);
    const QString entry = dir + "/" + kEntryName;
    EXPECT_EQ(autostart.entryPath(), entry);

    autostart.update(true);
    ASSERT_TRUE(QFileInfo::exists(entry));
    EXPECT_EQ(validate(entry), "");
    const QString text = readAll(entry);
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_EQ(execLine(text), '"' + QCoreApplication::applicationFilePath() + '"');
    // The temporary file of the atomic write is gone.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{kEntryName});

    autostart.update(true);  // enabling again rewrites the same entry
    EXPECT_EQ(readAll(entry), text);

    autostart.update(false);
    EXPECT_FALSE(QFileInfo::exists(entry));
    autostart.update(false);  // nothing to remove is no error
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST(XdgAutostart, FollowsXdgConfigHome) {
    QTemporaryDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    test::RecordingLog log;
    XdgAutostart autostart(log);
    EXPECT_EQ(autostart.entryPath(), config.path() + "/autostart/" + kEntryName);
    autostart.update(true);
    EXPECT_TRUE(QFileInfo::exists(config.path() + "/autostart/" + kEntryName));
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

// Paths with characters that are special in an Exec line still name exactly that program
// once the line is unquoted the way the desktop entry rules say.
TEST(XdgAutostart, QuotesTheProgramPathInTheExecLine) {
    struct Case {
        const char* path;
        const char* exec;
    };
    const Case cases[] = {
        {"/usr/bin/quillet", R"("/usr/bin/quillet")"},
        {"/opt/My Apps/quillet", R"("/opt/My Apps/quillet")"},
        {"/opt/100%/quillet", R"("/opt/100%%/quillet")"},
        {"/opt/$HOME/`x`/quillet", R"("/opt/\\$HOME/\\`x\\`/quillet")"},
        {"/opt/a\"b/quillet", R"("/opt/a\\"b/quillet")"},
        {"/opt/back\\slash/quillet", R"("/opt/back\\\\slash/quillet")"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString text = XdgAutostart::entryText(QString::fromUtf8(c.path));
        EXPECT_EQ(execLine(text), QString::fromUtf8(c.exec)) << c.path;
        const QString file = dir.path() + "/" + kEntryName;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        EXPECT_EQ(validate(file), "") << c.path;
    }
    // Nothing that could not be started from an Exec line is written at all.
    EXPECT_EQ(XdgAutostart::entryText("relative/quillet"), "");
    EXPECT_EQ(XdgAutostart::entryText("/opt/new\nline/quillet"), "");
}

// Each failure is one log line; the settings store keeps and stores the assigned value.
TEST(XdgAutostart, FailuresAreLoggedAndTheSettingStaysAsAssigned) {
    QTemporaryDir config;
    const QString blocked = config.path() + "/blocked";

    struct Case {
        const char* name;
        std::function<void()> prepare;  // makes the autostart directory unusable
        bool enabling;
        bool needsUnprivileged;
    };
    const QString entry = blocked + "/" + kEntryName;
    const Case cases[] = {
        {"read-only directory",
         [&] {
             QDir().mkpath(blocked);
             QFile::setPermissions(blocked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         },
         true, true},
        {"entry cannot be removed from a read-only directory",
         [&] {
             QDir().mkpath(blocked);
             QFile f(entry);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.close();
             QFile::setPermissions(blocked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         },
         false, true},
        {"directory path is a file",
         [&] {
             QFile f(blocked);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         true, false},
        {"entry path is a directory (cannot be replaced)",
         [&] { QDir().mkpath(entry + "/inside"); }, true, false},
        {"entry path is a non-empty directory (cannot be removed)",
         [&] { QDir().mkpath(entry + "/inside"); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsUnprivileged && geteuid() == 0) continue;  // root writes everywhere
        QFile::setPermissions(
            blocked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFileInfo(blocked).isDir() ? (void)QDir(blocked).removeRecursively()
                                   : (void)QFile::remove(blocked);
        c.prepare();

        test::RecordingLog log;
        XdgAutostart autostart(log, blocked);
        test::MemoryDefaultsStore store;
        Settings settings(store, autostart);
        if (!c.enabling) store.values[keys::launchAtLogin] = true;
        settings.setLaunchAtLogin(c.enabling);

        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].rfind("LaunchAtLogin toggle failed: ", 0), 0u) << log.lines[0];
        EXPECT_GT(log.lines[0].size(), std::string("LaunchAtLogin toggle failed: ").size());
        EXPECT_EQ(settings.launchAtLogin(), c.enabling);
        EXPECT_EQ(store.boolean(keys::launchAtLogin), c.enabling);
        QFile::setPermissions(
            blocked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// Loading the settings never touches the login item, even with a stored true.
TEST(XdgAutostart, NotUsedAtStartUp) {
    QTemporaryDir config;
    test::RecordingLog log;
    XdgAutostart autostart(log, config.path() + "/autostart");
    test::MemoryDefaultsStore store;
    store.values[keys::launchAtLogin] = true;
    Settings settings(store, autostart);
    EXPECT_TRUE(settings.launchAtLogin());
    EXPECT_FALSE(QFileInfo::exists(autostart.entryPath()));
    settings.setLaunchAtLogin(true);
    EXPECT_TRUE(QFileInfo::exists(autostart.entryPath()));
}

}  // namespace
}  // namespace quillet
