#pragma once
// A read-only field that shows the shortcut in symbols (⌘⇧O) and, after a click, records the
// next key press that holds at least one of Super, Shift, Ctrl or Alt on one of the 36 named
// keys. The key is taken by its physical position, whatever the keyboard layout.
#include <QLineEdit>

#include <functional>
#include <string>

namespace quillet {

class HotkeyRecorderField : public QLineEdit {
    Q_OBJECT

  public:
    static constexpr const char* kRecordingText = "Type shortcut\u2026";

    explicit HotkeyRecorderField(QWidget* parent = nullptr);

    // Replaces the shown shortcut; the display changes at the next updateDisplay().
    void setHotkeyString(std::string hotkeyString) { hotkeyString_ = std::move(hotkeyString); }
    const std::string& hotkeyString() const { return hotkeyString_; }
    bool isRecording() const { return isRecording_; }

    // Shows "Type shortcut…" dimmed while recording, else the shortcut's symbols.
    void updateDisplay();

    // Called with each newly recorded hotkey string.
    std::function<void(const std::string&)> onChange;

  protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    void record(QKeyEvent* event);

    std::string hotkeyString_;
    bool isRecording_ = false;
};

}  // namespace quillet
