#pragma once
// The commands the shortcut drivers read from their standard input, one a line.
#include <string>

#include "hotkey/hotkey_listener.h"

namespace quillet {

// "configure S", "start", "stop" or "restart S" (stop, configure S, start) on `listener`;
// other lines do nothing.
inline void applyListenerCommand(HotkeyListener& listener, const std::string& line) {
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
    if (command == "configure") listener.configure(argument);
    if (command == "start") listener.start();
    if (command == "stop") listener.stop();
    if (command == "restart") {
        listener.stop();
        listener.configure(argument);
        listener.start();
    }
}

}  // namespace quillet
