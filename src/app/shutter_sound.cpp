#include "app/shutter_sound.h"

namespace quillet {

namespace {
// Files of the freedesktop sound theme, best fit first.
constexpr std::array<const char*, 3> kCandidates = {
    "/usr/share/sounds/freedesktop/stereo/camera-shutter.oga",
    "/usr/share/sounds/freedesktop/stereo/screen-capture.oga",
    "/usr/share/sounds/freedesktop/stereo/complete.oga",
};
}  // namespace

void playShutterSound(SoundOutput& sound) {
    for (const char* path : kCandidates) {
        if (!sound.fileExists(path)) continue;
        if (sound.playFile(path)) return;
    }
    sound.beep();
}

}  // namespace quillet
