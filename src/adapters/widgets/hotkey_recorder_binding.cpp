#include "adapters/widgets/hotkey_recorder_binding.h"

#include <QHBoxLayout>
#include <QWidget>

#include "adapters/widgets/hotkey_recorder_field.h"
#include "settings/settings.h"

namespace quillet {

namespace {

// Hosts the field and holds the settings subscription for as long as the field lives.
class HotkeyRecorderView final : public QWidget {
  public:
    HotkeyRecorderView(Settings& settings, QWidget* parent) : QWidget(parent) {
        setObjectName("hotkeyRecorder");
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        field_ = new HotkeyRecorderField(this);
        layout->addWidget(field_);
        setFocusProxy(field_);
        field_->setHotkeyString(settings.hotkeyString());
        field_->onChange = [&settings](const std::string& recorded) {
            settings.setHotkeyString(recorded);
        };
        // The first delivery is the host's first update; later ones follow the setting.
        auto* field = field_;
        subscription_ = settings.onHotkeyString(
            [field](const std::string& value) {
                field->setHotkeyString(value);
                field->updateDisplay();
            },
            Delivery::currentThenChanges);
    }
    QSize sizeHint() const override { return QSize(160, 24); }

  private:
    HotkeyRecorderField* field_ = nullptr;
    Subscription subscription_;  // ends before the field is destroyed
};

}  // namespace

QWidget* makeHotkeyRecorder(Settings& settings, QWidget* parent) {
    return new HotkeyRecorderView(settings, parent);
}

}  // namespace quillet
