#include "app/shutter_sound.h"

namespace quillet {

void playShutterSound(SoundOutput& sound) {
    for (const char* path : kShutterSoundCandidates) {
        if (!sound.fileExists(path)) continue;
        if (sound.playFile(path)) return;
    }
    sound.beep();
}

}  // namespace quillet
