#pragma once
// One Quillet per user session. The first instance owns a name on the session bus; a later
// `quillet --capture` or `quillet --settings` hands its request to that instance and exits,
// and a later plain `quillet` just exits.
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <functional>

#include "platform/log.h"

namespace quillet {

enum class LaunchRequest { none, capture, settings };

// Reads the command line: "--capture", "--settings", or nothing. Unknown options are errors.
struct CommandLine {
    LaunchRequest request = LaunchRequest::none;
    QString error;  // non-empty: print it and the usage, exit 2
    bool help = false;
    static CommandLine parse(const QStringList& arguments);
    static QString usage();
};

class DBusSingleInstance : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.quillet.Quillet")

  public:
    // refused: another instance runs but did not take the request (it is logged).
    enum class Role { primary, forwarded, refused, standalone };

    DBusSingleInstance(Log& log, QObject* parent = nullptr);

    // Tries to become the one instance. When another instance already runs, hands `request`
    // to it and returns `forwarded`; without a session bus returns `standalone`.
    Role claim(LaunchRequest request);

    std::function<void()> onCapture;
    std::function<void()> onSettings;

  public slots:
    // Exported on the bus. Callers from another user are refused.
    Q_SCRIPTABLE void Capture();
    Q_SCRIPTABLE void ShowSettings();

  private:
    bool callerIsThisUser();
    Log& log_;
};

}  // namespace quillet
