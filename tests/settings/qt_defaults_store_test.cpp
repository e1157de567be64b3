/*
 * Exercises a settings store backed by an INI file, using real files in a temporary folder for
 * each test. Changes go in through Settings or the store's own setters, and the results are read
 * from the raw bytes, from a second store, or from QSettings, so the on-disk form is checked
 * separately from the store's own reading of it. A recording log shows which problems were
 * reported, and in the quiet cases that none were. The last test runs a table of awkward files
 * through one fixed sequence: lay out the file, load it, store one change, then inspect the
 * folder.
 */
#include "adapters/qt/qt_defaults_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>

#include "settings/settings.h"
#include "support/fake_login_item.h"
#include "support/recording_log.h"

namespace quillet {
namespace {

// Gives an empty array when the file cannot be opened, so a nonexistent file and an empty one look
// the same to the caller.
QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Replaces whatever the file held; its folder must already exist. ASSERT_TRUE needs a void
// function and returns from this helper only, so after a failed open the calling test carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Matches a part of a line, so expectations can leave out text that varies, such as the temporary
// path.
bool logHas(const test::RecordingLog& log, const std::string& part) {
    for (const auto& l : log.lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

std::string joined(const test::RecordingLog& log) {
    std::string all;
    for (const auto& l : log.lines) all += l + "\n";
    return all;
}

TEST(QtDefaultsStore, WritesKeysInTheGeneralSectionAtOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath("quillet/quillet.conf");
    test::RecordingLog log;
    test::FakeLoginItem login;
    {
        // The quillet folder below the temporary one is not created here, so the first stored
        // value also depends on the store making it.
        QtDefaultsStore store(log, path, dir.path());
        Settings s(store, login);
        EXPECT_FALSE(QFile::exists(path));  // loading writes nothing
        s.setOutputMode(OutputMode::popupOnly);
        s.setShutterSound(false);
        store.setText(keys::resultPopupSize, "{412, 300}");
        const QString text = QString::fromUtf8(readAll(path));  // written before it returns
        EXPECT_TRUE(text.startsWith("[General]")) << text.toStdString();
        EXPECT_TRUE(text.contains("outputMode=popup"));
        EXPECT_TRUE(text.contains("shutterSound=false"));
        // The masked bits are zero only if other users may neither read nor write the file.
        EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
    }
    // The first store is gone by now, so these values can only have come from the file.
    // showNotification was never set and shows its default.
    QtDefaultsStore again(log, path, dir.path());
    Settings s(again, login);
    EXPECT_EQ(s.outputMode(), OutputMode::popupOnly);
    EXPECT_FALSE(s.shutterSound());
    EXPECT_TRUE(s.showNotification());
    EXPECT_EQ(again.text(keys::resultPopupSize), "{412, 300}");
    EXPECT_TRUE(log.lines.empty()) << joined(log);
}

TEST(QtDefaultsStore, ReadsHandWrittenValuesLeniently) {
    QTemporaryDir dir;
    const QString path = dir.filePath("quillet.conf");
    // The size is deliberately left unquoted: Qt's own INI reader would split it at the comma into
    // a list, whereas this store must return the whole text. The booleans cover 0, yes and a word
    // that is neither, which reads as false although its key is present.
    writeFile(path,
              "[General]\nresultPopupSize={500, 400}\nshutterSound=0\nshowNotification=yes\n"
              "hotkeyEnabled=maybe\n");
    test::RecordingLog log;
    QtDefaultsStore store(log, path, dir.path());
    EXPECT_EQ(store.text("resultPopupSize"), "{500, 400}");
    EXPECT_TRUE(store.hasValue("shutterSound"));
    EXPECT_FALSE(store.boolean("shutterSound"));
    EXPECT_TRUE(store.boolean("showNotification"));
    EXPECT_FALSE(store.boolean("hotkeyEnabled"));
    EXPECT_FALSE(store.hasValue("launchAtLogin"));
}

// Files written by Qt's own INI writer (earlier versions of the program) read the same, and
// what the store writes reads the same through Qt.
TEST(QtDefaultsStore, ReadsAndWritesQtsIniForm) {
    // Each text strains one part of the INI syntax: commas separate lists, outer spaces get
    // trimmed, quotes and backslashes need escaping, a leading @ marks Qt's typed values, and a
    // semicolon starts a comment. The control character stands in a literal of its own because a
    // hex escape takes as many hex digits as follow, and c, a, f and e are all hex digits.
    const char* texts[] = {"cmd+shift+o",
                           "cmd+,",
                           "{{120, 300}, {380, 420}}",
                           " lead",
                           "a\"b\\c",
                           "@at",
                           "semi;colon",
                           "",
                           "line\nbreak",
                           "\x01"
                           "cafe",
                           "\xc3\xa9t\xc3\xa9"};
    QTemporaryDir dir;
    const QString byQt = dir.filePath("qt.conf");
    const QString byStore = dir.filePath("store.conf");
    test::RecordingLog log;
    {
        // QSettings may hold its changes back until it is destroyed, so this block must end before
        // the other reader opens qt.conf.
        QSettings qt(byQt, QSettings::IniFormat);
        QtDefaultsStore store(log, byStore, dir.path());
        for (int i = 0; i < int(std::size(texts)); ++i) {
            qt.setValue(QString("k%1").arg(i), QString::fromUtf8(texts[i]));
            store.setText("k" + std::to_string(i), texts[i]);
        }
        qt.setValue("flag", true);
        store.setBoolean("flag", true);
    }
    QtDefaultsStore fromQt(log, byQt, dir.path());
    QSettings fromStore(byStore, QSettings::IniFormat);
    for (int i = 0; i < int(std::size(texts)); ++i) {
        EXPECT_EQ(fromQt.text("k" + std::to_string(i)), texts[i]) << texts[i];
        // A wrongly quoted comma shows up here: "cmd+," would load as a list of two strings, for
        // which toString() gives an empty string.
        EXPECT_EQ(fromStore.value(QString("k%1").arg(i)).toString().toStdString(), texts[i]);
    }
    EXPECT_TRUE(fromQt.boolean("flag"));
    EXPECT_TRUE(fromStore.value("flag").toBool());
    EXPECT_TRUE(log.lines.empty()) << joined(log);
}

TEST(QtDefaultsStore, AnUnwritableLocationIsLoggedOnce) {
    // A plain file where the settings folder should be: nothing can be written below it.
    QTemporaryDir dir;
    // This blocks writing even for root, who would pass a mere permission check: no folder can be
    // made where a plain file has the name.
    writeFile(dir.filePath("quillet"), "");
    test::RecordingLog log;
    QtDefaultsStore store(log, dir.filePath("quillet/quillet.conf"), dir.path());
    test::FakeLoginItem login;
    Settings s(store, login);
    EXPECT_EQ(s.outputMode(), OutputMode::both);
    s.setShutterSound(false);
    s.setShutterSound(true);
    // The last value set still reads back, though neither change reached the disk.
    EXPECT_TRUE(s.shutterSound());
    // Two changes failed but one line is expected. ASSERT stops the test here because the next
    // check indexes the first line.
    ASSERT_EQ(log.lines.size(), 1u) << joined(log);
    EXPECT_NE(log.lines[0].find("could not write"), std::string::npos);
}

// What the user finds in the folder after the program read a hostile settings file and then
// stored one change (shutterSound=false).
struct Hostile {
    const char* name;
    // Lays out the file at `path` inside the config folder `dir`; false when this machine
    // cannot make it (a device node needs root).
    std::function<bool(const QString& dir, const QString& path)> make;
    // A raw value that outputModeFromRawValue must know, since the test dereferences its result
    // unchecked. "popup" means the file was used, "both" that the defaults were.
    const char* loadedOutputMode;     // what the program starts with
    // Each part must occur in some line, and further lines are allowed. An empty list is stricter:
    // the log must then be empty.
    std::vector<std::string> logged;  // parts of the log
    std::function<void(const QString& dir, const QString& path)> afterWrite;
};

const QByteArray kUserFile =
    "; written by hand\n[General]\n# the mode I like\noutputMode=popup\nmyOwnKey=1\n"
    "a line without a key\n\n[Other]\nx=y\n";

// In the make callbacks, "return writeFile(...), true" uses the comma operator, because writeFile
// returns void while the callback must report success.
std::vector<Hostile> hostileFiles() {
    return {
        {"comments and unknown lines",
         [](const QString&, const QString& p) { return writeFile(p, kUserFile), true; },
         "popup",
         {},
         [](const QString&, const QString& p) {
             QByteArray expected = kUserFile;
             // The new key goes right after the last key=value line of [General], ahead of the
             // keyless line and the next section; everything else must stay byte for byte.
             expected.replace("myOwnKey=1\n", "myOwnKey=1\nshutterSound=false\n");
             EXPECT_EQ(readAll(p), expected);
         }},
        {"random bytes",
         [](const QString&, const QString& p) {
             return writeFile(p, QByteArray("\x93\xc3(\xff\x01\x7foutputMode=popup", 20)), true;
         },
         "both",
         {"could not be read (it is not UTF-8 text) and was kept as "},
         [](const QString&, const QString& p) {
             // The unreadable original survives unchanged under the new name, and the fresh file
             // holds just the one change, not a full set of defaults.
             EXPECT_EQ(readAll(p + ".corrupt"),
                       QByteArray("\x93\xc3(\xff\x01\x7foutputMode=popup", 20));
             EXPECT_EQ(readAll(p), "[General]\nshutterSound=false\n");
         }},
        {"a second corrupt file keeps the first copy",
         [](const QString&, const QString& p) {
             // With .corrupt and .corrupt.1 both taken, the next free name is .corrupt.2, which
             // the log must mention.
             writeFile(p + ".corrupt", "first");
             writeFile(p + ".corrupt.1", "second");
             // The unclosed section header spoils the whole file: the well-formed outputMode line
             // below it is not used either.
             return writeFile(p, "[General\noutputMode=popup\n"), true;
         },
         "both",
         {".corrupt.2; using the defaults"},
         [](const QString&, const QString& p) {
             EXPECT_EQ(readAll(p + ".corrupt"), "first");
             EXPECT_EQ(readAll(p + ".corrupt.1"), "second");
             EXPECT_EQ(readAll(p + ".corrupt.2"), "[General\noutputMode=popup\n");
         }},
        {"an absurdly large file",
         [](const QString&, const QString& p) {
             QFile f(p);
             if (!f.open(QIODevice::WriteOnly)) return false;
             // Each line is 2 + 1000 + 1 = 1003 bytes, so 51,200 of them make 51,353,600 bytes,
             // far over the 1024 KiB limit. They are all comments, leaving size as the reason for
             // refusal.
             const QByteArray line = "; " + QByteArray(1000, 'x') + "\n";
             for (int i = 0; i < 50 * 1024; ++i) f.write(line);
             return true;
         },
         "both",
         {"could not be read (it is larger than 1024 KiB)"},
         [](const QString&, const QString& p) {
             EXPECT_GT(QFileInfo(p + ".corrupt").size(), 50'000'000);
             EXPECT_EQ(readAll(p), "[General]\nshutterSound=false\n");
         }},
        {"a FIFO",
         [](const QString&, const QString& p) { return ::mkfifo(qPrintable(p), 0600) == 0; },
         "both",
         {"is a FIFO, not a regular file; using the defaults", "could not write"},
         [](const QString&, const QString& p) {
             // An ordinary open of a FIFO waits for the other end, so getting this far shows that
             // neither loading nor storing hung. For the same reason the check looks at the file
             // type and does not call readAll.
             EXPECT_TRUE(QFileInfo(p).exists() && !QFileInfo(p).isFile());  // still the FIFO
         }},
        {"a link to a device node",
         [](const QString& d, const QString& p) {
             // A node like /dev/zero, made here so that nothing of the machine is at stake.
             const QString node = d + "/zero";
             // Reading such a node never reaches an end, so following the link could run forever.
             // Making one needs privileges, and a failure here skips the case.
             if (::mknod(qPrintable(node), S_IFCHR | 0666, makedev(1, 5)) != 0) return false;
             return QFile::link(node, p);
         },
         "both",
         {"is a link to ", ", a device; it is not followed"},
         [](const QString& d, const QString& p) {
             struct stat st {};
             // lstat examines the node itself, proving that the write replaced the link and not
             // its target.
             ASSERT_EQ(::lstat(qPrintable(d + "/zero"), &st), 0);
             EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node was replaced";
             EXPECT_FALSE(QFileInfo(p).isSymLink());
             EXPECT_EQ(readAll(p), "[General]\nshutterSound=false\n");
         }},
        {"a link to a file outside the config folder",
         [](const QString& d, const QString& p) {
             QDir(d).mkdir("outside");
             // The target is a valid settings file on purpose: if the link were followed, the mode
             // would load as popup and not as both.
             writeFile(d + "/outside/notes.txt", "[General]\noutputMode=popup\n");
             QDir(d).mkdir("config");
             return QFile::link(d + "/outside/notes.txt", p);
         },
         "both",
         {"outside "},
         [](const QString& d, const QString& p) {
             EXPECT_EQ(readAll(d + "/outside/notes.txt"), "[General]\noutputMode=popup\n");
             EXPECT_FALSE(QFileInfo(p).isSymLink());
         }},
        {"a link to the user's file in the config folder",
         [](const QString& d, const QString& p) {
             QDir(d).mkpath("config/dotfiles");
             writeFile(d + "/config/dotfiles/quillet.conf", "[General]\noutputMode=popup\n");
             return QFile::link(d + "/config/dotfiles/quillet.conf", p);
         },
         "popup",
         {},
         [](const QString& d, const QString& p) {
             // A target within the config folder is followed both ways: its values load, and the
             // change is written into it while the link stays in place.
             EXPECT_TRUE(QFileInfo(p).isSymLink());
             EXPECT_EQ(readAll(d + "/config/dotfiles/quillet.conf"),
                       "[General]\noutputMode=popup\nshutterSound=false\n");
         }},
        {"a link to nothing",
         [](const QString& d, const QString& p) { return QFile::link(d + "/gone", p); },
         "both",
         {"it is not followed"},
         [](const QString& d, const QString& p) {
             // Writing through the dangling link would have created its target; the link must give
             // way to a regular file instead.
             EXPECT_FALSE(QFileInfo::exists(d + "/gone"));
             EXPECT_EQ(readAll(p), "[General]\nshutterSound=false\n");
         }},
    };
}

TEST(QtDefaultsStore, HostileFilesLoseNothingAndNeverBlock) {
    for (const Hostile& c : hostileFiles()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // The config folder is dir/config; the settings file sits right in it.
        QDir(dir.path()).mkdir("config");
        const QString folder = dir.filePath("config");
        const QString path = folder + "/quillet.conf";
        // The callbacks receive the temporary folder, which is the parent of config, so a case can
        // place files outside the folder the store is given.
        if (!c.make(dir.path(), path)) {
            std::printf("skipped (needs privileges): %s\n", c.name);
            continue;
        }
        test::RecordingLog log;
        test::FakeLoginItem login;
        {
            // The third argument is the folder that decides whether a link's target counts as
            // inside or outside.
            QtDefaultsStore store(log, path, folder);
            Settings s(store, login);
            EXPECT_EQ(s.outputMode(), *outputModeFromRawValue(c.loadedOutputMode));
            s.setShutterSound(false);
        }
        for (const std::string& part : c.logged) EXPECT_TRUE(logHas(log, part)) << joined(log);
        if (c.logged.empty()) {
            EXPECT_TRUE(log.lines.empty()) << joined(log);
        }
        // Runs once the store and settings are destroyed, so it sees the final state of the
        // folder, including anything done on destruction.
        c.afterWrite(dir.path(), path);
    }
}

}  // namespace
}  // namespace quillet
