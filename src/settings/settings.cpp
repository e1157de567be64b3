/*
 * Loads the preferences into memory and sends every later change down one path. Each setter hands
 * assign a value and a small write function; assign calls the general subscribers, then the
 * property's own, and only then updates the cached value and writes it out. The store and the
 * login item are held by reference, so both must outlive this object.
 */
#include "settings/settings.h"

namespace quillet {

namespace {
// For settings that are on by default: boolean alone gives false for an absent key, which would
// look like a stored false.
bool presentOr(DefaultsStore& store, const char* key, bool fallback) {
    return store.hasValue(key) ? store.boolean(key) : fallback;
}
}  // namespace

Settings::Settings(DefaultsStore& store, LoginItem& loginItem)
    : store_(store), loginItem_(loginItem) {
    const std::string mode = store.text(keys::outputMode).value_or("");
    // Only the two other raw values select another mode; any other text means `both`.
    outputMode_.value = outputModeFromRawValue(mode).value_or(OutputMode::both);
    shutterSound_.value = presentOr(store, keys::shutterSound, true);
    showNotification_.value = presentOr(store, keys::showNotification, true);
    // These two are off by default, which is what boolean already gives for an absent key.
    launchAtLogin_.value = store.boolean(keys::launchAtLogin);
    hotkeyEnabled_.value = store.boolean(keys::hotkeyEnabled);
    hotkeyString_.value = store.text(keys::hotkeyString).value_or(kDefaultHotkeyString);
}

// Announce, take the value, write. When a subscriber assigns the same property again while
// this announcement runs, that inner assignment wins: the outer one stops announcing and
// neither takes nor writes its value.
template <class T>
void Settings::assign(Property<T>& property, T value, const std::function<void(const T&)>& write) {
    // Each assignment takes its own number. If the outer one gets 5 and a subscriber assigns
    // again, the count becomes 6 and the outer check fails from then on.
    const std::uint64_t mine = ++property.assignments;
    const auto stillCurrent = [&property, mine] { return property.assignments == mine; };
    willChange_.call();
    if (!stillCurrent()) return;
    property.subscribers.call(stillCurrent, value);
    // The call above also returns when it was stopped early, and it does not ask again after the
    // last subscriber, so the check is repeated before the value is taken.
    if (!stillCurrent()) return;
    property.value = value;
    write(value);
}

template <class T>
Subscription Settings::subscribe(Property<T>& property, std::function<void(const T&)> f,
                                 Delivery d) {
    // This has to come first, because the next line moves `f` away.
    if (d == Delivery::currentThenChanges) f(property.value);
    return property.subscribers.add(std::move(f));
}

void Settings::setOutputMode(OutputMode v) {
    assign<OutputMode>(outputMode_, v, [this](const OutputMode& m) {
        store_.setText(keys::outputMode, std::string(rawValue(m)));
    });
}
void Settings::setShutterSound(bool v) {
    assign<bool>(shutterSound_, v,
                 [this](const bool& b) { store_.setBoolean(keys::shutterSound, b); });
}
void Settings::setShowNotification(bool v) {
    assign<bool>(showNotification_, v,
                 [this](const bool& b) { store_.setBoolean(keys::showNotification, b); });
}
void Settings::setLaunchAtLogin(bool v) {
    assign<bool>(launchAtLogin_, v, [this](const bool& b) {
        // The choice is stored before the login item is touched. An assignment overtaken by an
        // inner one does neither.
        store_.setBoolean(keys::launchAtLogin, b);
        loginItem_.update(b);
    });
}
void Settings::setHotkeyEnabled(bool v) {
    assign<bool>(hotkeyEnabled_, v,
                 [this](const bool& b) { store_.setBoolean(keys::hotkeyEnabled, b); });
}
void Settings::setHotkeyString(std::string v) {
    assign<std::string>(hotkeyString_, std::move(v),
                        [this](const std::string& s) { store_.setText(keys::hotkeyString, s); });
}

Subscription Settings::onOutputMode(std::function<void(const OutputMode&)> f, Delivery d) {
    return subscribe(outputMode_, std::move(f), d);
}
Subscription Settings::onShutterSound(std::function<void(const bool&)> f, Delivery d) {
    return subscribe(shutterSound_, std::move(f), d);
}
Subscription Settings::onShowNotification(std::function<void(const bool&)> f, Delivery d) {
    return subscribe(showNotification_, std::move(f), d);
}
Subscription Settings::onLaunchAtLogin(std::function<void(const bool&)> f, Delivery d) {
    return subscribe(launchAtLogin_, std::move(f), d);
}
Subscription Settings::onHotkeyEnabled(std::function<void(const bool&)> f, Delivery d) {
    return subscribe(hotkeyEnabled_, std::move(f), d);
}
Subscription Settings::onHotkeyString(std::function<void(const std::string&)> f, Delivery d) {
    return subscribe(hotkeyString_, std::move(f), d);
}
// There is no value to hand over, so `f` first runs at the next assignment.
Subscription Settings::onWillChange(std::function<void()> f) {
    return willChange_.add(std::move(f));
}

}  // namespace quillet
