// Runs the global shortcut listener with the X11 grab, as the program does, and reports on
// stdout: "action" each time the shortcut fires, "denied" on a permission refusal, and the
// state ("running"/"stopped") after each command. Commands on stdin, one a line:
// "configure <hotkey string>", "start", "stop", "restart <hotkey string>", "quit".
// "re-enabled" is printed after the listener has handled a grab-disabled notice.
#include <QApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "adapters/posix/syslog_log.h"
#include "adapters/qt/qt_main_queue.h"
#include "adapters/x11/accessibility_trust_x11.h"
#include "adapters/x11/keyboard_grab_x11.h"
#include "hotkey/global_hotkey.h"

#include "listener_commands.h"

namespace {

// Passes everything to the X11 grabs and reports each disabled notice once it is handled.
class ReportingGrabs final : public quillet::KeyboardGrabSource {
  public:
    explicit ReportingGrabs(quillet::KeyboardGrabSource& inner) : inner_(inner) {}
    std::unique_ptr<quillet::KeyboardGrab> createGrab(quillet::KeyCombination combination,
                                                      Callback callback) override {
        return inner_.createGrab(combination, [callback](const quillet::GrabEvent& event) {
            const auto verdict = callback(event);
            if (event.type != quillet::GrabEventType::keyDown) std::printf("re-enabled\n");
            return verdict;
        });
    }

  private:
    quillet::KeyboardGrabSource& inner_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    quillet::SyslogLog log;
    quillet::QtMainQueue mainQueue;
    quillet::X11AccessibilityTrust trust;
    quillet::X11KeyboardGrabSource x11Taps(log);
    ReportingGrabs grabs(x11Taps);
    quillet::GlobalHotkeyFactory factory(trust, grabs, mainQueue, log);

    auto listener = factory.makeListener([] { std::printf("action\n"); });
    listener->setOnPermissionDenied([] { std::printf("denied\n"); });
    auto* hotkey = static_cast<quillet::GlobalHotkey*>(listener.get());
    const auto report = [hotkey] { std::printf(hotkey->isRunning() ? "running\n" : "stopped\n"); };

    listener->configure(argc > 1 ? argv[1] : "cmd+shift+o");
    listener->start();
    report();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line) || line == "quit") {
            input.setEnabled(false);
            listener->stop();
            QCoreApplication::quit();
            return;
        }
        quillet::applyListenerCommand(*listener, line);
        report();
    });
    return app.exec();
}
