#pragma once
#include <functional>
#include <string>

namespace quillet {

// The clipboard.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    // Clears it, then holds exactly `text` as plain text.
    virtual void setText(const std::string& text) = 0;
    // Calls `done` once, on the main thread, when it is known whether the desktop took the text
    // of the last setText: true when the clipboard holds it. Where a set cannot fail, at once.
    virtual void whenSettled(std::function<void(bool held)> done) { done(true); }
};

// Sound output for the shutter.
class SoundOutput {
  public:
    virtual ~SoundOutput() = default;
    virtual bool fileExists(const std::string& path) = 0;
    // Starts playing the file and returns at once; false when it cannot be played.
    virtual bool playFile(const std::string& path) = 0;
    virtual void beep() = 0;
};

// Screen-capture permission. On X11 capture is always allowed.
class ScreenCapturePermission {
  public:
    virtual ~ScreenCapturePermission() = default;
    virtual bool preflight() = 0;  // never prompts
    virtual bool request() = 0;    // may prompt; true when granted now
    // True once the user or the desktop has said no to the last request (the desktop portal
    // answers so); a wait for the permission then ends at once instead of running out.
    virtual bool refused() { return false; }
};

// Ends the program.
class Application {
  public:
    virtual ~Application() = default;
    virtual void terminate() = 0;
};

}  // namespace quillet
