#include "adapters/widgets/hotkey_recorder_field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>

#include "hotkey/hotkey_format.h"
#include "hotkey/key_positions.h"

namespace quillet {

namespace {

std::uint64_t flagsOf(Qt::KeyboardModifiers modifiers) {
    std::uint64_t flags = 0;
    // On X11 Qt reports the Super key as Meta.
    if (modifiers & Qt::MetaModifier) flags |= modifier::command;
    if (modifiers & Qt::ShiftModifier) flags |= modifier::shift;
    if (modifiers & Qt::ControlModifier) flags |= modifier::control;
    if (modifiers & Qt::AltModifier) flags |= modifier::option;
    return flags;
}

bool isEscape(const QKeyEvent* event) {
    return keyCodeForXKeycode(event->nativeScanCode()) == kEscapeKeyCode ||
           event->key() == Qt::Key_Escape;
}

}  // namespace

HotkeyRecorderField::HotkeyRecorderField(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setFrame(true);
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setToolTip(QString::fromUtf8(
        "Click, then press the new shortcut: a letter or digit with at least one of "
        "\u2318 \u21E7 \u2303 \u2325. On Linux \u2318 is the Super (Windows) key and "
        "\u2325 is the Alt key; \u21E7 is Shift, \u2303 is Ctrl. Esc cancels."));
    updateDisplay();
}

void HotkeyRecorderField::updateDisplay() {
    const QPalette base = QApplication::palette(this);
    QPalette p = palette();
    const QColor color =
        isRecording_ ? base.color(QPalette::PlaceholderText) : base.color(QPalette::Text);
    p.setColor(QPalette::Text, color);
    setPalette(p);
    setText(isRecording_ ? QString::fromUtf8(kRecordingText)
                         : QString::fromStdString(displayString(hotkeyString_)));
    deselect();
}

bool HotkeyRecorderField::event(QEvent* event) {
    if (isRecording_) {
        // While recording every key press comes here: window shortcuts (Ctrl+Q) and focus
        // keys (Tab) would otherwise take it first.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return QLineEdit::event(event);
}

void HotkeyRecorderField::mousePressEvent(QMouseEvent* event) {
    isRecording_ = true;
    updateDisplay();
    if (window()) setFocus(Qt::MouseFocusReason);
    event->accept();
}

// No text selection of any kind.
void HotkeyRecorderField::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void HotkeyRecorderField::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void HotkeyRecorderField::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void HotkeyRecorderField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    deselect();
}

// An idle field does nothing with keys; they go on to the window (Escape, Return), as
// everywhere else on the desktop. While recording, every key is the field's.
void HotkeyRecorderField::keyPressEvent(QKeyEvent* event) {
    if (!isRecording_) {
        event->ignore();
        return;
    }
    event->accept();
    record(event);
}

void HotkeyRecorderField::keyReleaseEvent(QKeyEvent* event) {
    if (isRecording_)
        event->accept();
    else
        event->ignore();
}

void HotkeyRecorderField::record(QKeyEvent* event) {
    if (isEscape(event)) {
        isRecording_ = false;
        updateDisplay();
        return;
    }
    const std::uint64_t flags = flagsOf(event->modifiers());
    if ((flags & modifier::mask) == 0) return;
    // The X key code names the physical key, so the recorded name follows the key's
    // position on a US keyboard and not the letter of the current layout.
    const auto keyCode = keyCodeForXKeycode(event->nativeScanCode());
    if (!keyCode) return;
    auto written = writeHotkeyString(flags, *keyCode);
    if (!written) return;
    hotkeyString_ = *written;
    isRecording_ = false;
    updateDisplay();
    if (onChange) onChange(hotkeyString_);
}

}  // namespace quillet
