/*
 * Drives a SettingsView from both sides: by clicking widgets found through their object names, and
 * by assigning to the Settings behind it. Form owns the whole chain, from the fake store and login
 * item through Settings to the shown view, so a test can change one end and check the other. The
 * tests of the shortcut row also follow widget lifetimes, for which deferred deletions have to be
 * delivered by hand. A QApplication must exist before a Form is built, since it creates and shows
 * widgets.
 */
#include "adapters/widgets/settings_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <memory>

#include "hotkey/shortcut_status.h"
#include "platform/updater.h"
#include "settings/settings.h"
#include "support/fake_defaults_store.h"
#include "support/fake_login_item.h"

namespace quillet {
namespace {

// Counts the requests, so that a test can tell whether a click on the button reached the updater.
class CountingUpdater final : public Updater {
  public:
    std::string start() override { return {}; }
    void checkForUpdates() override { ++checks; }
    int checks = 0;
};

// Members are declared in order of dependency. Destruction runs in reverse, so the view goes
// before the Settings it refers to, and Settings before the store and login item. A Form must stay
// at its address, because the recorder factory captures this.
struct Form {
    test::FakeDefaultsStore store;
    test::FakeLoginItem loginItem;
    std::unique_ptr<Settings> settings;
    int recordersMade = 0;
    std::unique_ptr<SettingsView> view;

    explicit Form(Updater* updater = nullptr,
                  std::function<void(test::FakeDefaultsStore&)> prepare = {},
                  ShortcutStatus* status = nullptr, bool desktopBindingHint = false) {
        // Runs before Settings is built, so that the values it puts in the store are there to be
        // loaded.
        if (prepare) prepare(store);
        settings = std::make_unique<Settings>(store, loginItem);
        view = std::make_unique<SettingsView>(
            *settings, updater,
            [this](QWidget* parent) {
                // Counting the calls tells a rebuilt shortcut row from a reused one. A plain line
                // edit will do, as the tests look only at the recorder's size, place and lifetime;
                // the parent owns it.
                ++recordersMade;
                auto* recorder = new QLineEdit(parent);
                recorder->setObjectName("recorder");
                return recorder;
            },
            nullptr, status, desktopBindingHint);
        view->resize(380, 600);
        view->show();
        // Lets the pending show and layout events run, so that the positions the tests compare are
        // settled.
        QApplication::processEvents();
    }
    // Searches the whole tree below the view and gives null when no widget has both the name and
    // the type, so it also serves to check that something is absent.
    template <class W = QWidget>
    W* child(const QString& name) const {
        return view->findChild<W*>(name);
    }
    QAbstractButton* segment(OutputMode m) const {
        // The object name ends in the raw value, as in "outputMode.popup". fromUtf8 reads up to a
        // terminating zero here, so the raw value must be followed by one.
        return child<QAbstractButton>("outputMode." + QString::fromUtf8(rawValue(m).data()));
    }
    // isVisibleTo asks whether the row would show whenever the view does, so the answer does not
    // depend on the view's own visibility. A missing row counts as not shown.
    bool shortcutRowShown() const {
        QWidget* row = child("shortcutRow");
        return row && row->isVisibleTo(view.get());
    }
};

// deleteLater only posts an event, and processEvents alone does not deliver it while no event loop
// is running. Sending that event type explicitly, with null for every receiver, destroys the
// widgets now.
void processDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

TEST(SettingsView, SegmentsAreInCaseOrderWhateverModeIsSelected) {
    for (const char* stored : {"clipboard", "popup", "both"}) {
        SCOPED_TRACE(stored);
        Form form(nullptr, [&](auto& s) { s.values[keys::outputMode] = std::string(stored); });
        std::vector<std::pair<int, QString>> byPosition;
        for (OutputMode m : kAllOutputModes) {
            QAbstractButton* b = form.segment(m);
            ASSERT_TRUE(b);
            // The x position is taken relative to the view, so the sort below orders the labels as
            // seen from left to right and not as the loop visited them.
            byPosition.emplace_back(b->mapTo(form.view.get(), QPoint()).x(), b->text());
            EXPECT_EQ(b->isChecked(), rawValue(m) == stored);
        }
        std::sort(byPosition.begin(), byPosition.end());
        EXPECT_EQ(byPosition[0].second, "Clipboard Only");
        EXPECT_EQ(byPosition[1].second, "Popup Only");
        EXPECT_EQ(byPosition[2].second, "Both");
    }
}

TEST(SettingsView, ChoosingPopupOnlyAssignsItOnceAndStoresPopup) {
    Form form;
    std::vector<OutputMode> announced;
    // changesOnly keeps the initial mode out of the list, which then holds only what the clicks
    // caused.
    auto sub = form.settings->onOutputMode([&](const OutputMode& m) { announced.push_back(m); },
                                           Delivery::changesOnly);
    form.segment(OutputMode::popupOnly)->click();
    EXPECT_EQ(announced, std::vector<OutputMode>{OutputMode::popupOnly});
    EXPECT_EQ(form.store.writes, std::vector<std::string>{"outputMode=popup"});
    EXPECT_TRUE(form.segment(OutputMode::popupOnly)->isChecked());
    EXPECT_FALSE(form.segment(OutputMode::both)->isChecked());
    // Choosing the selected segment again is no new choice.
    form.segment(OutputMode::popupOnly)->click();
    EXPECT_EQ(announced.size(), 1u);
}

// Every toggle writes its own key at each click, and follows assignments made elsewhere.
TEST(SettingsView, TogglesWriteEachClickAndFollowTheStore) {
    Form form;
    struct Case {
        const char* key;
        bool initial;
        void (Settings::*set)(bool);
    };
    // A key doubles as the object name of its check box, so one row of the table gives the lookup,
    // the expected write and the setter.
    const Case cases[] = {
        {keys::shutterSound, true, &Settings::setShutterSound},
        {keys::showNotification, true, &Settings::setShowNotification},
        {keys::hotkeyEnabled, false, &Settings::setHotkeyEnabled},
        {keys::launchAtLogin, false, &Settings::setLaunchAtLogin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto* box = form.child<QCheckBox>(c.key);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->isChecked(), c.initial);
        // Drops what the previous case wrote, including its closing assignment, so that only this
        // click is compared.
        form.store.writes.clear();
        box->click();
        // shutterSound starts true, so its click must write "shutterSound=false" and nothing more;
        // a second entry would mean that the announcement coming back to the box caused another
        // assignment.
        EXPECT_EQ(form.store.writes,
                  std::vector<std::string>{std::string(c.key) + (c.initial ? "=false" : "=true")});
        EXPECT_EQ(box->isChecked(), !c.initial);
        ((*form.settings).*c.set)(c.initial);  // assigned elsewhere: the toggle follows
        EXPECT_EQ(box->isChecked(), c.initial);
    }
    // The click registered the login item, the assignment from elsewhere removed it.
    EXPECT_EQ(form.loginItem.calls, (std::vector<bool>{true, false}));
}

TEST(SettingsView, OutputModeFollowsTheStore) {
    Form form;
    form.settings->setOutputMode(OutputMode::clipboardOnly);
    EXPECT_TRUE(form.segment(OutputMode::clipboardOnly)->isChecked());
    EXPECT_FALSE(form.segment(OutputMode::both)->isChecked());
}

TEST(SettingsView, ShortcutRowAppearsAndDisappearsWithItsToggle) {
    Form form;
    auto* toggle = form.child<QCheckBox>(keys::hotkeyEnabled);
    EXPECT_FALSE(form.shortcutRowShown());
    // The recorder is made on demand: with the shortcut off, the factory has not run at all.
    EXPECT_EQ(form.recordersMade, 0);

    toggle->click();
    ASSERT_TRUE(form.shortcutRowShown());
    // A QPointer becomes null when its widget is destroyed, so the recorder's end can be checked
    // later without a dangling pointer.
    QPointer<QWidget> recorder = form.child("recorder");
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->size(), QSize(160, 24));
    EXPECT_TRUE(recorder->isVisibleTo(form.view.get()));
    auto labels = form.child("shortcutRow")->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "Shortcut:");
    // The row sits below the toggle.
    EXPECT_GT(form.child("shortcutRow")->mapTo(form.view.get(), QPoint()).y(),
              toggle->mapTo(form.view.get(), QPoint()).y());

    toggle->click();
    EXPECT_FALSE(form.shortcutRowShown());
    // The row is out of sight at once, but its widgets may live on until the deferred deletions
    // are delivered.
    processDeferredDeletes();
    EXPECT_FALSE(recorder) << "the hidden recorder is gone";

    form.settings->setHotkeyEnabled(true);  // from elsewhere, e.g. the shell
    EXPECT_TRUE(form.shortcutRowShown());
    EXPECT_EQ(form.recordersMade, 2) << "each appearance has a fresh recorder";
    form.settings->setHotkeyEnabled(true);  // unchanged: the same row stays
    EXPECT_EQ(form.recordersMade, 2);
}

// A shortcut that could not be registered has its reason right under the recorder, from the
// moment the row appears and whenever the reason changes; it goes with the row.
TEST(SettingsView, ShortcutNoteShowsWhyTheShortcutCouldNotBeRegistered) {
    // Declared before the form so that it outlives the view, which is given a pointer to it. The
    // problem is set before the view exists, so the note has to take up the current reason and not
    // just later announcements.
    ShortcutStatus status;
    status.setProblem("Super+Shift+O is taken by another program.");
    Form form(nullptr, {}, &status);
    // Looks the label up afresh at each call, because it is destroyed and rebuilt with the row.
    // Null stands for a missing label as well as a hidden one.
    auto note = [&form]() -> QLabel* {
        auto* label = form.child<QLabel>("shortcutNote");
        return label && label->isVisibleTo(form.view.get()) ? label : nullptr;
    };
    EXPECT_EQ(note(), nullptr) << "no row, no note";

    form.settings->setHotkeyEnabled(true);
    ASSERT_NE(note(), nullptr);
    EXPECT_EQ(note()->text(), "Super+Shift+O is taken by another program.");
    EXPECT_GT(note()->mapTo(form.view.get(), QPoint()).y(),
              form.child("recorder")->mapTo(form.view.get(), QPoint()).y());

    status.clear();
    EXPECT_EQ(note(), nullptr) << "a working shortcut has no note";
    status.setProblem("Ctrl+Alt+K is taken by another program.");
    ASSERT_NE(note(), nullptr);
    EXPECT_EQ(note()->text(), "Ctrl+Alt+K is taken by another program.");

    form.settings->setHotkeyEnabled(false);
    EXPECT_EQ(note(), nullptr);
    processDeferredDeletes();
    EXPECT_EQ(form.child<QLabel>("shortcutNote"), nullptr) << "the note is gone with its row";
    status.setProblem("still refused");  // announcing to a form without the row is harmless
    // The rebuilt row must show the reason that was set while there was no row to receive it.
    form.settings->setHotkeyEnabled(true);
    ASSERT_NE(note(), nullptr);
    EXPECT_EQ(note()->text(), "still refused");
}

// Where no program can have a global shortcut, the section says what to bind in the desktop's
// settings and no note repeats it; where the desktop binds the shortcut for Quillet (the
// portal on Wayland, the grab on X11), there is no such hint and the desktop's refusal shows
// as the note.
TEST(SettingsView, ShortcutSectionHasTheDesktopBindingHintOrTheNote) {
    const std::string refused =
        "The desktop did not accept Super+Shift+O as Quillet's shortcut; choose another one, or "
        "allow it in the desktop's keyboard settings.";
    for (const bool hint : {true, false}) {
        SCOPED_TRACE(hint ? "hint" : "no hint");
        ShortcutStatus status;
        status.setProblem(refused);
        Form form(nullptr, {}, &status, hint);
        form.settings->setHotkeyEnabled(true);
        auto* shown = form.child("waylandShortcutHint");
        EXPECT_EQ(shown != nullptr && shown->isVisibleTo(form.view.get()), hint);
        auto* note = form.child<QLabel>("shortcutNote");
        // The label exists in both cases and is merely hidden beside the hint, so visibility is
        // compared, not presence.
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->isVisibleTo(form.view.get()), !hint);
        if (!hint) {
            EXPECT_EQ(note->text().toStdString(), refused);
        }
        // A later change of the reason must not bring the note up next to the hint either.
        status.setProblem("The desktop ended Quillet's shortcut.");
        EXPECT_EQ(note->isVisibleTo(form.view.get()), !hint);
    }
}

// The shell switches the shortcut off again while the change to on is being announced (no
// permission); the form ends with the toggle off and no row.
TEST(SettingsView, ShortcutSwitchedBackOffDuringTheAnnouncement) {
    Form form;
    // The click has already checked the box when this nested assignment of false overtakes the
    // true being announced. Box, row and store must all end at off, so the view has to undo what
    // the click did.
    auto veto = form.settings->onHotkeyEnabled(
        [&](const bool& on) {
            if (on) form.settings->setHotkeyEnabled(false);
        },
        Delivery::changesOnly);
    form.child<QCheckBox>(keys::hotkeyEnabled)->click();
    EXPECT_FALSE(form.child<QCheckBox>(keys::hotkeyEnabled)->isChecked());
    EXPECT_FALSE(form.shortcutRowShown());
    EXPECT_FALSE(form.store.boolean(keys::hotkeyEnabled));
}

TEST(SettingsView, UpdateButtonOnlyWithAnUpdater) {
    {
        Form form;
        // Without an updater the button is left out altogether, not just disabled, while the
        // identity row stays.
        EXPECT_EQ(form.child("checkForUpdates"), nullptr);
        EXPECT_TRUE(form.child("aboutIdentity"));
    }
    CountingUpdater updater;
    Form form(&updater);
    auto* button = form.child<QPushButton>("checkForUpdates");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "Check for Updates");
    EXPECT_TRUE(button->isFlat());
    // Below the identity row.
    EXPECT_GT(button->mapTo(form.view.get(), QPoint()).y(),
              form.child("aboutIdentity")->mapTo(form.view.get(), QPoint()).y());
    button->click();
    EXPECT_EQ(updater.checks, 1);
}

TEST(SettingsView, SectionsInOrder) {
    Form form;
    const QStringList titles = {"Output", "Capture", "Keyboard Shortcut", "General", "About"};
    // Starting at -1 lets the first section lie at y = 0 and still pass the strict comparison,
    // which makes each section start below the one before.
    int previousY = -1;
    for (const QString& title : titles) {
        QWidget* section = form.child("section." + title);
        ASSERT_TRUE(section) << title.toStdString();
        const int y = section->mapTo(form.view.get(), QPoint()).y();
        EXPECT_GT(y, previousY) << title.toStdString();
        previousY = y;
    }
}

TEST(SettingsView, VersionText) {
    EXPECT_EQ(SettingsView::versionText("2.1"), "v2.1");
    // A null version must be caught before it is read as text; it gives "v?" instead of a bare
    // "v".
    EXPECT_EQ(SettingsView::versionText(nullptr), "v?");
    EXPECT_EQ(SettingsView::versionText(""), "v?");
    // QUILLET_VERSION is a string literal, which the compiler joins to the "v" before it.
    EXPECT_EQ(SettingsView::buildVersionText(), "v" QUILLET_VERSION);
    Form form;
    EXPECT_EQ(form.child<QLabel>("version")->text(), "v" QUILLET_VERSION);
}

TEST(SettingsView, AppIconIsTheWindowIconClippedToARoundedSquare) {
    // The window icon is shared by the whole application, so it is put back as soon as the image
    // is taken, before a check can fail, and later tests find it unchanged.
    const QIcon saved = QApplication::windowIcon();
    QPixmap red(64, 64);
    red.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(red));
    // A side of 44 at a device pixel ratio of 2 gives 88 pixels each way. The corner radius of 10
    // becomes 20 pixels, so (0, 0) lies outside the arc, while (44, 0) is on the straight part of
    // the top edge, between 20 and 68.
    const QImage icon = SettingsView::loadedAppIcon(44, 10, 2.0).toImage();
    QApplication::setWindowIcon(saved);
    EXPECT_EQ(icon.size(), QSize(88, 88));
    EXPECT_EQ(icon.pixelColor(44, 44), QColor(Qt::red));
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << "rounded corner";
    EXPECT_EQ(icon.pixelColor(44, 0), QColor(Qt::red)) << "edge between the corners";
}

}  // namespace
}  // namespace quillet
