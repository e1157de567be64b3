#pragma once
#include <string>

#include "app/desktop_services.h"

struct ca_context;

namespace quillet {

// Sound output through libcanberra (PulseAudio or ALSA), and the desktop bell.
class CanberraSound final : public SoundOutput {
  public:
    CanberraSound();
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
    ca_context* context_ = nullptr;
    std::string lastError_;
};

}  // namespace quillet
