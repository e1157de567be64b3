/*
 * Exercises the autostart entry on real temporary directories and judges it by the files and log
 * lines left behind. The text of an entry is checked by its exact Exec line, by
 * desktop-file-validate and by letting gio launch it. Failure cases go through Settings with a
 * fake store, so they also show that a failed write leaves the assigned value in place. When the
 * tests run as root, the cases that rest on file permissions move to a child process under another
 * user.
 */
#include "adapters/qt/xdg_autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "settings/settings.h"
#include "support/fake_defaults_store.h"
#include "support/fake_login_item.h"
#include "support/recording_log.h"

namespace quillet {
namespace {

const QString kEntryName = QStringLiteral(QUILLET_APP_ID ".desktop");

// Gives an empty string both for an empty file and for one that cannot be opened; a test that must
// tell them apart has to check for the file as well.
QString readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// desktop-file-validate's verdict: empty when the file is valid, otherwise its complaints.
QString validate(const QString& path) {
    QProcess p;
    p.start("desktop-file-validate", {path});
    // This is also false when the program could not be started, so a machine without the tool
    // fails with this text instead of passing on empty output.
    if (!p.waitForFinished(30000)) return "desktop-file-validate did not run";
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // A non-zero exit must not give an empty verdict, since empty means valid. Output with exit
    // code 0, such as a warning, still counts as a complaint below.
    if (p.exitCode() != 0)
        return out.isEmpty() ? "exit code " + QString::number(p.exitCode()) : out;
    return out.trimmed();
}

// Returns what follows "Exec=" on the first such line, still quoted and escaped, or an empty
// string when there is none; 5 is the length of that prefix.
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
    // The program defaults to the running executable. The comparison adds quotes but no escapes,
    // so it holds only while the test's own path has no character that needs one.
    EXPECT_EQ(execLine(text), '"' + QCoreApplication::applicationFilePath() + '"');
    // The temporary file of the atomic write is gone.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{kEntryName});

    autostart.update(true);  // enabling again rewrites the same entry
    EXPECT_EQ(readAll(entry), text);

    autostart.update(false);
    EXPECT_FALSE(QFileInfo::exists(entry));
    autostart.update(false);  // nothing to remove is no error
    // gtest evaluates the streamed part only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST(XdgAutostart, FollowsXdgConfigHome) {
    QTemporaryDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    test::RecordingLog log;
    // Without a directory argument the path comes from the environment, so the variable has to be
    // set before this line.
    XdgAutostart autostart(log);
    EXPECT_EQ(autostart.entryPath(), config.path() + "/autostart/" + kEntryName);
    autostart.update(true);
    EXPECT_TRUE(QFileInfo::exists(config.path() + "/autostart/" + kEntryName));
    // A null array means the variable was not set at all, which differs from being set to an empty
    // string.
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
        {"/opt/100%/quillet", R"(/usr/bin/env "/opt/100%%/quillet")"},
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
        // Closing flushes the text, which the validator, a separate process, might not see
        // otherwise.
        f.close();
        EXPECT_EQ(validate(file), "") << c.path;
    }
    // Nothing that could not be started from an Exec line is written at all.
    EXPECT_EQ(XdgAutostart::entryText("relative/quillet"), "");
    EXPECT_EQ(XdgAutostart::entryText("/opt/new\nline/quillet"), "");
    // The percent sign calls for env, and env would take an argument with = in it for a variable
    // assignment, not for the program to run.
    EXPECT_EQ(XdgAutostart::entryText("/opt/100%/a=b/quillet"), "");
}

// GLib's launcher (GNOME's session starts autostart entries with it) starts the program the
// entry names, whatever characters its path holds.
TEST(XdgAutostart, GLibsLauncherStartsTheEntryForAnyPath) {
    if (QStandardPaths::findExecutable("gio").isEmpty()) GTEST_SKIP() << "gio is not installed";
    // "50%25" would turn into "50%" if anything on the way decoded the path like a URL.
    const char* folders[] = {"plain",     "My Apps", "100%",       "50%25",
                             "$HOME `x`", "a\"b",    "back\\slash"};
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        QTemporaryDir dir;
        const QString program = dir.path() + "/" + QString::fromUtf8(folder) + "/quillet";
        const QString marker = dir.path() + "/started";
        QDir().mkpath(QFileInfo(program).path());
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script stands in for the program and writes $0, the path it was started by, to the
        // marker, so the comparison at the end shows any character that was lost or changed.
        script.write(("#!/bin/sh\nprintf '%s' \"$0\" > '" + marker + "'\n").toUtf8());
        // Linux refuses to execute a file that is still open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
        const QString entry = dir.path() + "/" + kEntryName;
        QFile f(entry);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(XdgAutostart::entryText(program).toUtf8());
        f.close();
        QProcess gio;
        gio.start("gio", {"launch", entry});
        ASSERT_TRUE(gio.waitForFinished(30000));
        EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
        QProcess wait;  // the program runs detached: wait for its mark
        // Polls 300 times, 0.1 seconds apart, so for about 30 seconds. -s asks for a non-empty
        // file because the shell creates the marker before printf fills it. The second "sh"
        // becomes $0, which makes the marker $1.
        wait.start(
            "sh", {"-c", "for i in $(seq 300); do [ -s \"$1\" ] && exit 0; sleep 0.1; done; exit 1",
                   "sh", marker});
        ASSERT_TRUE(wait.waitForFinished(60000));
        EXPECT_EQ(readAll(marker), program);
    }
}

// Assigns launchAtLogin through the settings store with its autostart directory at `dir`,
// which the case has made unusable. Empty when the failure was handled as it should be.
std::string assignAndCheck(const QString& dir, bool enabling) {
    // Problems are returned as text and not raised as gtest failures, because a forked child would
    // record those in its own copy of the test state, where the parent cannot see them.
    test::RecordingLog log;
    XdgAutostart autostart(log, dir);
    test::FakeDefaultsStore store;
    // An absent key already reads as false, so only the disabling case needs a stored value to
    // start from the opposite one.
    if (!enabling) store.values[keys::launchAtLogin] = true;
    Settings settings(store, autostart);
    settings.setLaunchAtLogin(enabling);
    const std::string prefix = "LaunchAtLogin toggle failed: ";
    if (log.lines.size() != 1) return "log lines: " + std::to_string(log.lines.size());
    if (log.lines[0].rfind(prefix, 0) != 0 || log.lines[0].size() <= prefix.size())
        return "log line: " + log.lines[0];
    if (settings.launchAtLogin() != enabling) return "the setting was not kept";
    if (store.boolean(keys::launchAtLogin) != enabling) return "the stored value was not kept";
    return {};
}

// Runs assignAndCheck as the unprivileged user "nobody" in a child process, for cases that
// rely on file permissions, which do not stop root.
std::string assignAndCheckAsNobody(const QString& dir, bool enabling) {
    constexpr uid_t kNobody = 65534;
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        // The group goes first: once setuid() has given up root, setgid() would be refused.
        std::string result = (setgid(kNobody) == 0 && setuid(kNobody) == 0)
                                 ? assignAndCheck(dir, enabling)
                                 : "cannot become nobody";
        // Success is sent as a word, so that the parent can tell it from a child that died before
        // writing anything.
        if (result.empty()) result = "ok";
        [[maybe_unused]] auto written = write(out[1], result.data(), result.size());
        // Returning would carry on the test run a second time in the child, and exit() would run
        // handlers and flush buffers copied from the parent.
        _exit(0);
    }
    // While the parent held its copy of the write end open, read() below would never report the
    // end of the data.
    close(out[1]);
    std::string result;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return result == "ok" ? std::string() : "as nobody: " + result;
}

// Each failure is one log line; the settings store keeps and stores the assigned value.
TEST(XdgAutostart, FailuresAreLoggedAndTheSettingStaysAsAssigned) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString blocked = config.path() + "/blocked";
    const QString entry = blocked + "/" + kEntryName;
    // Without write permission on the directory its files can be neither created nor removed,
    // while read and execute still allow them to be looked up.
    const auto readOnly = [&] {
        QFile::setPermissions(blocked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    };
    struct Case {
        const char* name;
        std::function<void()> prepare;  // makes the autostart directory unusable
        bool enabling;
        bool byPermissions;
    };
    const Case cases[] = {
        {"read-only directory",
         [&] {
             QDir().mkpath(blocked);
             readOnly();
         },
         true, true},
        {"entry in a read-only directory cannot be removed",
         [&] {
             QDir().mkpath(blocked);
             QFile f(entry);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.close();
             readOnly();
         },
         false, true},
        {"directory path is a file",
         [&] {
             QFile f(blocked);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
         },
         true, false},
        {"entry path is a directory (cannot be replaced)",
         [&] { QDir().mkpath(entry + "/inside"); }, true, false},
        {"entry path is a non-empty directory (cannot be removed)",
         [&] { QDir().mkpath(entry + "/inside"); }, false, false},
    };
    const bool root = geteuid() == 0;
    if (root) {  // let "nobody" reach the directory
        QFile::setPermissions(config.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                 QFileDevice::ExeOther);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory has to be writable before it can be emptied. In the first round there is
        // nothing here and the call has no effect.
        QFile::setPermissions(
            blocked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFileInfo(blocked).isDir() ? (void)QDir(blocked).removeRecursively()
                                   : (void)QFile::remove(blocked);
        c.prepare();
        if (c.byPermissions && root) {
            // The case is about missing write permission, so nobody has to own the directory: with
            // bits for the owner alone, another user could not even look inside.
            ASSERT_EQ(chown(blocked.toLocal8Bit().constData(), 65534, 65534), 0);
            EXPECT_EQ(assignAndCheckAsNobody(blocked, c.enabling), "");
        } else {
            EXPECT_EQ(assignAndCheck(blocked, c.enabling), "");
        }
        // Gives the write permission back, so that QTemporaryDir can delete the contents after the
        // last case.
        QFile::setPermissions(
            blocked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// A link in the entry's place is replaced by the entry; what it named stays as it was.
TEST(XdgAutostart, ALinkInPlaceOfTheEntryIsReplacedNeverWrittenThrough) {
    struct Case {
        const char* name;
        // Makes the link's target in `dir`; false when this machine cannot (a device needs root).
        std::function<bool(const QString& target)> make;
    };
    const Case cases[] = {
        {"a note of the user's",
         [](const QString& t) {
             QFile f(t);
             return f.open(QIODevice::WriteOnly) && f.write("my notes\n") == 9;
         }},
        {"a device node",
         [](const QString& t) {
             return ::mknod(t.toLocal8Bit().constData(), S_IFCHR | 0666, makedev(1, 5)) == 0;
         }},
        {"nothing", [](const QString&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir config;
        const QString dir = config.path() + "/autostart";
        QDir().mkpath(dir);
        const QString target = config.path() + "/notes.txt";
        if (!c.make(target)) continue;
        struct stat before {};
        // lstat() looks at the path itself. In the "nothing" case the link dangles and existed is
        // false, and the check after the update is that the target was not created through it.
        const bool existed = ::lstat(target.toLocal8Bit().constData(), &before) == 0;
        const QByteArray contents =
            existed && S_ISREG(before.st_mode) ? readAll(target).toUtf8() : QByteArray();
        const QString entry = dir + "/" + kEntryName;
        ASSERT_TRUE(QFile::link(target, entry));
        test::RecordingLog log;
        XdgAutostart autostart(log, dir, "/usr/bin/quillet");
        autostart.update(true);
        // isSymLink() tests the entry itself, so false means that the link is gone, not that it
        // leads to a file.
        EXPECT_FALSE(QFileInfo(entry).isSymLink());
        EXPECT_TRUE(readAll(entry).startsWith("[Desktop Entry]\n"));
        struct stat after {};
        EXPECT_EQ(::lstat(target.toLocal8Bit().constData(), &after) == 0, existed);
        if (existed) {
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_rdev, before.st_rdev);
            if (S_ISREG(after.st_mode)) {
                EXPECT_EQ(readAll(target).toUtf8(), contents);
            }
        }
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("the link is replaced by the entry"), std::string::npos);
    }
}

// Loading the settings never touches the login item, even with a stored true.
TEST(XdgAutostart, NotUsedAtStartUp) {
    QTemporaryDir config;
    test::RecordingLog log;
    XdgAutostart autostart(log, config.path() + "/autostart");
    test::FakeDefaultsStore store;
    store.values[keys::launchAtLogin] = true;
    // The store says true while no entry is on disk, so a file found before the assignment below
    // would have come from loading.
    Settings settings(store, autostart);
    EXPECT_TRUE(settings.launchAtLogin());
    EXPECT_FALSE(QFileInfo::exists(autostart.entryPath()));
    // Assigning the value the setting already has still reaches the login item, so the missing
    // entry is written.
    settings.setLaunchAtLogin(true);
    EXPECT_TRUE(QFileInfo::exists(autostart.entryPath()));
}

}  // namespace
}  // namespace quillet
