// Shows the shortcut recorder bound to a settings store in its own window and prints
// "hotkeyString=<value>" on stdout each time the setting is assigned; quits when stdin closes.
#include <QApplication>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>

#include <unistd.h>

#include <cstdio>

#include "adapters/posix/syslog_log.h"
#include "adapters/qt/qt_defaults_store.h"
#include "adapters/widgets/hotkey_recorder_binding.h"
#include "settings/login_item.h"
#include "settings/settings.h"

namespace {
// Settings requires a login item; this one does nothing, so running the driver leaves the user's
// login entries alone.
class NoLoginItem final : public quillet::LoginItem {
  public:
    void update(bool) override {}
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Line buffering, since stdout to a pipe would otherwise hold the lines back until the buffer
    // fills.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    quillet::SyslogLog log;
    quillet::QtDefaultsStore store(log);
    NoLoginItem loginItem;
    quillet::Settings settings(store, loginItem);
    auto subscription = settings.onHotkeyString(
        [](const std::string& value) { std::printf("hotkeyString=%s\n", value.c_str()); },
        quillet::Delivery::changesOnly);

    // Declared after `settings`, so it is destroyed first and the recorder inside it goes while
    // the settings it is bound to still exist.
    QWidget window;
    window.setWindowTitle("Recorder");
    auto* layout = new QVBoxLayout(&window);
    QWidget* recorder = quillet::makeHotkeyRecorder(settings, &window);
    recorder->setFixedSize(160, 24);
    layout->addWidget(recorder, 0, Qt::AlignCenter);
    window.move(100, 100);
    window.resize(240, 80);
    window.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[256];
        // Input is read only to be thrown away; 0 means end of file and a negative value an error.
        // A closed stdin stays readable, so the notifier is disabled to keep it from firing again.
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    std::printf("ready\n");
    return app.exec();
}
