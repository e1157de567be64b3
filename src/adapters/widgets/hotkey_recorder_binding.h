#pragma once
// The settings form's shortcut recorder, bound both ways to the settings' hotkeyString: a
// recorded shortcut is assigned to the setting, and every assignment of the setting is shown.
class QWidget;

namespace quillet {

class Settings;

// `settings` must outlive the widget. The widget's size hint is 160 x 24.
QWidget* makeHotkeyRecorder(Settings& settings, QWidget* parent);

}  // namespace quillet
