#include "adapters/qt/qt_defaults_store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/fake_login_item.h"
#include "support/recording_log.h"
#include "settings/settings.h"

namespace quillet {
namespace {

QString readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

TEST(QtDefaultsStore, WritesKeysInTheGeneralSectionAtOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath("quillet/quillet.conf");
    test::RecordingLog log;
    test::FakeLoginItem login;
    {
        QtDefaultsStore store(log, path);
        Settings s(store, login);
        EXPECT_FALSE(QFile::exists(path));  // loading writes nothing
        s.setOutputMode(OutputMode::popupOnly);
        s.setShutterSound(false);
        store.setText(keys::resultPopupSize, "{412, 300}");
        const QString text = readAll(path);  // synced before the store is gone
        EXPECT_TRUE(text.startsWith("[General]")) << text.toStdString();
        EXPECT_TRUE(text.contains("outputMode=popup"));
        EXPECT_TRUE(text.contains("shutterSound=false"));
    }
    QtDefaultsStore again(log, path);
    Settings s(again, login);
    EXPECT_EQ(s.outputMode(), OutputMode::popupOnly);
    EXPECT_FALSE(s.shutterSound());
    EXPECT_TRUE(s.showNotification());
    EXPECT_EQ(again.text(keys::resultPopupSize), "{412, 300}");
    EXPECT_TRUE(log.lines.empty());
}

TEST(QtDefaultsStore, ReadsHandWrittenValuesLeniently) {
    QTemporaryDir dir;
    const QString path = dir.filePath("quillet.conf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\nresultPopupSize={500, 400}\nshutterSound=0\nshowNotification=yes\n"
            "hotkeyEnabled=maybe\n");
    f.close();
    test::RecordingLog log;
    QtDefaultsStore store(log, path);
    EXPECT_EQ(store.text("resultPopupSize"), "{500, 400}");
    EXPECT_TRUE(store.hasValue("shutterSound"));
    EXPECT_FALSE(store.boolean("shutterSound"));
    EXPECT_TRUE(store.boolean("showNotification"));
    EXPECT_FALSE(store.boolean("hotkeyEnabled"));
    EXPECT_FALSE(store.hasValue("launchAtLogin"));
}

TEST(QtDefaultsStore, AnUnwritableLocationIsLoggedOnce) {
    // A plain file where the settings folder should be: nothing can be written below it.
    QTemporaryDir dir;
    QFile blocker(dir.filePath("quillet"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    test::RecordingLog log;
    QtDefaultsStore store(log, dir.filePath("quillet/quillet.conf"));
    test::FakeLoginItem login;
    Settings s(store, login);
    EXPECT_EQ(s.outputMode(), OutputMode::both);
    s.setShutterSound(false);
    s.setShutterSound(true);
    EXPECT_FALSE(s.shutterSound() == false);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("could not write"), std::string::npos);
}

TEST(QtDefaultsStore, ACorruptFileGivesDefaultsAndIsKeptAside) {
    QTemporaryDir dir;
    const QString path = dir.filePath("quillet.conf");
    const QByteArray garbage("[General\noutputMode=popup\n\x01\xff\xfe[[[", 26);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(garbage);
    f.close();
    test::RecordingLog log;
    QtDefaultsStore store(log, path);
    test::FakeLoginItem login;
    Settings s(store, login);
    EXPECT_EQ(s.outputMode(), OutputMode::both);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("could not be read"), std::string::npos) << log.lines[0];
    QFile aside(path + ".corrupt");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), garbage);  // the user's file is not lost
    s.setShutterSound(false);
    EXPECT_TRUE(readAll(path).contains("shutterSound=false"));
}

}  // namespace
}  // namespace quillet
