#pragma once
#include <QString>

#include "platform/log.h"
#include "settings/login_item.h"

namespace quillet {

// Launch at login through the freedesktop autostart directory: enabling writes
// $XDG_CONFIG_HOME/autostart/<app id>.desktop (atomically, through a temporary file and a
// rename), disabling removes it. The entry starts the running executable by its absolute
// path. Failures become one log line "LaunchAtLogin toggle failed: <description>".
class XdgAutostart final : public LoginItem {
  public:
    // `autostartDirectory` empty: $XDG_CONFIG_HOME/autostart (~/.config/autostart), looked
    // up at every update so a changed environment is honoured.
    explicit XdgAutostart(Log& log, QString autostartDirectory = {}, QString programPath = {});

    void update(bool enabled) override;

    // The autostart file's path for the current environment.
    QString entryPath() const;
    // The text of the desktop entry that starts `programPath`; empty when the path cannot
    // be written into an Exec line (relative, or holding control characters).
    static QString entryText(const QString& programPath);

    static QString defaultDirectory();

  private:
    QString directory() const;
    QString programPath() const;
    // Empty on success, otherwise the reason in words.
    QString enable();
    QString disable();

    Log& log_;
    QString directory_;
    QString programPath_;
};

}  // namespace quillet
