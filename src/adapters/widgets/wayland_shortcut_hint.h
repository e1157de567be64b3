#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace quillet {

// Where a Wayland session lets no program grab a key, the settings show this instead of
// pretending the shortcut works: what to bind (`quillet --capture`) and how on this desktop.
// On GNOME a button adds the binding as a custom keyboard shortcut through gsettings.
class WaylandShortcutHint final : public QWidget {
  public:
    // True when keys cannot be grabbed in this session (Qt runs as a Wayland client).
    static bool needed();
    explicit WaylandShortcutHint(QWidget* parent);

    // The custom-keybinding paths of a `gsettings get` answer ("@as []" or "['/a/', '/b/']")
    // with Quillet's path added once at the end; nothing when the answer cannot be read.
    static std::optional<QStringList> withQuilletBinding(const QString& gsettingsList);
    static constexpr const char* kGnomeBindingPath =
        "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/quillet/";
    static constexpr const char* kGnomeBindingKeys = "<Super><Shift>t";

  private:
    void addGnomeBinding();
};

}  // namespace quillet
