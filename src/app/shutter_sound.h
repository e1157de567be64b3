#pragma once
#include <array>

#include "platform/desktop_services.h"

namespace quillet {

// The sound files tried for the shutter, in order: files of the freedesktop sound theme.
inline constexpr std::array<const char*, 3> kShutterSoundCandidates = {
    "/usr/share/sounds/freedesktop/stereo/camera-shutter.oga",
    "/usr/share/sounds/freedesktop/stereo/screen-capture.oga",
    "/usr/share/sounds/freedesktop/stereo/complete.oga",
};

// Plays the first candidate that exists and can be played, without waiting for it; sounds
// the desktop bell when none can. Whether the shutter is wanted at all is the caller's check.
void playShutterSound(SoundOutput& sound);

}  // namespace quillet
