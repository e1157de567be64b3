/*
 * Checks the sound adapter against real files: which paths count as existing, and that a failed
 * play is reported by the return value.
 */
#include "adapters/canberra/canberra_sound.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/shutter_sound.h"

namespace quillet {
namespace {

// Depends on the machine: the sound theme must be installed, and a failure prints the missing
// path.
TEST(CanberraSound, ShutterCandidatesAreFilesOfTheInstalledSoundTheme) {
    CanberraSound sound([] {});
    for (const char* path : kShutterSoundCandidates) EXPECT_TRUE(sound.fileExists(path)) << path;
}

TEST(CanberraSound, FileExistsOnlyForRegularFiles) {
    QTemporaryDir dir;
    QFile file(dir.filePath("a.oga"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    CanberraSound sound([] {});
    EXPECT_TRUE(sound.fileExists(file.fileName().toStdString()));
    EXPECT_FALSE(sound.fileExists(dir.path().toStdString()));
    EXPECT_FALSE(sound.fileExists(dir.filePath("missing.oga").toStdString()));
}

// The name ends like a sound file but the content is text, so existing is not enough: playFile
// must return false and leave an error message.
TEST(CanberraSound, FileThatIsNoSoundCannotBePlayed) {
    QTemporaryDir dir;
    QFile file(dir.filePath("not-a-sound.oga"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is text, not Ogg Vorbis\n");
    file.close();
    CanberraSound sound([] {});
    EXPECT_FALSE(sound.playFile(file.fileName().toStdString()));
    EXPECT_FALSE(sound.lastError().empty());
    EXPECT_FALSE(sound.playFile(dir.filePath("missing.oga").toStdString()));
}

}  // namespace
}  // namespace quillet
