/*
 * Lets short flashes overlap on one tray button and brings back the resting look after the last.
 * Each flash joins a shared list and queues its own restore, which removes just that entry and
 * shows whatever is then newest. Resting changes made meanwhile are stored in the same shared
 * state.
 */
#include "app/status_icon_flash.h"

#include <algorithm>
#include <vector>

namespace quillet {

// Entries are compared by pointer, so two flashes with the same look still end separately.
struct StatusIconFlasher::Active {
    StatusImage image;
    std::optional<std::string> toolTip;
};

// Shared with the pending restores, so a restore never refers to the flasher itself.
struct StatusIconFlasher::State {
    StatusButton* button = nullptr;
    // Meaningful only while `running` is not empty; the first flash fills it in.
    StatusImage imageBeforeFlashes;
    std::string restingToolTip = kStandardToolTip;
    std::vector<std::shared_ptr<Active>> running;  // oldest first

    bool anyToolTip() const {
        return std::any_of(running.begin(), running.end(),
                           [](const auto& a) { return a->toolTip.has_value(); });
    }

    void restore(const std::shared_ptr<Active>& done) {
        const bool changedToolTip = done->toolTip.has_value();
        std::erase(running, done);
        if (running.empty()) {
            button->setImage(imageBeforeFlashes);
        } else {
            // If A starts and then B, A ending first leaves B's image in place, while B ending
            // first brings A's back.
            button->setImage(running.back()->image);
        }
        if (!changedToolTip) return;
        // The newest running flash that shows a tooltip keeps it; otherwise the standard one.
        auto withTip = std::find_if(running.rbegin(), running.rend(),
                                    [](const auto& a) { return a->toolTip.has_value(); });
        button->setToolTip(withTip != running.rend() ? *(*withTip)->toolTip : restingToolTip);
    }
};

StatusIconFlasher::StatusIconFlasher(MainQueue& queue, StatusButton* button)
    : queue_(queue), button_(button), state_(std::make_shared<State>()) {
    state_->button = button;
}

void StatusIconFlasher::flash(const FlashStyle& style, std::optional<std::string> toolTip) {
    if (!button_) return;
    // Only the first of overlapping flashes saves the image; a later one would save a flash's
    // image as the resting one.
    if (state_->running.empty()) state_->imageBeforeFlashes = button_->image();
    auto active = std::make_shared<Active>(
        Active{StatusImage::named(style.symbol, style.description), std::move(toolTip)});
    state_->running.push_back(active);
    button_->setImage(active->image);
    if (active->toolTip) button_->setToolTip(*active->toolTip);
    // The closure owns the state, so the restore still runs after the flasher is destroyed; the
    // button must still exist then.
    queue_.after(style.seconds, [state = state_, active] { state->restore(active); });
}

void StatusIconFlasher::setResting(const StatusImage& image, const std::string& toolTip) {
    if (!button_) return;
    state_->restingToolTip = toolTip;
    if (state_->running.empty()) {
        button_->setImage(image);
    } else {
        state_->imageBeforeFlashes = image;  // shown once the flashes are over
    }
    // A running flash without a tooltip does not hold this back: the new tooltip shows at once,
    // though the image waits.
    if (!state_->anyToolTip()) button_->setToolTip(toolTip);
}

}  // namespace quillet
