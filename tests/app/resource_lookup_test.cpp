/*
 * Checks the search for the resource bundle against an in-memory file system that records the
 * paths it is asked about, so that both the answer and the order of the questions are pinned down.
 * The parameterised cases run findDataDirectory over four locations and compare the bundle path or
 * the failure message. The DataDirectoryOnce tests check that the first answer is kept and that a
 * failed search reaches the stop callback. The last test checks that a resource path is handed out
 * just for files that exist.
 */
#include "app/resource_lookup.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace quillet {
namespace {

// Directories and files by path; every question is recorded.
class FakeFileSystem final : public ResourceFileSystem {
  public:
    std::set<std::string> dirs;
    std::set<std::string> files;
    // Shared by both kinds of question, in call order and with repeats kept, because a path asked
    // twice is part of what the cases expect.
    std::vector<std::string> asked;
    bool isDirectory(const std::string& path) override {
        asked.push_back(path);
        return dirs.count(path) > 0;
    }
    bool isFile(const std::string& path) override {
        asked.push_back(path);
        return files.count(path) > 0;
    }
};

// The first three places are parent directories to which the lookup adds the bundle's name, while
// the fourth is already the whole bundle path. So "/opt/q/bin" is asked as kExe, but kBuild is
// asked as it stands.
const ResourceLocations kWhere{"/usr/share/quillet", "/opt/q/bin", "/opt/q/lib",
                               "/build/Quillet_Quillet.bundle"};
const std::string kInstalled = "/usr/share/quillet/Quillet_Quillet.bundle";
const std::string kExe = "/opt/q/bin/Quillet_Quillet.bundle";
const std::string kCode = "/opt/q/lib/Quillet_Quillet.bundle";
const std::string kBuild = "/build/Quillet_Quillet.bundle";

struct LookupCase {
    const char* name;
    ResourceLocations where;
    std::set<std::string> present;
    std::string expected;  // the bundle directory, or the failure message
    // The full list of questions: one too many, one too few or two swapped fail the case even when
    // the result is right.
    std::vector<std::string> asked;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class ResourceLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ResourceLookupTest, TriesCandidatesInOrder) {
    const LookupCase& c = GetParam();
    FakeFileSystem fs;
    // The set of files stays empty, so a bundle is found by asking for a directory, not for a
    // file.
    fs.dirs = c.present;
    ResourceLookupResult result = findDataDirectory(c.where, fs);
    // The result holds either a path or a failure. get_if gives null for a path, and the else
    // branch may then take the string without throwing.
    if (auto* failure = std::get_if<ResourceLookupFailure>(&result)) {
        EXPECT_EQ(failure->message, c.expected);
    } else {
        EXPECT_EQ(std::get<std::string>(result), c.expected);
    }
    EXPECT_EQ(fs.asked, c.asked);
}

// Two of the four places are named, the ones of the repeated last step; kInstalled and kCode are
// asked as well but do not appear in the text.
const std::string kStop =
    "could not load the data directory: from /opt/q/bin/Quillet_Quillet.bundle or "
    "/build/Quillet_Quillet.bundle";

// An empty location is skipped without a question: with just "/opt/q/bin" and kBuild given, the
// list is kExe, kExe, kBuild. A trailing slash is not doubled, so "/usr/share/quillet/" still asks
// for exactly kInstalled.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceLookupTest,
    ::testing::Values(
        LookupCase{"InstalledWinsOverCopies",
                   kWhere,
                   {kInstalled, kExe, kCode, kBuild},
                   kInstalled,
                   {kInstalled}},
        LookupCase{"ExecutableDirNext", kWhere, {kExe, kCode, kBuild}, kExe, {kInstalled, kExe}},
        LookupCase{"CodeDirThird", kWhere, {kCode, kBuild}, kCode, {kInstalled, kExe, kCode}},
        // The build tool's fallback asks beside the executable a second time, then the tree.
        LookupCase{
            "BuildTreeLast", kWhere, {kBuild}, kBuild, {kInstalled, kExe, kCode, kExe, kBuild}},
        LookupCase{"NothingStops", kWhere, {}, kStop, {kInstalled, kExe, kCode, kExe, kBuild}},
        LookupCase{"MissingPlacesSkipped",
                   {"", "/opt/q/bin", "", kBuild},
                   {kBuild},
                   kBuild,
                   {kExe, kExe, kBuild}},
        LookupCase{"TrailingSlashes",
                   {"/usr/share/quillet/", "", "", ""},
                   {kInstalled},
                   kInstalled,
                   {kInstalled}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataDirectoryOnce, SecondReadReturnsSameBundleWithoutAsking) {
    FakeFileSystem fs;
    fs.dirs = {kCode, kBuild};
    int stops = 0;
    DataDirectoryOnce once(kWhere, fs, [&](const std::string&) { ++stops; });
    const DataDirectory& first = once.get();
    EXPECT_EQ(first.directory(), kCode);
    const size_t askedAfterFirst = fs.asked.size();
    // A fresh search would now answer kInstalled, so kCode below can come from the kept result
    // alone.
    fs.dirs = {kInstalled};  // a better candidate appears later: not looked for again
    const DataDirectory& second = once.get();
    // Compares addresses, not contents: callers may hold on to the reference from an earlier
    // get().
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.directory(), kCode);
    EXPECT_EQ(fs.asked.size(), askedAfterFirst);
    EXPECT_EQ(stops, 0);
}

TEST(DataDirectoryOnceDeathTest, StopsWithMessageNamingBothFallbackPaths) {
    FakeFileSystem fs;
    // The callback ends the process instead of returning. _Exit skips destructors and buffered
    // output, which is fine here because stderr is unbuffered and the message is already out.
    DataDirectoryOnce once(kWhere, fs, [](const std::string& message) {
        fprintf(stderr, "%s\n", message.c_str());
        std::_Exit(3);
    });
    // The statement runs in a child process, so the exit does not take the test program with it.
    // Code 3 tells the callback's exit from a crash, and the text is matched as a regular
    // expression against stderr.
    EXPECT_EXIT(once.get(), ::testing::ExitedWithCode(3),
                "could not load the data directory: from /opt/q/bin/Quillet_Quillet.bundle or "
                "/build/Quillet_Quillet.bundle");
}

TEST(DataDirectory, PathForResourceOnlyWhenFileExists) {
    FakeFileSystem fs;
    // The bundle directory itself is not listed as present, so the answers below rest on the
    // questions about files.
    fs.files = {kBuild + "/menubar_icon.png", kBuild + "/symbols/lock.shield.svg"};
    DataDirectory bundle(kBuild, fs);
    EXPECT_EQ(bundle.pathForResource("menubar_icon", "png"), kBuild + "/menubar_icon.png");
    // The dot in the name is not taken for an extension: "lock.shield" and "svg" give
    // lock.shield.svg, inside the subdirectory of the third argument.
    EXPECT_EQ(bundle.pathForResource("lock.shield", "svg", "symbols"),
              kBuild + "/symbols/lock.shield.svg");
    EXPECT_EQ(bundle.pathForResource("menubar_icon", "svg"), std::nullopt);
    EXPECT_EQ(bundle.pathForResource("", "png"), std::nullopt);
}

}  // namespace
}  // namespace quillet
