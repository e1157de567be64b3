#pragma once
#include <QString>

#include "platform/log.h"
#include "settings/defaults_store.h"
#include "settings/ini_document.h"

namespace quillet {

// The defaults store as an INI file, keys in its [General] section, written at every
// assignment. Default location: $XDG_CONFIG_HOME/quillet/quillet.conf.
//
// Every line of the file that the program does not own stays as the user wrote it. A file
// that is no settings text (binary, too large, a section left open) is renamed aside
// (quillet.conf.corrupt, then .corrupt.1, ...) and the program starts from the defaults.
// Only a regular file is read; a symbolic link is followed only to a regular file of this
// user inside the config folder, otherwise the first write replaces the link itself. A file
// that cannot be read, or is a FIFO or device, is never written over.
class QtDefaultsStore final : public DefaultsStore {
  public:
    // `configFolder` empty: $XDG_CONFIG_HOME (~/.config).
    explicit QtDefaultsStore(Log& log, const QString& path = defaultPath(),
                             const QString& configFolder = {});
    static QString defaultPath();

    std::optional<std::string> text(std::string_view key) override;
    bool hasValue(std::string_view key) override;
    bool boolean(std::string_view key) override;
    void setText(std::string_view key, const std::string& value) override;
    void setBoolean(std::string_view key, bool value) override;

  private:
    void load();
    void write();
    Log& log_;
    std::string path_;    // the name the user knows
    std::string target_;  // the file read and replaced
    std::string configFolder_;
    IniDocument document_;
    std::string notWritable_;  // why nothing may be written over the file; empty when it may
    bool reportedWriteFailure_ = false;
};

}  // namespace quillet
