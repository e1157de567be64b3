// Test driver for the tray icon under a real X server: shows QtStatusBar with the resting
// icon, the standard tooltip and the application-wide Quit key, and reports on stdout what
// happens. A left click (or "Capture Text") opens a full-screen stand-in for the capture
// overlay that grabs the mouse and closes on the first release it receives, as a selection
// without a drag does; a right click opens the context menu; Quit ends the program.
// Every mouse press and release the program receives is reported as "press handled" /
// "release handled" once the program has finished with it (after everything it queued in
// response), so a test can tell "not reported" from "not reported yet".
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "adapters/posix/syslog_log.h"
#include "adapters/qt/quillet_resources.h"
#include "adapters/widgets/qt_status_bar.h"
#include "adapters/x11/tray_colors_x11.h"
#include "app/status_icon_flash.h"

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class StandInOverlay final : public QWidget {
  public:
    StandInOverlay() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::BypassWindowManagerHint) {
        setWindowTitle("Quillet test overlay");
        setAttribute(Qt::WA_DeleteOnClose);
        setStyleSheet("background: rgba(0, 0, 0, 160);");
    }
    void open() {
        setGeometry(screen()->geometry());
        show();
        activateWindow();
        grabMouse();
        grabKeyboard();
        say("overlay shown");
    }

  protected:
    void mouseReleaseEvent(QMouseEvent*) override {
        say("overlay got a release");
        releaseMouse();
        releaseKeyboard();
        close();
    }
};

// Reports each mouse press and release after the program has handled it: two hops through
// the event loop put the line behind whatever the handlers queued with a zero timer.
class HandledInput final : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) &&
            watched->isWidgetType()) {
            const QString line =
                type == QEvent::MouseButtonPress ? "press handled" : "release handled";
            QTimer::singleShot(0, [line] { QTimer::singleShot(0, [line] { say(line); }); });
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    HandledInput handledInput;
    app.installEventFilter(&handledInput);
    quillet::SyslogLog log;
    const quillet::DataDirectory& resources = quillet::quilletResources();
    quillet::QtStatusBar bar(resources, log, quillet::systemTrayForegroundColor);

    auto capture = [] { (new StandInOverlay)->open(); };
    auto quit = [] {
        say("quit");
        QApplication::quit();
    };
    bar.installMainMenu({{"Quit Quillet", "Ctrl+Q", quit},
                         {"Undo", "Ctrl+Z", nullptr},
                         {"Redo", "Ctrl+Shift+Z", nullptr},
                         {"", "", nullptr},
                         {"Cut", "Ctrl+X", nullptr},
                         {"Copy", "Ctrl+C", nullptr},
                         {"Paste", "Ctrl+V", nullptr},
                         {"Select All", "Ctrl+A", nullptr}});

    quillet::StatusButton* button = nullptr;
    button = bar.createItem([&](quillet::ClickKind kind) {
        if (kind == quillet::ClickKind::leftUp) {
            say("click leftUp");
            capture();
        } else if (kind == quillet::ClickKind::rightUp) {
            say("click rightUp");
            bar.popUpContextMenu({{"Capture Text", "", capture},
                                  {"", "", nullptr},
                                  {"Settings\u2026", "Ctrl+,", [] { say("settings"); }},
                                  {"Check for Updates\u2026", "", [] { say("updates"); }},
                                  {"", "", nullptr},
                                  {"Quit Quillet", "Ctrl+Q", quit}});
            QTimer::singleShot(200, &bar, [&bar] {
                QMenu* menu = bar.openMenu();
                if (!menu || !menu->isVisible()) return;
                const QRect g = menu->geometry();
                say(QString("menu shown %1 %2 %3 %4")
                        .arg(g.x())
                        .arg(g.y())
                        .arg(g.width())
                        .arg(g.height()));
            });
        }
    });
    if (!button) return 1;
    auto icon = resources.pathForResource("menubar_icon", "png");
    button->setImage(icon ? quillet::StatusImage::file(*icon)
                          : quillet::StatusImage::named("text.viewfinder", "Quillet"));
    button->setToolTip(quillet::kStandardToolTip);
    QTimer::singleShot(300, [&] {
        const QRect g = bar.trayIcon()->geometry();
        say(QString("ready %1 %2 %3 %4 tray=%5 ink=%6")
                .arg(g.x())
                .arg(g.y())
                .arg(g.width())
                .arg(g.height())
                .arg(QSystemTrayIcon::isSystemTrayAvailable() ? "yes" : "no")
                .arg(bar.templateColor().name()));
    });
    return app.exec();
}
