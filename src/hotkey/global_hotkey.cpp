#include "hotkey/global_hotkey.h"

#include <utility>

namespace quillet {

namespace {
constexpr const char* kNotTrusted = "GlobalHotkey: Accessibility permission not yet granted";
constexpr const char* kGrabFailed =
    "GlobalHotkey: Failed to create event tap \u2014 Accessibility permission likely denied";
}  // namespace

std::shared_ptr<GlobalHotkey> GlobalHotkey::make(std::function<void()> action,
                                                 AccessibilityTrust& trust, KeyboardGrabSource& grabs,
                                                 MainQueue& mainQueue, Log& log) {
    return std::make_shared<GlobalHotkey>(Token{}, std::move(action), trust, grabs, mainQueue, log);
}

GlobalHotkey::GlobalHotkey(Token, std::function<void()> action, AccessibilityTrust& trust,
                           KeyboardGrabSource& grabs, MainQueue& mainQueue, Log& log)
    : action_(std::move(action)), trust_(trust), grabs_(grabs), mainQueue_(mainQueue), log_(log) {}

GlobalHotkey::~GlobalHotkey() { stop(); }

void GlobalHotkey::setOnPermissionDenied(std::function<void()> callback) {
    onPermissionDenied_ = std::move(callback);
}

void GlobalHotkey::configure(const std::string& hotkeyString) {
    const KeyCombination parsed = parseHotkeyString(hotkeyString);
    keyCode_ = parsed.keyCode;
    modifiers_ = parsed.modifiers;
    // A grab that grabs specific keys must follow; when the system refuses the new
    // combination the listener cannot keep its promise and stops, like a grab that could not
    // be created, so that a later start() tries again.
    if (keyboardGrab_ && !keyboardGrab_->watch(parsed)) {
        log_.write(kGrabFailed);
        stop();
    }
}

void GlobalHotkey::start() {
    if (keyboardGrab_) return;
    if (!trust_.isTrustedPromptingUser()) {
        log_.write(kNotTrusted);
        if (onPermissionDenied_) onPermissionDenied_();
        return;
    }
    // The callback holds the listener unowned: the grab is removed before the listener goes.
    auto grab = grabs_.createGrab(KeyCombination{keyCode_, modifiers_},
                               [this](const GrabEvent& event) { return handle(event); });
    if (!grab) {
        log_.write(kGrabFailed);
        return;
    }
    keyboardGrab_ = std::move(grab);
    keyboardGrab_->setEnabled(true);
}

void GlobalHotkey::stop() {
    if (keyboardGrab_) keyboardGrab_->setEnabled(false);
    keyboardGrab_.reset();
}

GrabVerdict GlobalHotkey::handle(const GrabEvent& event) {
    if (event.type != GrabEventType::keyDown) {
        if (keyboardGrab_) keyboardGrab_->setEnabled(true);
        return GrabVerdict::pass;
    }
    if (event.keyCode != keyCode_ || (event.flags & modifier::mask) != modifiers_)
        return GrabVerdict::pass;
    // The action runs after this callback has returned; the posted work keeps the listener.
    mainQueue_.post([self = shared_from_this()] {
        if (self->action_) self->action_();
    });
    return GrabVerdict::consume;
}

std::shared_ptr<HotkeyListener> GlobalHotkeyFactory::makeListener(std::function<void()> action) {
    return GlobalHotkey::make(std::move(action), trust_, grabs_, mainQueue_, log_);
}

}  // namespace quillet
