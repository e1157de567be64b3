/*
 * Checks how the program finds its resource bundle and what it does when there is none. Candidate
 * places are worked out from the running process, searched in a fixed order, and the first real
 * directory is kept for as long as the process runs. The tests on the search build small directory
 * trees in a temporary folder, so they can decide which candidates exist and change them
 * afterwards.
 */
#include "adapters/qt/quillet_resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace quillet {
namespace {

std::string str(const QString& s) { return s.toStdString(); }

TEST(QuilletResources, BuildTreeBundleHoldsTheTrayIconAtBothDensities) {
    const DataDirectory& bundle = quilletResources();
    // Repeated calls must return the very same object, not an equal copy.
    EXPECT_EQ(&bundle, &quilletResources());
    auto icon = bundle.pathForResource("menubar_icon", "png");
    auto twice = bundle.pathForResource("menubar_icon@2x", "png");
    ASSERT_TRUE(icon && twice);
    EXPECT_EQ(QImage(QString::fromStdString(*icon)).size(), QSize(18, 18));
    EXPECT_EQ(QImage(QString::fromStdString(*twice)).size(), QSize(36, 36));
}

TEST(QuilletResources, LocationsOfThisProcess) {
    ResourceLocations where = systemResourceLocations();
    EXPECT_EQ(where.installedDataDir,
              installedDataDirOf(where.executableDir, QUILLET_DATA_DIR_FROM_BINDIR));
    EXPECT_EQ(where.buildTreeBundle, QUILLET_BUILD_RESOURCE_DIR);
    // The code of this test is linked into the test executable.
    EXPECT_EQ(where.codeDir, where.executableDir);
    EXPECT_TRUE(QDir(QString::fromStdString(where.executableDir)).exists("qt_tests"));
}

// The paths are joined and tidied as text, so the directories need not exist. From "/opt/q/bin",
// "../../data/quillet" climbs two levels to "/opt" and gives "/opt/data/quillet"; a trailing slash
// does not count as a level. If either part is empty, so is the result.
TEST(QuilletResources, InstalledDataDirFollowsTheExecutable) {
    struct Case {
        std::string executableDir, fromBinDir, expected;
    } cases[] = {
        {"/usr/bin", "../share/quillet", "/usr/share/quillet"},
        {"/tmp/x/bin", "../share/quillet", "/tmp/x/share/quillet"},
        {"/opt/q/bin/", "../share/quillet", "/opt/q/share/quillet"},
        {"/opt/q/bin", "../../data/quillet", "/opt/data/quillet"},
        {"", "../share/quillet", ""},  // no executable path: the candidate is skipped
        {"/usr/bin", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(installedDataDirOf(c.executableDir, c.fromBinDir), c.expected)
            << c.executableDir << " + " << c.fromBinDir;
    }
}

TEST(QuilletResources, LoadableImagePathOnlyForReadableImages) {
    EXPECT_TRUE(loadableImagePath(quilletResources(), "menubar_icon", "png"));
    QTemporaryDir dir;
    LocalFileSystem files;
    DataDirectory bundle(str(dir.path()), files);
    QFile broken(dir.filePath("menubar_icon.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file has the right name and can be opened but does not decode as an image, so finding
    // the path alone is not enough.
    broken.write("\x89PNG but not really");
    broken.close();
    EXPECT_EQ(loadableImagePath(bundle, "menubar_icon", "png"), std::nullopt);
    EXPECT_EQ(loadableImagePath(bundle, "missing", "png"), std::nullopt);
}

class TempTree {
  public:
    std::string make(const QString& relative) {
        // Creates missing parent directories too; the whole tree is deleted together with the
        // QTemporaryDir.
        EXPECT_TRUE(QDir(dir.path()).mkpath(relative));
        return path(relative);
    }
    std::string path(const QString& relative) const { return str(dir.path() + "/" + relative); }
    QTemporaryDir dir;
};

TEST(DataDirectoryOnceOnDisk, FindsInOrderOnceAndKeepsIt) {
    TempTree t;
    ResourceLocations where{t.path("share/quillet"), t.path("bin"), t.path("lib"),
                            t.path("build/Quillet_Quillet.bundle")};
    // With a bundle in both bin and lib, the result shows which is tried first.
    t.make("bin/Quillet_Quillet.bundle");
    t.make("lib/Quillet_Quillet.bundle");
    // A file of the bundle's name is no bundle.
    t.make("share/quillet");
    QFile plain(QString::fromStdString(t.path("share/quillet/Quillet_Quillet.bundle")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    LocalFileSystem files;
    int stops = 0;
    DataDirectoryOnce once(where, files, [&](const std::string&) { ++stops; });
    const DataDirectory& found = once.get();
    EXPECT_EQ(found.directory(), t.path("bin/Quillet_Quillet.bundle"));

    // Later changes on disk do not move the bundle of this process.
    ASSERT_TRUE(
        QDir(QString::fromStdString(t.path("bin/Quillet_Quillet.bundle"))).removeRecursively());
    // The plain file has to go before a directory of the same name can be made. The first
    // candidate then becomes valid and the chosen one is gone, yet the answer must not change.
    ASSERT_TRUE(QFile::remove(plain.fileName()));
    t.make("share/quillet/Quillet_Quillet.bundle");
    EXPECT_EQ(&once.get(), &found);
    EXPECT_EQ(once.get().directory(), t.path("bin/Quillet_Quillet.bundle"));
    EXPECT_EQ(stops, 0);
}

TEST(DataDirectoryOnceOnDiskDeathTest, NoBundleAnywhereEndsTheProgramWithTheMessage) {
    TempTree t;
    ResourceLocations where{t.path("share/quillet"), t.path("bin"), t.path("lib"),
                            t.path("build/Quillet_Quillet.bundle")};
    LocalFileSystem files;
    // Constructing the object with no bundle on disk does not end the program; only the first
    // get() does.
    DataDirectoryOnce once(where, files, stopWithoutResources);
    const std::string message = "could not load the data directory: from " +
                                t.path("bin/Quillet_Quillet.bundle") + " or " +
                                t.path("build/Quillet_Quillet.bundle");
    // The call runs in a child process, so the exit with code 1 does not end the test run. The
    // message is matched as a part of the error output.
    EXPECT_EXIT(once.get(), ::testing::ExitedWithCode(1), ::testing::HasSubstr(message));
}

}  // namespace
}  // namespace quillet
