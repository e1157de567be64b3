#pragma once
// The user's six choices, loaded once from the defaults store, written back at every
// assignment and announced to subscribers. The program makes exactly one instance (in the
// composition root) and hands it to whoever needs it.
#include <cstdint>
#include <functional>
#include <string>

#include "settings/defaults_store.h"
#include "settings/login_item.h"
#include "settings/observable.h"
#include "settings/output_mode.h"

namespace quillet {

namespace keys {
inline constexpr const char* outputMode = "outputMode";
inline constexpr const char* shutterSound = "shutterSound";
inline constexpr const char* showNotification = "showNotification";
inline constexpr const char* launchAtLogin = "launchAtLogin";
inline constexpr const char* hotkeyEnabled = "hotkeyEnabled";
inline constexpr const char* hotkeyString = "hotkeyString";
inline constexpr const char* resultPopupSize = "resultPopupSize";
inline constexpr const char* settingsWindowFrame = "settingsWindowFrame";
}  // namespace keys

inline constexpr const char* kDefaultHotkeyString = "cmd+shift+o";

// Whether a new property subscriber first receives the value current when it subscribes.
enum class Delivery { currentThenChanges, changesOnly };

class Settings {
  public:
    // Reads every property; writes nothing, announces nothing, registers no login item.
    Settings(DefaultsStore& store, LoginItem& loginItem);
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    OutputMode outputMode() const { return outputMode_.value; }
    bool shutterSound() const { return shutterSound_.value; }
    bool showNotification() const { return showNotification_.value; }
    bool launchAtLogin() const { return launchAtLogin_.value; }
    bool hotkeyEnabled() const { return hotkeyEnabled_.value; }
    const std::string& hotkeyString() const { return hotkeyString_.value; }

    // Every assignment announces, stores and writes, also when the value is unchanged.
    void setOutputMode(OutputMode value);
    void setShutterSound(bool value);
    void setShowNotification(bool value);
    void setLaunchAtLogin(bool value);  // then updates the login item
    void setHotkeyEnabled(bool value);
    void setHotkeyString(std::string value);

    // Property subscribers receive the new value during the assignment, before the property
    // holds it (reading the property back there still gives the old value).
    Subscription onOutputMode(std::function<void(const OutputMode&)> f,
                              Delivery d = Delivery::currentThenChanges);
    Subscription onShutterSound(std::function<void(const bool&)> f,
                                Delivery d = Delivery::currentThenChanges);
    Subscription onShowNotification(std::function<void(const bool&)> f,
                                    Delivery d = Delivery::currentThenChanges);
    Subscription onLaunchAtLogin(std::function<void(const bool&)> f,
                                 Delivery d = Delivery::currentThenChanges);
    Subscription onHotkeyEnabled(std::function<void(const bool&)> f,
                                 Delivery d = Delivery::currentThenChanges);
    Subscription onHotkeyString(std::function<void(const std::string&)> f,
                                Delivery d = Delivery::currentThenChanges);

    // Told at every assignment of any property, before anything else happens.
    Subscription onWillChange(std::function<void()> f);

    DefaultsStore& defaults() { return store_; }

  private:
    template <class T>
    struct Property {
        T value;
        CallbackList<T> subscribers;
        std::uint64_t assignments = 0;
    };
    template <class T>
    void assign(Property<T>& property, T value, const std::function<void(const T&)>& write);
    template <class T>
    static Subscription subscribe(Property<T>& property, std::function<void(const T&)> f,
                                  Delivery d);

    DefaultsStore& store_;
    LoginItem& loginItem_;
    CallbackList<> willChange_;
    Property<OutputMode> outputMode_;
    Property<bool> shutterSound_;
    Property<bool> showNotification_;
    Property<bool> launchAtLogin_;
    Property<bool> hotkeyEnabled_;
    Property<std::string> hotkeyString_;
};

}  // namespace quillet
