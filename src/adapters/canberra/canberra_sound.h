#pragma once
#include <functional>
#include <string>

#include "platform/desktop_services.h"

struct ca_context;

namespace quillet {

// Sound output through libcanberra (PulseAudio or ALSA); `bell` rings the desktop bell, which
// belongs to the display connection, not to the sound server.
class CanberraSound final : public SoundOutput {
  public:
    explicit CanberraSound(std::function<void()> bell);
    ~CanberraSound() override;
    CanberraSound(const CanberraSound&) = delete;
    CanberraSound& operator=(const CanberraSound&) = delete;

    bool fileExists(const std::string& path) override;
    // Starts the file and returns at once. False when libcanberra cannot play it: no sound
    // server or device ("not available"), or a file it cannot read or decode.
    bool playFile(const std::string& path) override;
    void beep() override;

    // libcanberra's text for the last failed play, for diagnostics.
    const std::string& lastError() const { return lastError_; }

  private:
    std::function<void()> bell_;
    ca_context* context_ = nullptr;
    std::string lastError_;
};

}  // namespace quillet
