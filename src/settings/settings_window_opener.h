#pragma once

namespace quillet {

class Updater;

// The single settings window, as the application shell reaches it.
class SettingsWindowOpener {
  public:
    virtual ~SettingsWindowOpener() = default;
    // Builds and brings the window to the front (a fresh one if none is showing).
    virtual void show(Updater* updater) = 0;
    // Hides the window if one exists (ordered out: not closed, not brought back later).
    virtual void orderOutIfExists() = 0;
};

}  // namespace quillet
