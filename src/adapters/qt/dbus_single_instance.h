#pragma once
// One Quillet per user session. The first instance owns a name on the session bus; a later
// `quillet --capture` or `quillet --settings` hands its request to that instance and exits,
// and a later plain `quillet` just exits. The name is also the program's D-Bus activation
// name: the bus starts Quillet for a call to it (the installed service file), and launchers
// reach the desktop file's actions through org.freedesktop.Application on the same object.
#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

#include "platform/log.h"

namespace quillet {

class FreedesktopApplication;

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
    friend class FreedesktopApplication;
    bool callerIsThisUser();
    void activateAction(const QString& name);
    Log& log_;
    FreedesktopApplication* application_ = nullptr;
};

// org.freedesktop.Application, the interface launchers call for a D-Bus activatable desktop
// file: Activate for the entry itself, ActivateAction for its actions ("capture",
// "settings"). Quillet has no window to raise: it lives in the tray, so Activate only makes
// sure it runs (the bus has started it for this call when it was not running).
class FreedesktopApplication : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

  public:
    explicit FreedesktopApplication(DBusSingleInstance* instance);

  public slots:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& name, const QVariantList& parameters,
                        const QVariantMap& platformData);

  private:
    DBusSingleInstance* instance_;
};

}  // namespace quillet
