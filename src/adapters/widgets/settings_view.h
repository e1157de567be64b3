#pragma once
// The settings form: all six settings plus an About section, in five titled sections. It
// holds no settings of its own: every control writes straight to the store on each user
// action, and every control is redrawn from the value the store announces.
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "settings/observable.h"
#include "settings/output_mode.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace quillet {

class Settings;
class ShortcutStatus;
class Updater;

class SettingsView final : public QWidget {
    Q_OBJECT
  public:
    // Builds the shortcut recorder for the "Shortcut:" row, as a child of the given parent.
    using RecorderFactory = std::function<QWidget*(QWidget* parent)>;

    // `updater` may be null: the form then has no "Check for Updates" button. `shortcutStatus`,
    // when given, puts a note under the shortcut while it could not be registered.
    // `desktopBindingHint`: the session offers no way for a program to have a global shortcut
    // (Wayland without the desktop portal's shortcuts), so the section shows what to bind in
    // the desktop's own settings instead of the note.
    SettingsView(Settings& settings, Updater* updater, RecorderFactory makeRecorder,
                 QWidget* parent = nullptr, ShortcutStatus* shortcutStatus = nullptr,
                 bool desktopBindingHint = false);
    ~SettingsView() override;

    // "v" followed by `version`, or by "?" when there is no version.
    static QString versionText(const char* version);
    // The version this program was built as ("v" and the version, or "v?").
    static QString buildVersionText();
    // The application icon at `side` logical pixels, clipped to a rounded square.
    static QPixmap loadedAppIcon(int side, int cornerRadius, qreal devicePixelRatio);

  private:
    void showShortcutRow(bool shown);
    void showShortcutProblem(const std::string& problem);
    QWidget* makeSection(QVBoxLayout* into, const QString& title);
    QWidget* buildAboutRow();

    Settings& settings_;
    Updater* const updater_;
    ShortcutStatus* const shortcutStatus_;
    const bool desktopBindingHint_;
    RecorderFactory makeRecorder_;
    std::array<QAbstractButton*, kAllOutputModes.size()> segments_{};
    QWidget* shortcutSection_ = nullptr;
    QPointer<QWidget> shortcutRow_;
    QPointer<QLabel> shortcutNote_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace quillet
