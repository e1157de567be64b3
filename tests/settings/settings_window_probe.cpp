// Drives the settings window on a real X server with a window manager, where the title bar
// and borders are the window manager's and become known only after the window is mapped.
// Prints one line per check and exits with the number of failed checks.
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <functional>

#include "adapters/qt/qt_coordinates.h"
#include "adapters/widgets/settings_window_controller.h"
#include "adapters/x11/frame_extents_x11.h"
#include "settings/settings.h"
#include "support/fake_defaults_store.h"
#include "support/fake_login_item.h"

using namespace quillet;

namespace {

int failures = 0;

// `what` is computed after `ok`, so that it describes the state the check saw.
void check(bool ok, const std::function<std::string()>& what) {
    // The caller's ok, often a waitFor that ran the event loop, is final by now. A text passed as
    // a ready-made argument might have been built before it, since C++ leaves the order of
    // evaluating arguments open.
    const std::string text = what();
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", text.c_str());
    // Flushed line by line, so that the results so far survive if the probe crashes or is killed.
    std::fflush(stdout);
    if (!ok) ++failures;
}
void check(bool ok, const char* what) {
    check(ok, [what] { return std::string(what); });
}

// Runs the event loop until `done` holds (at most 10 s), then a little longer so that the
// window system's follow-up events have arrived too.
bool waitFor(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Asked once more after the loop, so that a condition met by the last batch of events counts
    // even past the deadline. The result is fixed before the settling time, and follow-up events
    // do not alter it.
    const bool reached = done();
    QDeadlineTimer settle(700);
    while (!settle.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return reached;
}

std::string describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

// Exposure alone is not enough: the margins stay null until the window manager's frame is known.
// The null tests allow polling before a native window exists.
bool framed(QWidget* w) {
    return w && w->windowHandle() && w->windowHandle()->isExposed() &&
           !w->windowHandle()->frameMargins().isNull();
}

// Puts the window id between the command and its arguments: {"windowmove", "200", "150"} runs as
// windowmove ID 200 150, so command must not be empty. The call returns when xdotool exits; the
// effect arrives later as events, so callers go on with waitFor.
void xdotool(QWidget* w, const QStringList& command) {
    QProcess::execute("xdotool",
                      QStringList{command.front(), QString::number(w->winId())} + command.mid(1));
}

}  // namespace

// The stages share one store, and their order matters: the first opens need a store without a
// frame, the move and resize then put one there, and the reopenings are measured against it.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    test::FakeDefaultsStore store;
    test::FakeLoginItem loginItem;
    Settings settings(store, loginItem);
    FrameExtentsX11 frameExtents;
    SettingsWindowController controller(
        settings, [](QWidget* p) { return new QLineEdit(p); }, &frameExtents);
    const auto stored = [&] { return store.text(keys::settingsWindowFrame); };
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();

    for (int round = 1; round <= 2; ++round) {
        controller.show(nullptr);
        QWidget* w = controller.window();
        // The margins are added because it is the whole frame that is centred; a title bar puts
        // the centre of the client area lower.
        check(waitFor([&] {
                  return framed(w) &&
                         w->geometry().marginsAdded(w->windowHandle()->frameMargins()).center() ==
                             centre;
              }),
              [&] {
                  return std::string(
                      "open " + std::to_string(round) + ": centred, frame " +
                      describe(w->geometry().marginsAdded(w->windowHandle()->frameMargins())));
              });
        const QMargins m = w->windowHandle()->frameMargins();
        check(m.top() > 0, [&] {
            return std::string(
                "the window manager put a title bar on it: " + std::to_string(m.top()) + " px");
        });
        check(w->size() == QSize(380, 420), "client area 380 x 420");
        check(!stored(), "opening stored nothing");
        w->close();
        waitFor([&] { return !w->isVisible(); });
    }

    controller.show(nullptr);
    QWidget* w = controller.window();
    waitFor([&] { return framed(w); });
    xdotool(w, {"windowmove", "200", "150"});
    check(waitFor([&] { return stored().has_value(); }), "a move stores the frame");
    const QMargins m = w->windowHandle()->frameMargins();
    // Reads w by reference, so once w is reassigned below, this describes the new window.
    const auto frameNow = [&] {
        return toString(
            toGlobal(QRectF(w->geometry().marginsAdded(w->windowHandle()->frameMargins()))));
    };
    check(stored() == frameNow(),
          [&] { return "stored " + stored().value_or("") + " is the whole frame " + frameNow(); });
    // The move left the client height at 420. With a top margin of 24 and a bottom one of 4, for
    // example, the stored height would be 448.
    check(rectFromString(*stored())->height() == 420 + m.top() + m.bottom(),
          "the stored height includes the title bar and borders");
    xdotool(w, {"windowsize", "450", "500"});
    // Both conditions are awaited together, so that the stored frame is compared with the window
    // at its new size and not with the frame left by the move.
    check(waitFor([&] { return w->size() == QSize(450, 500) && stored() == frameNow(); }),
          [&] { return "a resize stores the frame: " + stored().value_or(""); });
    const std::string expected = *stored();

    for (int round = 1; round <= 3; ++round) {
        QWidget* old = controller.window();
        // A closed window is hidden, and released only after the next show has replaced it, so the
        // wait can still ask old; after that only its address is compared.
        old->close();
        waitFor([&] { return !old->isVisible(); });
        controller.show(nullptr);
        w = controller.window();
        check(w != old, "reopening builds a new window");
        // Three rounds expose a frame that creeps: if each reopening shifted it by the title bar's
        // height, the error would grow every time.
        check(waitFor([&] { return framed(w) && frameNow() == expected; }), [&] {
            return std::string("reopen " + std::to_string(round) + " at the stored frame: " +
                               frameNow() + " (client " + describe(w->geometry()) + ", visible " +
                               std::to_string(w->isVisible()) + ", exposed " +
                               std::to_string(w->windowHandle()->isExposed()) + ")");
        });
        check(stored() == expected, "reopening changed nothing stored");
    }

    // Hiding the window this way must count like closing it: the next show builds a new window,
    // and the stored frame stays in force.
    controller.orderOutIfExists();
    QWidget* hidden = controller.window();
    waitFor([&] { return !hidden->isVisible(); });
    controller.show(nullptr);
    w = controller.window();
    check(w != hidden, "after being ordered out, show builds a new window");
    check(waitFor([&] { return framed(controller.window()) && frameNow() == expected; }),
          "and it opens at the stored frame");
    return failures;
}
