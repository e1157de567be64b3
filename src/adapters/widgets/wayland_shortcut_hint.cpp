/*
 * Builds a label that tells the user how to bind the capture command on the running desktop and,
 * on GNOME, a button that adds the binding itself. The constructor picks the desktop from
 * environment variables and composes the text from it. A click reads GNOME's list of custom
 * shortcuts, extends it and writes it back through the gsettings program, stopping before the
 * first write when the list cannot be read. Those calls block the caller until the program ends or
 * a time limit passes.
 */
#include "adapters/widgets/wayland_shortcut_hint.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <optional>

namespace quillet {

namespace {

enum class Desktop { sway, gnome, kde, other };

// SWAYSOCK is tested first and so wins over XDG_CURRENT_DESKTOP. That variable may hold a list,
// hence the substring tests: "ubuntu:GNOME" gives gnome.
Desktop currentDesktop() {
    if (!qEnvironmentVariableIsEmpty("SWAYSOCK")) return Desktop::sway;
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper();
    if (desktop.contains(QLatin1String("GNOME"))) return Desktop::gnome;
    if (desktop.contains(QLatin1String("KDE"))) return Desktop::kde;
    return Desktop::other;
}

// The command is HTML-escaped because the label renders the result as rich text, where a & or < in
// the path would be read as markup.
QString recipe(Desktop desktop, const QString& command) {
    switch (desktop) {
        case Desktop::sway:
            return QObject::tr(
                       "In ~/.config/sway/config add a line such as<br>"
                       "<code>bindsym $mod+Shift+t exec %1</code><br>then reload sway.")
                .arg(command.toHtmlEscaped());
        case Desktop::gnome:
            return QObject::tr(
                       "In Settings \u2192 Keyboard \u2192 View and Customise Shortcuts \u2192 "
                       "Custom Shortcuts, add one with the command <code>%1</code>, or let "
                       "Quillet add Super+Shift+T:")
                .arg(command.toHtmlEscaped());
        case Desktop::kde:
            return QObject::tr(
                       "In System Settings \u2192 Shortcuts \u2192 Add New \u2192 Command or "
                       "Script, enter <code>%1</code> and choose a key.")
                .arg(command.toHtmlEscaped());
        case Desktop::other:
            break;
    }
    return QObject::tr(
               "Bind the command <code>%1</code> to a key in your desktop's keyboard "
               "settings.")
        .arg(command.toHtmlEscaped());
}

// Runs gsettings (found on PATH, no shell) and returns its output, or nothing on failure.
std::optional<QString> gsettings(const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (program.isEmpty()) return std::nullopt;
    QProcess process;
    process.start(program, arguments);
    // The wait also fails when the program did not start or runs longer than five seconds; the
    // QProcess destructor then kills what is still running.
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A GVariant string literal for gsettings: quotes and backslashes escaped.
QString variantString(QString text) {
    // Backslashes go first; done second, this step would also double the ones added for the
    // quotes. The text it's becomes 'it\'s'.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The program as one word of a command line that GNOME splits like a shell.
QString shellWord(const QString& word) {
    // An empty word does not match either, so it comes out as a pair of quotes instead of
    // vanishing from the command line.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    if (plain.match(word).hasMatch()) return word;
    QString quoted = word;
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and opens it again: a'b becomes 'a'\''b'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

bool WaylandShortcutHint::needed() {
    // The prefix test also covers platform names such as "wayland-egl".
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

WaylandShortcutHint::WaylandShortcutHint(QWidget* parent) : QWidget(parent) {
    setObjectName("waylandShortcutHint");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the path is quoted, so --capture stays an argument of its own.
    const QString command =
        shellWord(QCoreApplication::applicationFilePath()) + QStringLiteral(" --capture");
    const Desktop desktop = currentDesktop();
    auto* label = new QLabel(
        tr("This Wayland session lets no program take a key for itself, so the shortcut above "
           "cannot work here. ") +
            recipe(desktop, command),
        this);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    if (desktop == Desktop::gnome) {
        auto* button = new QPushButton(tr("Add Super+Shift+T to GNOME"), this);
        button->setObjectName("addGnomeBinding");
        layout->addWidget(button, 0, Qt::AlignLeft);
        connect(button, &QPushButton::clicked, this, [this, button] {
            addGnomeBinding();
            button->setEnabled(false);
        });
    }
}

std::optional<QStringList> WaylandShortcutHint::withQuilletBinding(const QString& list) {
    const QString text = list.trimmed();
    QStringList paths;
    // "@as []" needs its own test, because its type prefix does not fit the pattern below.
    if (text != QLatin1String("@as []") && text != QLatin1String("[]")) {
        static const QRegularExpression whole(
            QStringLiteral(R"(^\[\s*('[^']*'\s*(,\s*'[^']*'\s*)*)?\]$)"));
        // The whole answer has to be a list of single-quoted strings; picking items out of
        // anything else could lose entries when the list is written back.
        if (!whole.match(text).hasMatch()) return std::nullopt;
        static const QRegularExpression item(QStringLiteral("'([^']*)'"));
        for (auto it = item.globalMatch(text); it.hasNext();) paths << it.next().captured(1);
    }
    // With the path already listed, the list stays as it is, so adding the binding again makes no
    // duplicate.
    if (!paths.contains(QLatin1String(kGnomeBindingPath)))
        paths << QLatin1String(kGnomeBindingPath);
    return paths;
}

void WaylandShortcutHint::addGnomeBinding() {
    const QString schema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
    const auto current = gsettings({"get", schema, "custom-keybindings"});
    const auto paths = current ? withQuilletBinding(*current) : std::nullopt;
    if (!paths) return;
    QStringList quoted;
    // Bare quotes are enough here, since the item pattern lets no path contain one.
    for (const QString& p : *paths) quoted << QLatin1Char('\'') + p + QLatin1Char('\'');
    const QString binding = schema + QStringLiteral(".custom-keybinding:") + kGnomeBindingPath;
    const QString command =
        shellWord(QCoreApplication::applicationFilePath()) + QStringLiteral(" --capture");
    gsettings({"set", binding, "name", variantString(QStringLiteral("Quillet: capture text"))});
    // Quoted in two layers, for the shell-like split and then for GVariant: /opt/my app/q gives
    // '\'/opt/my app/q\' --capture'.
    gsettings({"set", binding, "command", variantString(command)});
    gsettings({"set", binding, "binding", variantString(QLatin1String(kGnomeBindingKeys))});
    // The list goes last, so the entry's name, command and keys are sent before its path is
    // listed.
    gsettings({"set", schema, "custom-keybindings", "[" + quoted.join(", ") + "]"});
}

}  // namespace quillet
