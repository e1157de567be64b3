// Shows the result popup for the end-to-end test and answers commands on standard input, one
// a line:
//   show X Y W H TEXT   capture rectangle in global points; "\n" in TEXT is a line break
//   state               prints "state panel=0|1 monitors=0|1 visible=0|1 clicks=N", N the
//                       number of outside clicks handed to the popup so far (a click the
//                       popup has seen has been handled when N counts it)
//   close               closes the panel as its title bar's close button does
//   quit
// Each command is answered with one line on standard output.
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "adapters/posix/syslog_log.h"
#include "adapters/qt/qt_clipboard.h"
#include "adapters/qt/qt_defaults_store.h"
#include "adapters/qt/qt_main_queue.h"
#include "adapters/qt/qt_screen_frames.h"
#include "adapters/widgets/qt_event_monitors.h"
#include "adapters/widgets/qt_popup_panel.h"
#include "adapters/x11/frame_extents_x11.h"
#include "adapters/x11/outside_click_watcher_x11.h"
#include "popup/result_popup.h"

namespace {

class KeepingFactory final : public quillet::PopupPanelFactory {
  public:
    explicit KeepingFactory(quillet::WindowFrameEvents* frameEvents)
        : inner({}, nullptr, frameEvents) {}
    std::shared_ptr<quillet::PopupPanel> createPanel(const quillet::PanelContent& c,
                                                     quillet::PanelCallbacks cb) override {
        auto p = inner.createPanel(c, std::move(cb));
        last = std::dynamic_pointer_cast<quillet::QtPopupPanel>(p);
        return p;
    }
    quillet::QtPopupPanelFactory inner;
    std::weak_ptr<quillet::QtPopupPanel> last;
};

void reply(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The real watcher, counting the mouse-downs it hands on once their handler has returned.
class CountingClicks final : public quillet::OutsideClickSource {
  public:
    explicit CountingClicks(quillet::OutsideClickSource& inner) : inner_(inner) {}
    bool start(Handler onMouseDown) override {
        return inner_.start(
            [this, onMouseDown = std::move(onMouseDown)](const std::optional<quillet::Point>& p) {
                onMouseDown(p);
                ++handled;
            });
    }
    void stop() override { inner_.stop(); }
    bool running() const override { return inner_.running(); }
    int handled = 0;

  private:
    quillet::OutsideClickSource& inner_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    quillet::SyslogLog log;
    quillet::QtMainQueue queue;
    quillet::QtDefaultsStore defaults(log);
    quillet::QtClipboard clipboard;
    quillet::FrameExtentsX11 frameExtents;
    KeepingFactory panels(&frameExtents);
    quillet::OutsideClickWatcherX11 watcher(log);
    CountingClicks outsideClicks(watcher);
    quillet::QtEventMonitors monitors(outsideClicks);
    quillet::QtScreenFrames screens;
    auto popup =
        quillet::ResultPopup::create(queue, defaults, clipboard, panels, monitors, screens);

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            QApplication::quit();
            return;
        }
        pending.append(buf, size_t(n));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::istringstream in(line);
            std::string command;
            in >> command;
            if (command == "show") {
                double x, y, w, h;
                in >> x >> y >> w >> h;
                std::string text;
                std::getline(in >> std::ws, text);
                popup->show(unescape(text), quillet::Rect(x, y, w, h));
                auto panel = panels.last.lock();
                reply("shown " + std::to_string(panel ? panel->winId() : 0));
            } else if (command == "state") {
                auto panel = panels.last.lock();
                reply(std::string("state panel=") + (popup->hasPanel() ? "1" : "0") +
                      " monitors=" + (popup->hasMonitors() ? "1" : "0") +
                      " visible=" + (panel && panel->isVisible() ? "1" : "0") +
                      " clicks=" + std::to_string(outsideClicks.handled));
            } else if (command == "close") {
                if (auto panel = panels.last.lock()) panel->close();
                reply("closed");
            } else if (command == "quit") {
                reply("bye");
                QApplication::quit();
            } else {
                reply("unknown " + command);
            }
        }
    });
    return app.exec();
}
