#include "adapters/qt/xdg_autostart.h"

#include "adapters/posix/config_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef QUILLET_APP_ID
#error "QUILLET_APP_ID must name the application id"
#endif

namespace quillet {

namespace {

// One argument of an Exec line: always double-quoted, with the four characters that are
// special inside quotes escaped by a backslash, and "%" doubled because Exec expands field
// codes. Then the general string escaping of desktop entries doubles every backslash.
QString quotedExecArgument(const QString& argument) {
    QString quoted;
    quoted.reserve(argument.size() + 2);
    quoted += '"';
    for (const QChar c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    quoted.replace("\\", "\\\\");
    return quoted;
}

bool hasControlCharacters(const QString& s) {
    for (const QChar c : s)
        if (c.category() == QChar::Other_Control) return true;
    return false;
}

}  // namespace

XdgAutostart::XdgAutostart(Log& log, QString autostartDirectory, QString programPath)
    : log_(log), directory_(std::move(autostartDirectory)), programPath_(std::move(programPath)) {}

QString XdgAutostart::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart";
}

QString XdgAutostart::directory() const {
    return directory_.isEmpty() ? defaultDirectory() : directory_;
}

QString XdgAutostart::programPath() const {
    return programPath_.isEmpty() ? QCoreApplication::applicationFilePath() : programPath_;
}

QString XdgAutostart::entryPath() const {
    return directory() + "/" + QStringLiteral(QUILLET_APP_ID) + ".desktop";
}

QString XdgAutostart::entryText(const QString& programPath) {
    if (!QFileInfo(programPath).isAbsolute() || hasControlCharacters(programPath)) return {};
    // GLib-based launchers look for the Exec line's program before they expand "%%", so a
    // path with "%" would name no file for them; env, found by every launcher, starts it
    // instead. env takes an argument with "=" for a variable, so such a path cannot go there.
    QString exec = quotedExecArgument(programPath);
    if (programPath.contains('%')) {
        if (programPath.contains('=')) return {};
        exec = "/usr/bin/env " + exec;
    }
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Quillet\n"
               "Comment=Copy the text shown in any part of the screen\n"
               "Exec=%1\n"
               "Icon=%2\n"
               "Terminal=false\n"
               "Categories=Utility;\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(exec, QStringLiteral(QUILLET_APP_ID));
}

void XdgAutostart::update(bool enabled) {
    const QString failure = enabled ? enable() : disable();
    if (!failure.isEmpty()) log_.write(("LaunchAtLogin toggle failed: " + failure).toStdString());
}

QString XdgAutostart::enable() {
    const QString program = programPath();
    const QString text = entryText(program);
    if (text.isEmpty())
        return "the program path " + program + " cannot be started from a desktop entry";
    const QString dir = directory();
    if (!QDir().mkpath(dir)) return "cannot create the directory " + dir;
    const QString path = entryPath();
    // The entry is the program's own file: a link in its place (to a note, a device) is
    // replaced itself, never written through.
    const QFileInfo existing(path);
    if (existing.isSymLink())
        log_.write(("LaunchAtLogin: " + path + " was a link to " + existing.symLinkTarget() +
                    "; the link is replaced by the entry")
                       .toStdString());
    const std::string failure = posix::replaceFile(path.toStdString(), text.toUtf8().toStdString());
    if (!failure.empty()) return "cannot write " + path + ": " + QString::fromStdString(failure);
    return {};
}

QString XdgAutostart::disable() {
    const QString path = entryPath();
    QFile file(path);
    // A missing entry already means the program does not start at login. A dangling
    // symbolic link counts as present, so it is removed as well.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) return {};
    if (!file.remove()) return "cannot remove " + path + ": " + file.errorString();
    return {};
}

}  // namespace quillet
