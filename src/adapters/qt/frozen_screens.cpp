/*
 * Maps display ids to weak references, so a picture its selections have released reads as none.
 */
#include "adapters/qt/frozen_screens.h"

namespace quillet {

std::shared_ptr<const FrozenScreen> FrozenScreens::find(std::uint32_t displayId) const {
    const auto it = screens_.find(displayId);
    return it == screens_.end() ? nullptr : it->second.lock();
}

void FrozenScreens::remember(std::uint32_t displayId,
                             const std::shared_ptr<const FrozenScreen>& screen) {
    // Sweeps all displays, so entries of unplugged ones go too.
    std::erase_if(screens_, [](const auto& entry) { return entry.second.expired(); });
    screens_[displayId] = screen;
}

}  // namespace quillet
