/*
 * Plays sound files through one libcanberra context, made in the constructor and destroyed with
 * the object, and hands the beep to a callback supplied by the owner. If the context cannot be
 * created the pointer stays null, and each play then fails with a text in lastError_.
 */
#include "adapters/canberra/canberra_sound.h"

#include <canberra.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace quillet {

namespace {
// Each play gets its own id, so one shutter never cuts another short.
uint32_t nextPlayId() {
    static uint32_t id = 0;
    return ++id;
}
}  // namespace

CanberraSound::CanberraSound(std::function<void()> bell) : bell_(std::move(bell)) {
    if (ca_context_create(&context_) != CA_SUCCESS) {
        context_ = nullptr;
        return;
    }
    ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Quillet", CA_PROP_APPLICATION_ID,
                            QUILLET_APP_ID, CA_PROP_APPLICATION_ICON_NAME, QUILLET_APP_ID, nullptr);
}

CanberraSound::~CanberraSound() {
    if (context_) ca_context_destroy(context_);
}

bool CanberraSound::fileExists(const std::string& path) {
    // With an error code passed in, a path that cannot be examined counts as no file instead of
    // throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool CanberraSound::playFile(const std::string& path) {
    if (!context_) {
        lastError_ = "no libcanberra context";
        return false;
    }
    // Every play reads the file anew: the sound server keeps no cached copy.
    const int rc =
        ca_context_play(context_, nextPlayId(), CA_PROP_MEDIA_FILENAME, path.c_str(),
                        CA_PROP_MEDIA_ROLE, "event", CA_PROP_EVENT_DESCRIPTION,
                        "Screen area captured", CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
    // Success means only that the play was accepted; no callback is passed, so a later failure
    // does not show here.
    if (rc == CA_SUCCESS) {
        lastError_.clear();
        return true;
    }
    lastError_ = ca_strerror(rc);
    return false;
}

void CanberraSound::beep() { bell_(); }

}  // namespace quillet
