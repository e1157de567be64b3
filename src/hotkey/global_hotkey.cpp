#include "hotkey/global_hotkey.h"

#include <utility>

namespace quillet {

namespace {
constexpr const char* kNotTrusted = "GlobalHotkey: Accessibility permission not yet granted";
constexpr const char* kTapFailed =
    "GlobalHotkey: Failed to create event tap \u2014 Accessibility permission likely denied";
}  // namespace

std::shared_ptr<GlobalHotkey> GlobalHotkey::make(std::function<void()> action,
                                                 AccessibilityTrust& trust, KeyboardTapSource& taps,
                                                 MainQueue& mainQueue, Log& log) {
    return std::make_shared<GlobalHotkey>(Token{}, std::move(action), trust, taps, mainQueue, log);
}

GlobalHotkey::GlobalHotkey(Token, std::function<void()> action, AccessibilityTrust& trust,
                           KeyboardTapSource& taps, MainQueue& mainQueue, Log& log)
    : action_(std::move(action)), trust_(trust), taps_(taps), mainQueue_(mainQueue), log_(log) {}

GlobalHotkey::~GlobalHotkey() { stop(); }

void GlobalHotkey::setOnPermissionDenied(std::function<void()> callback) {
    onPermissionDenied_ = std::move(callback);
}

void GlobalHotkey::configure(const std::string& hotkeyString) {
    const KeyCombination parsed = parseHotkeyString(hotkeyString);
    keyCode_ = parsed.keyCode;
    modifiers_ = parsed.modifiers;
    // A tap that grabs specific keys must follow; when the system refuses the new
    // combination the listener cannot keep its promise and stops, like a tap that could not
    // be created, so that a later start() tries again.
    if (eventTap_ && !eventTap_->watch(parsed)) {
        log_.write(kTapFailed);
        stop();
    }
}

void GlobalHotkey::start() {
    if (eventTap_) return;
    if (!trust_.isTrustedPromptingUser()) {
        log_.write(kNotTrusted);
        if (onPermissionDenied_) onPermissionDenied_();
        return;
    }
    // The callback holds the listener unowned: the tap is removed before the listener goes.
    auto tap = taps_.createTap(KeyCombination{keyCode_, modifiers_},
                               [this](const TapEvent& event) { return handle(event); });
    if (!tap) {
        log_.write(kTapFailed);
        return;
    }
    eventTap_ = std::move(tap);
    eventTap_->setEnabled(true);
}

void GlobalHotkey::stop() {
    if (eventTap_) eventTap_->setEnabled(false);
    eventTap_.reset();
}

TapVerdict GlobalHotkey::handle(const TapEvent& event) {
    if (event.type != TapEventType::keyDown) {
        if (eventTap_) eventTap_->setEnabled(true);
        return TapVerdict::pass;
    }
    if (event.keyCode != keyCode_ || (event.flags & modifier::mask) != modifiers_)
        return TapVerdict::pass;
    // The action runs after this callback has returned; the posted work keeps the listener.
    mainQueue_.post([self = shared_from_this()] {
        if (self->action_) self->action_();
    });
    return TapVerdict::consume;
}

std::shared_ptr<HotkeyListener> GlobalHotkeyFactory::makeListener(std::function<void()> action) {
    return GlobalHotkey::make(std::move(action), trust_, taps_, mainQueue_, log_);
}

}  // namespace quillet
