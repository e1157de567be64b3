#pragma once
#include <array>

#include "app/desktop_services.h"

namespace quillet {

// Plays the first candidate sound that can be played, else the desktop bell.
void playShutterSound(SoundOutput& sound);

}  // namespace quillet
