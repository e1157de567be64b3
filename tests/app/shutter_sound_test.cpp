/*
 * Checks which sound files are tried for the shutter, in what order, and when the bell takes over.
 * The fake answers from two sets and writes play attempts and the bell into one list, so each case
 * compares the complete sequence.
 */
#include "app/shutter_sound.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace quillet {
namespace {

class FakeSound final : public SoundOutput {
  public:
    // Kept apart from playable so that a file can exist and still fail to play.
    std::set<std::string> present;
    std::set<std::string> playable;
    std::vector<std::string> events;
    // Not recorded, so the tests leave open when and how often existence is asked.
    bool fileExists(const std::string& path) override { return present.count(path) > 0; }
    bool playFile(const std::string& path) override {
        events.push_back("play " + path);
        return playable.count(path) > 0;
    }
    void beep() override { events.push_back("beep"); }
};

// Defined above the cases because static objects of one file are initialised from top to bottom,
// and the cases build their strings from these.
const std::string c1 = kShutterSoundCandidates[0];
const std::string c2 = kShutterSoundCandidates[1];
const std::string c3 = kShutterSoundCandidates[2];

struct SoundCase {
    const char* name;
    std::set<std::string> present;
    std::set<std::string> playable;
    std::vector<std::string> expected;
};
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class ShutterSoundTest : public ::testing::TestWithParam<SoundCase> {};

TEST_P(ShutterSoundTest, TriesCandidatesInOrderThenBell) {
    const SoundCase& c = GetParam();
    FakeSound sound;
    sound.present = c.present;
    sound.playable = c.playable;
    playShutterSound(sound);
    EXPECT_EQ(sound.events, c.expected);
}

// A missing file is passed over without an attempt, and a failed attempt leads to the next
// candidate. The bell comes after the last one has failed: with three files present and none
// playable there are three "play" entries, then "beep".
INSTANTIATE_TEST_SUITE_P(
    Cases, ShutterSoundTest,
    ::testing::Values(SoundCase{"AllPresentFirstPlays", {c1, c2, c3}, {c1, c2, c3}, {"play " + c1}},
                      SoundCase{"OnlySecondPresent", {c2}, {c2}, {"play " + c2}},
                      SoundCase{"FirstCannotPlay", {c1, c2}, {c2}, {"play " + c1, "play " + c2}},
                      SoundCase{"NoSoundServer",
                                {c1, c2, c3},
                                {},
                                {"play " + c1, "play " + c2, "play " + c3, "beep"}},
                      SoundCase{"NoneThere", {}, {}, {"beep"}},
                      SoundCase{"OnlyThird", {c3}, {c3}, {"play " + c3}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillet
