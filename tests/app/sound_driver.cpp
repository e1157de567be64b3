// Test driver for the shutter sound: plays it once through libcanberra, the way the program
// does, prints each step (which candidate exists, which played, or the bell), and stays up
// long enough for the sound to finish before it exits.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "adapters/canberra/canberra_sound.h"
#include "app/shutter_sound.h"

namespace {

// Passes every call on to the real output and prints it.
class ReportingSound final : public quillet::SoundOutput {
  public:
    bool fileExists(const std::string& path) override {
        const bool exists = real.fileExists(path);
        std::printf("exists %s %s\n", path.c_str(), exists ? "yes" : "no");
        return exists;
    }
    bool playFile(const std::string& path) override {
        const bool played = real.playFile(path);
        std::printf("play %s %s%s\n", path.c_str(),
                    played ? "ok" : "failed: ", played ? "" : real.lastError().c_str());
        return played;
    }
    void beep() override {
        std::printf("beep\n");
        real.beep();
    }
    quillet::CanberraSound real{[] { QApplication::beep(); }};
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ReportingSound sound;
    quillet::playShutterSound(sound);
    std::fflush(stdout);
    // The shutter is under a second long; the sound stops when the process ends.
    QTimer::singleShot(1500, &app, &QApplication::quit);
    return app.exec();
}
