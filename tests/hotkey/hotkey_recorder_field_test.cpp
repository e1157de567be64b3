/*
 * Drives the recorder field with synthetic Qt events, without a real keyboard. A click starts
 * recording; the next key press then either records a shortcut, cancels with Escape, or is refused
 * and leaves the field recording. The fixture starts from "cmd+shift+o" and collects each onChange
 * call, so the tests can tell a recorded shortcut from a cancelled or refused one. The last test
 * puts the field behind its binding to Settings, with an in-memory store, and follows a value in
 * both directions.
 */
#include "adapters/widgets/hotkey_recorder_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <map>
#include <memory>
#include <vector>

#include "adapters/widgets/hotkey_recorder_binding.h"
#include "settings/settings.h"

namespace quillet {
namespace {

// X key codes of the keys the tests press (evdev code + 8).
constexpr quint32 kXa = 38, kXo = 32, kXz = 52, kXy = 29, kX5 = 14, kXesc = 9, kXf5 = 71,
                  kXleft = 113, kXspace = 65, kXreturn = 36, kXtab = 23, kXbackspace = 22,
                  kXdelete = 119, kXshiftL = 50;

// Delivers one key press synchronously, so the checks can follow the call directly. The scan code
// carries the X key code, and the native virtual key is left 0, so recording cannot depend on it.
void press(QWidget* w, int key, Qt::KeyboardModifiers mods, quint32 scanCode,
           quint32 nativeMods = 0) {
    QKeyEvent event(QEvent::KeyPress, key, mods, scanCode, 0, nativeMods);
    QApplication::sendEvent(w, &event);
}

// Sends only the button press, with no release: recording has to begin on the press itself.
void click(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent event(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

struct HotkeyRecorderFieldTest : ::testing::Test {
    HotkeyRecorderField field;
    std::vector<std::string> changes;
    void SetUp() override {
        field.resize(160, 24);
        field.setHotkeyString("cmd+shift+o");
        field.updateDisplay();
        // Connected after the initial string is set, so `changes` holds only what a test causes.
        field.onChange = [this](const std::string& s) { changes.push_back(s); };
    }
};

TEST_F(HotkeyRecorderFieldTest, LooksLikeAReadOnlyCentredFieldWithAHelpfulTooltip) {
    EXPECT_TRUE(field.isReadOnly());
    EXPECT_EQ(field.alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(field.text(), QString::fromUtf8("⌘⇧O"));
    EXPECT_TRUE(field.toolTip().contains("Super"));
    EXPECT_TRUE(field.toolTip().contains(QString::fromUtf8("⌥ is the Alt key")));
    // Colours are compared with the application's palette for this widget and not with fixed
    // values, so the test holds under any theme.
    const QPalette app = QApplication::palette(&field);
    EXPECT_EQ(field.palette().color(QPalette::Text), app.color(QPalette::Text));

    click(&field);
    EXPECT_TRUE(field.isRecording());
    EXPECT_EQ(field.text(), QString::fromUtf8("Type shortcut…"));
    EXPECT_EQ(field.palette().color(QPalette::Text), app.color(QPalette::PlaceholderText));
    // The hint is the field's actual text, so it could be selected like any other; the click must
    // not do that.
    EXPECT_FALSE(field.hasSelectedText());
}

// The key comes from the scan code and not from the Qt key. Shift+5 arrives as Key_Percent, but X
// key code 14 records it as "shift+5".
TEST_F(HotkeyRecorderFieldTest, RecordsByPhysicalKeyInCanonicalOrder) {
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        quint32 scanCode;
        quint32 nativeMods;
        const char* recorded;
        const char* shown;
    };
    // The native modifiers are X state bits: Shift 0x1, Caps Lock 0x2, Control 0x4, Alt 0x8, Super
    // 0x40. All four modifiers give 0x40 + 0x8 + 0x4 + 0x1 = 0x4d; 0x3 is Shift with Caps Lock,
    // which must leave no trace in the recorded string.
    const Case cases[] = {
        {"Super+Shift+O", Qt::Key_O, Qt::MetaModifier | Qt::ShiftModifier, kXo, 0x41, "cmd+shift+o",
         "⌘⇧O"},
        {"Alt+Super+5", Qt::Key_5, Qt::AltModifier | Qt::MetaModifier, kX5, 0x48, "cmd+alt+5",
         "⌘⌥5"},
        {"Ctrl+Alt+Shift+Super+Z", Qt::Key_Z,
         Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier, kXz, 0x4d,
         "cmd+shift+ctrl+alt+z", "⌘⇧⌃⌥Z"},
        {"Shift+A", Qt::Key_A, Qt::ShiftModifier, kXa, 0x1, "shift+a", "⇧A"},
        {"Shift+A with Caps Lock", Qt::Key_A, Qt::ShiftModifier, kXa, 0x3, "shift+a", "⇧A"},
        {"Shift+5 gives % but records the 5 key", Qt::Key_Percent, Qt::ShiftModifier, kX5, 0x1,
         "shift+5", "⇧5"},
        // German layout: the key labelled Z sits where a US keyboard has Y.
        {"Ctrl+Z on the Y position", Qt::Key_Z, Qt::ControlModifier, kXy, 0x4, "ctrl+y", "⌃Y"},
        {"Ctrl+Q (a window shortcut elsewhere)", Qt::Key_Q, Qt::ControlModifier, 24, 0x4, "ctrl+q",
         "⌃Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each row because the last check wants exactly one notification; a second one
        // for the same press would fail as well.
        changes.clear();
        // A successful recording ends the mode, so every row needs its own click.
        click(&field);
        press(&field, c.key, c.mods, c.scanCode, c.nativeMods);
        EXPECT_FALSE(field.isRecording());
        EXPECT_EQ(field.hotkeyString(), c.recorded);
        EXPECT_EQ(field.text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(changes, std::vector<std::string>{c.recorded});
    }
}

TEST_F(HotkeyRecorderFieldTest, RefusesUnmodifiedAndUnnamedKeysAndKeepsRecording) {
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        quint32 scanCode;
    };
    // Two separate reasons to refuse: no real modifier (Keypad does not count as one), or a key
    // without a name. X key codes 65, 36 and 50, for Space, Return and the left Shift, have no key
    // code in the position table, so there would be nothing to store.
    const Case cases[] = {
        {"A alone", Qt::Key_A, Qt::NoModifier, kXa},
        {"A with Keypad only", Qt::Key_A, Qt::KeypadModifier, kXa},
        {"Ctrl+F5", Qt::Key_F5, Qt::ControlModifier, kXf5},
        {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, kXleft},
        {"Ctrl+Space", Qt::Key_Space, Qt::ControlModifier, kXspace},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, kXreturn},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, kXtab},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, kXtab},
        {"Ctrl+BackSpace", Qt::Key_Backspace, Qt::ControlModifier, kXbackspace},
        {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier, kXdelete},
        {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, kXshiftL},
        {"no scan code", Qt::Key_A, Qt::ControlModifier, 0},
    };
    // Clicked once for all rows: each refused press must leave the field recording for the next
    // one.
    click(&field);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        press(&field, c.key, c.mods, c.scanCode);
        EXPECT_TRUE(field.isRecording());
        EXPECT_EQ(field.text(), QString::fromUtf8("Type shortcut…"));
    }
    EXPECT_EQ(field.hotkeyString(), "cmd+shift+o");
    EXPECT_TRUE(changes.empty());
}

// Escape is tested ahead of the usual rules: bare, it is not refused as an unmodified key, and
// with Ctrl+Shift it is not recorded as a shortcut.
TEST_F(HotkeyRecorderFieldTest, EscapeCancelsWithAnyModifiers) {
    // The explicit conversions give all elements one type. The third is already a flags value, and
    // a mixed list would not compile in a range-for.
    for (auto mods :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::MetaModifier),
          Qt::ControlModifier | Qt::ShiftModifier}) {
        click(&field);
        press(&field, Qt::Key_Escape, mods, kXesc);
        EXPECT_FALSE(field.isRecording());
        EXPECT_EQ(field.text(), QString::fromUtf8("⌘⇧O"));
    }
    EXPECT_TRUE(changes.empty());
}

TEST_F(HotkeyRecorderFieldTest, IdleFieldIgnoresKeysAndARepeatedClickKeepsRecording) {
    // Built here and not through press(), because the test needs the event's accepted flag
    // afterwards.
    QKeyEvent idlePress(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, 45, 0, 0);
    QApplication::sendEvent(&field, &idlePress);
    EXPECT_FALSE(idlePress.isAccepted());  // left to the window
    EXPECT_EQ(field.hotkeyString(), "cmd+shift+o");
    EXPECT_EQ(field.text(), QString::fromUtf8("⌘⇧O"));

    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier, 24, 0, 0);
    // Cleared before delivery so that the flag afterwards shows what the handling did, not how the
    // event was constructed.
    override.ignore();
    QApplication::sendEvent(&field, &override);
    EXPECT_FALSE(override.isAccepted());  // idle: window shortcuts keep working

    click(&field);
    // A second click must not toggle recording off or touch the stored string.
    click(&field);
    EXPECT_TRUE(field.isRecording());
    EXPECT_EQ(field.hotkeyString(), "cmd+shift+o");

    QKeyEvent recordingOverride(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier, 24, 0, 0);
    recordingOverride.ignore();
    QApplication::sendEvent(&field, &recordingOverride);
    EXPECT_TRUE(recordingOverride.isAccepted());  // recording: the field gets Ctrl+Q
    EXPECT_TRUE(changes.empty());
}

// Keeps text settings in a public map, so a test can seed a value before Settings exists and look
// at what was written. Booleans are not kept: they read as false and writes are dropped.
class MemoryStore final : public DefaultsStore {
  public:
    std::optional<std::string> text(std::string_view key) override {
        auto it = texts.find(std::string(key));
        // A missing key gives nullopt, which stays distinct from a stored empty string.
        return it == texts.end() ? std::nullopt : std::optional(it->second);
    }
    bool hasValue(std::string_view key) override { return texts.count(std::string(key)) > 0; }
    bool boolean(std::string_view) override { return false; }
    void setText(std::string_view key, const std::string& value) override {
        texts[std::string(key)] = value;
    }
    void setBoolean(std::string_view, bool) override {}
    std::map<std::string, std::string> texts;
};
class NoLoginItem final : public LoginItem {
  public:
    void update(bool) override {}
};

TEST(HotkeyRecorderBinding, ShowsTheSettingAndWritesRecordedShortcutsBack) {
    MemoryStore store;
    // Seeded before Settings is constructed, so the value is there however early it is read.
    store.texts[keys::hotkeyString] = "ctrl+alt+5";
    NoLoginItem loginItem;
    Settings settings(store, loginItem);
    // With a null parent nothing else owns the widget, so the unique_ptr decides when it dies; the
    // end of the test relies on that.
    std::unique_ptr<QWidget> recorder(makeHotkeyRecorder(settings, nullptr));
    EXPECT_EQ(recorder->sizeHint(), QSize(160, 24));
    // makeHotkeyRecorder returns a widget that contains the field, hence the search among its
    // children, which gives null if there is none.
    auto* field = recorder->findChild<HotkeyRecorderField*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QString::fromUtf8("⌃⌥5"));

    click(field);
    // 45 is the K key (evdev 37 + 8). The native modifiers stay 0 here, so "cmd" comes from Qt's
    // MetaModifier alone.
    press(field, Qt::Key_K, Qt::MetaModifier, 45);
    EXPECT_EQ(settings.hotkeyString(), "cmd+k");
    EXPECT_EQ(store.texts[keys::hotkeyString], "cmd+k");
    EXPECT_EQ(field->text(), QString::fromUtf8("⌘K"));

    settings.setHotkeyString("shift+cmd+o");  // assigned elsewhere: shown as it is written
    EXPECT_EQ(field->text(), QString::fromUtf8("⇧⌘O"));

    click(field);
    settings.setHotkeyString("alt+1");  // while recording: the string changes, the display not
    EXPECT_EQ(field->hotkeyString(), "alt+1");
    EXPECT_EQ(field->text(), QString::fromUtf8("Type shortcut…"));
    // Cancelling shows the string assigned meanwhile, not the one from when recording began.
    press(field, Qt::Key_Escape, Qt::NoModifier, kXesc);
    EXPECT_EQ(field->text(), QString::fromUtf8("⌥1"));
    EXPECT_EQ(settings.hotkeyString(), "alt+1");

    // If the subscription outlived the widget, the next assignment would call into a destroyed
    // field.
    recorder.reset();
    settings.setHotkeyString("cmd+shift+o");  // the subscription ended with the widget
    EXPECT_EQ(settings.hotkeyString(), "cmd+shift+o");
}

}  // namespace
}  // namespace quillet
