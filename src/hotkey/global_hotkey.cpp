#include "hotkey/global_hotkey.h"

#include <utility>

namespace quillet {

namespace {
constexpr const char* kNotTrusted =
    "GlobalHotkey: the desktop has not yet allowed Quillet to watch the keyboard";
constexpr const char* kNotTrustedNote =
    "The desktop has not allowed Quillet to watch the keyboard.";
constexpr const char* kNoKeyGrabs =
    "GlobalHotkey: this session does not let programs grab keys; bind \"quillet --capture\" "
    "to a key in the desktop's keyboard settings";
constexpr const char* kNoKeyGrabsNote =
    "This desktop does not let programs grab keys: bind \u201Cquillet --capture\u201D to a key "
    "in its keyboard settings.";
}  // namespace

// The combination in the words a Linux desktop uses, for the refusal messages.
std::string GlobalHotkey::combinationName() const {
    auto written = writeHotkeyString(modifiers_, keyCode_);
    return keyNamesString(written ? *written : "");
}

void GlobalHotkey::reportRefusal() {
    if (!grabs_.grabsKeys()) {
        log_.write(kNoKeyGrabs);
        if (status_) status_->setProblem(kNoKeyGrabsNote);
        return;
    }
    const std::string name = combinationName();
    log_.write("GlobalHotkey: the shortcut " + name +
               " is taken by another program; choose another one in Quillet's settings");
    if (status_) status_->setProblem(name + " is taken by another program.");
}

std::shared_ptr<GlobalHotkey> GlobalHotkey::make(std::function<void()> action,
                                                 AccessibilityTrust& trust,
                                                 KeyboardGrabSource& grabs, MainQueue& mainQueue,
                                                 Log& log, ShortcutStatus* status) {
    return std::make_shared<GlobalHotkey>(Token{}, std::move(action), trust, grabs, mainQueue, log,
                                          status);
}

GlobalHotkey::GlobalHotkey(Token, std::function<void()> action, AccessibilityTrust& trust,
                           KeyboardGrabSource& grabs, MainQueue& mainQueue, Log& log,
                           ShortcutStatus* status)
    : action_(std::move(action)),
      trust_(trust),
      grabs_(grabs),
      mainQueue_(mainQueue),
      log_(log),
      status_(status) {}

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
        stop();
        reportRefusal();
    }
}

void GlobalHotkey::start() {
    if (keyboardGrab_) return;
    if (!trust_.isTrustedPromptingUser()) {
        log_.write(kNotTrusted);
        if (status_) status_->setProblem(kNotTrustedNote);
        if (onPermissionDenied_) onPermissionDenied_();
        return;
    }
    // The callback holds the listener unowned: the grab is removed before the listener goes.
    auto grab = grabs_.createGrab(KeyCombination{keyCode_, modifiers_},
                                  [this](const GrabEvent& event) { return handle(event); });
    if (!grab) {
        reportRefusal();
        return;
    }
    keyboardGrab_ = std::move(grab);
    keyboardGrab_->setEnabled(true);
    if (status_) status_->clear();
}

// Stopping ends a problem too: a shortcut that is off is not expected to work.
void GlobalHotkey::stop() {
    if (keyboardGrab_) keyboardGrab_->setEnabled(false);
    keyboardGrab_.reset();
    if (status_) status_->clear();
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
    return GlobalHotkey::make(std::move(action), trust_, grabs_, mainQueue_, log_, status_);
}

}  // namespace quillet
