#include "app/app_delegate.h"

#include "app/shutter_sound.h"

namespace quillet {

std::shared_ptr<AppDelegate> AppDelegate::make(AppServices services) {
    return std::shared_ptr<AppDelegate>(new AppDelegate(std::move(services)));
}

// Wraps a member call so that it does nothing once the delegate is gone.
template <class F>
auto AppDelegate::weakly(F f) {
    return [weak = weak_from_this(), f](auto&&... args) {
        if (auto self = weak.lock()) f(*self, std::forward<decltype(args)>(args)...);
    };
}

// ---- Start-up -------------------------------------------------------------------------------

void AppDelegate::applicationDidFinishLaunching() {
    installMainMenu();
    setupStatusItem();
    setupGlobalHotkey();
    Settings& settings = s_.settings;
    hotkeyCancellable_ = settings.onHotkeyString(weakly([](AppDelegate& d, const std::string& s) {
                                                     if (d.s_.settings.hotkeyEnabled())
                                                         d.restartHotkey(s);
                                                 }),
                                                 Delivery::changesOnly);
    hotkeyEnabledCancellable_ =
        settings.onHotkeyEnabled(weakly([](AppDelegate& d, const bool& enabled) {
                                     if (enabled) {
                                         d.restartHotkey(d.s_.settings.hotkeyString());
                                     } else if (d.globalHotkey_) {
                                         d.globalHotkey_->stop();
                                     }
                                 }),
                                 Delivery::changesOnly);
    s_.mainQueue.after(kUpdaterStartDelay, weakly([](AppDelegate& d) {
                           // A failure to start is dropped: checks the user asks for still go
                           // to the updater, which reports for itself.
                           (void)d.s_.updater.start();
                       }));
}

void AppDelegate::setupGlobalHotkey() {
    globalHotkey_ = s_.hotkeys.makeListener(weakly([](AppDelegate& d) { d.startCapture(); }));
    Settings* settings = &s_.settings;
    globalHotkey_->setOnPermissionDenied([settings] { settings->setHotkeyEnabled(false); });
    globalHotkey_->configure(s_.settings.hotkeyString());
    if (s_.settings.hotkeyEnabled() && s_.accessibility.isTrusted()) globalHotkey_->start();
}

void AppDelegate::restartHotkey(const std::string& hotkeyString) {
    if (!globalHotkey_) return;
    // Keep the listener alive through a permission-denied callback that stops it.
    auto listener = globalHotkey_;
    listener->stop();
    listener->configure(hotkeyString);
    listener->start();
}

// ---- Capture flow ---------------------------------------------------------------------------

void AppDelegate::startCapture() {
    // A request while a selection is on screen keeps that one: a held key or a script would
    // otherwise stack one set of full-screen overlays per request.
    if (!openSelection_.expired()) return;
    // A new capture replaces a recognition still running; it never waits behind it unseen.
    cancelRecognition();
    if (!s_.screenPermission.preflight()) {
        requestScreenPermission();
        return;
    }
    auto selection = s_.selections.makeSelection();
    if (!selection) return;
    selection->retainSelf = selection;
    // The selection is still alive while its completion runs; from there the recognition
    // callback holds it until the text is delivered, since an overlay that keeps the keyboard
    // focus for the clipboard lives as long as the selection.
    std::weak_ptr<RegionSelection> weakSelection = selection;
    openSelection_ = selection;
    selection->show(weakly([weakSelection](AppDelegate& d, std::optional<Rect> rect) {
        d.openSelection_.reset();
        d.onSelection(rect, weakSelection.lock());
    }));
}

void AppDelegate::quit() {
    cancelRecognition();
    s_.application.terminate();
}

void AppDelegate::cancelRecognition() {
    if (!recognizing_) return;
    s_.recognizer.cancel();
    s_.log.write("Quillet OCR: recognition cancelled");
    endRecognition();
}

void AppDelegate::beginRecognition() {
    recognizing_ = true;
    if (s_.cancelKeys) {
        // Escape alone, pressed in any application while the recognition runs, cancels it.
        escapeGrab_ = s_.cancelKeys->createGrab(
            KeyCombination{kEscapeKeyCode, 0}, [weak = weak_from_this()](const GrabEvent& e) {
                if (e.type != GrabEventType::keyDown || e.keyCode != kEscapeKeyCode ||
                    (e.flags & modifier::mask) != 0)
                    return GrabVerdict::pass;
                if (auto self = weak.lock())
                    self->s_.mainQueue.post([weak] {
                        if (auto d = weak.lock()) d->cancelRecognition();
                    });
                return GrabVerdict::consume;
            });
        if (escapeGrab_) escapeGrab_->setEnabled(true);
    }
    if (flasher_)
        flasher_->setResting(StatusImage::named(kRecognizingSymbol, "Recognizing"),
                             kRecognizingToolTip);
}

void AppDelegate::endRecognition() {
    recognizing_ = false;
    escapeGrab_.reset();
    if (flasher_) flasher_->setResting(restingImage(), kStandardToolTip);
}

StatusImage AppDelegate::restingImage() const {
    return s_.menubarIconPath ? StatusImage::file(*s_.menubarIconPath)
                              : StatusImage::named("text.viewfinder", "Quillet");
}

void AppDelegate::onSelection(std::optional<Rect> rect, std::shared_ptr<RegionSelection> held) {
    if (!rect) return;  // cancelled: no sound, no message
    std::optional<Image> image = s_.screenCapture.capture(*rect);
    if (!image) return;
    if (s_.settings.shutterSound()) playShutterSound(s_.sound);
    const Rect captureRect = *rect;
    beginRecognition();
    s_.recognizer.recognize(std::move(*image), weakly([captureRect, held = std::move(held)](
                                                          AppDelegate& d, OCRResult result) {
                                d.onRecognition(std::move(result), captureRect);
                            }));
}

void AppDelegate::onRecognition(OCRResult result, const Rect& captureRect) {
    endRecognition();
    if (const auto* error = std::get_if<OCRError>(&result)) {
        showOCRError(*error);
        return;
    }
    deliverResult(std::get<std::string>(result), captureRect);
}

void AppDelegate::deliverResult(const std::string& text, const Rect& captureRect) {
    const OutputMode mode = s_.settings.outputMode();
    if (mode == OutputMode::clipboardOnly || mode == OutputMode::both) {
        s_.clipboard.setText(text);
        // The checkmark only once the desktop has taken the text.
        s_.clipboard.whenSettled(weakly([](AppDelegate& d, bool held) {
            if (!held) {
                d.s_.log.write("Quillet: the desktop did not take the text for the clipboard");
                if (d.flasher_) d.flasher_->flash(FlashStyle::error(), kClipboardRefusedToolTip);
            } else if (d.s_.settings.showNotification()) {
                d.showCopiedNotification();
            }
        }));
    }
    if (mode == OutputMode::popupOnly || mode == OutputMode::both) {
        s_.settingsWindow.orderOutIfExists();
        s_.resultPopup.show(text, captureRect);
    }
}

void AppDelegate::showOCRError(const OCRError& error) {
    if (!statusButton_) return;
    const std::string message = error.kind == OCRError::Kind::noText
                                    ? std::string("No text found")
                                    : "OCR error: " + error.description;
    s_.log.write("Quillet OCR: " + message);
    flasher_->flash(FlashStyle::error(), message);
}

void AppDelegate::showCopiedNotification() {
    if (flasher_) flasher_->flash(FlashStyle::copied());
}

// ---- Tray icon and menus --------------------------------------------------------------------

void AppDelegate::installMainMenu() {
    s_.statusBar.installMainMenu({
        {"Quit Quillet", "Ctrl+Q", weakly([](AppDelegate& d) { d.quit(); })},
        // Editing commands without an action are the focused text field's own.
        {"Undo", "Ctrl+Z", nullptr},
        {"Redo", "Ctrl+Shift+Z", nullptr},
        {},
        {"Cut", "Ctrl+X", nullptr},
        {"Copy", "Ctrl+C", nullptr},
        {"Paste", "Ctrl+V", nullptr},
        {"Select All", "Ctrl+A", nullptr},
    });
}

void AppDelegate::setupStatusItem() {
    statusButton_ =
        s_.statusBar.createItem(weakly([](AppDelegate& d, ClickKind k) { d.handleClick(k); }));
    if (!statusButton_) return;
    flasher_ = std::make_unique<StatusIconFlasher>(s_.mainQueue, statusButton_);
    statusButton_->setImage(restingImage());
    statusButton_->setToolTip(kStandardToolTip);
}

void AppDelegate::handleClick(ClickKind kind) {
    if (kind == ClickKind::rightUp) {
        showContextMenu();
    } else {
        startCapture();
    }
}

void AppDelegate::showContextMenu() {
    std::vector<MenuEntry> menu{
        {"Capture Text", "", weakly([](AppDelegate& d) { d.captureFromMenu(); })},
        {},
        {"Settings\u2026", "Ctrl+,", weakly([](AppDelegate& d) { d.openSettings(); })},
        {"Check for Updates\u2026", "", weakly([](AppDelegate& d) { d.checkForUpdates(); })},
        {},
        {"Quit Quillet", "Ctrl+Q", weakly([](AppDelegate& d) { d.quit(); })},
    };
    if (statusButton_) s_.statusBar.popUpContextMenu(std::move(menu));
}

void AppDelegate::openSettings() { s_.settingsWindow.show(&s_.updater); }

void AppDelegate::checkForUpdates() { s_.updater.checkForUpdates(); }

// ---- Screen-capture permission ---------------------------------------------------------------

void AppDelegate::requestScreenPermission() {
    // A grant that the check does not confirm yet is waited for, instead of asking again in a
    // loop that would never end.
    if (s_.screenPermission.request() && s_.screenPermission.preflight()) {
        startCapture();
    } else {
        startPermissionPolling();
    }
}

void AppDelegate::startPermissionPolling() {
    if (permissionCheckTimer_) permissionCheckTimer_->invalidate();
    permissionCheckTimer_ = RepeatingTimer::start(
        s_.mainQueue, kPermissionPollInterval,
        [weak = weak_from_this(), permission = &s_.screenPermission](RepeatingTimer& timer) {
            if (permission->refused()) {
                // A refusal will not turn into a grant by waiting: say so now.
                if (auto self = weak.lock()) self->permissionTimeout(self->permissionCheckTimer_);
                return;
            }
            if (!permission->preflight()) return;
            timer.invalidate();
            if (auto self = weak.lock()) self->permissionTick(timer);
        });
    // Each wait gets its own full time: this time-out ends only the timer it was made for, so
    // the time-out of an earlier request cannot cut a later wait short.
    std::weak_ptr<RepeatingTimer> timer = permissionCheckTimer_;
    s_.mainQueue.after(kPermissionWaitLimit, weakly([timer](AppDelegate& d) {
                           if (auto t = timer.lock()) d.permissionTimeout(t);
                       }));
}

void AppDelegate::permissionTick(RepeatingTimer&) {
    permissionCheckTimer_.reset();
    showCopiedNotification();
    s_.mainQueue.after(kCaptureAfterPermission, weakly([](AppDelegate& d) { d.startCapture(); }));
}

void AppDelegate::permissionTimeout(const std::shared_ptr<RepeatingTimer>& timer) {
    if (permissionCheckTimer_ != timer || !timer->isValid()) return;
    timer->invalidate();
    permissionCheckTimer_.reset();
    if (flasher_) flasher_->flash(FlashStyle::permissionNeeded(), kPermissionTimeoutToolTip);
}

}  // namespace quillet
