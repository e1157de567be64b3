#pragma once
#include <QSettings>
#include <QString>

#include "platform/log.h"
#include "settings/defaults_store.h"

namespace quillet {

// The defaults store as an INI file, keys in its [General] section, synced at every write.
// Default location: $XDG_CONFIG_HOME/quillet/quillet.conf.
class QtDefaultsStore final : public DefaultsStore {
  public:
    explicit QtDefaultsStore(Log& log, const QString& path = defaultPath());
    static QString defaultPath();

    std::optional<std::string> text(std::string_view key) override;
    bool hasValue(std::string_view key) override;
    bool boolean(std::string_view key) override;
    void setText(std::string_view key, const std::string& value) override;
    void setBoolean(std::string_view key, bool value) override;

  private:
    void checkAfterWrite();
    Log& log_;
    QSettings settings_;
    bool reportedWriteFailure_ = false;
};

}  // namespace quillet
