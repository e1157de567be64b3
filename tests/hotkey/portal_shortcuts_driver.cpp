// Runs the global shortcut listener through the desktop portal, as the program does on
// Wayland, on the session bus, and reports on stdout: "available yes|no" first (whether the
// portal offers GlobalShortcuts), "action" each time the shortcut fires, "problem TEXT" for each
// new note of the shortcut status ("problem" alone once it is gone). Commands on stdin, one a
// line: "configure <hotkey string>", "start", "stop", "restart <hotkey string>" (stop,
// configure and start in a row, as the program does when the shortcut changes), "quit".
// Each command is answered with "ok".
#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "adapters/posix/syslog_log.h"
#include "adapters/qt/portal_global_shortcuts.h"
#include "hotkey/shortcut_status.h"

#include "listener_commands.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    quillet::SyslogLog log;
    quillet::ShortcutStatus status;
    const auto subscription = status.onChange([](const std::string& problem) {
        std::printf("problem%s%s\n", problem.empty() ? "" : " ", problem.c_str());
    });
    const bool available =
        quillet::PortalGlobalShortcuts::available(QDBusConnection::sessionBus(), 5000);
    std::printf("available %s\n", available ? "yes" : "no");
    quillet::PortalHotkeyListenerFactory factory(log, &status);
    auto listener = factory.makeListener([] { std::printf("action\n"); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line) || line == "quit") {
            input.setEnabled(false);
            listener.reset();  // closes the session
            QCoreApplication::quit();
            return;
        }
        quillet::applyListenerCommand(*listener, line);
        std::printf("ok\n");
    });
    return app.exec();
}
