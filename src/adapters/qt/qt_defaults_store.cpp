#include "adapters/qt/qt_defaults_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace quillet {

namespace {

QString qkey(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

// A file QSettings cannot parse is moved aside before anything is written over it, so the
// user's old file is never lost; the program then starts from the defaults.
QString setAsideIfCorrupt(Log& log, const QString& path) {
    if (!QFileInfo::exists(path)) return path;
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        log.write(
            ("Settings: cannot read " + path + " (" + probe.errorString() + "); using the defaults")
                .toStdString());
        return path;
    }
    probe.close();
    QSettings check(path, QSettings::IniFormat);
    if (check.status() != QSettings::FormatError) return path;
    const QString aside = path + ".corrupt";
    QFile::remove(aside);
    if (QFile::rename(path, aside)) {
        log.write(("Settings: " + path + " could not be read and was kept as " + aside +
                   "; using the defaults")
                      .toStdString());
    } else {
        log.write(("Settings: " + path + " could not be read; using the defaults").toStdString());
    }
    return path;
}

}  // namespace

QString QtDefaultsStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/quillet/quillet.conf";
}

QtDefaultsStore::QtDefaultsStore(Log& log, const QString& path)
    : log_(log), settings_(setAsideIfCorrupt(log, path), QSettings::IniFormat) {}

std::optional<std::string> QtDefaultsStore::text(std::string_view key) {
    const QVariant v = settings_.value(qkey(key));
    if (!v.isValid()) return std::nullopt;
    // An unquoted value with commas reads back as a list; it was one text.
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList().join(", ").toStdString();
    if (!v.canConvert<QString>()) return std::nullopt;
    return v.toString().toStdString();
}

bool QtDefaultsStore::hasValue(std::string_view key) { return settings_.contains(qkey(key)); }

bool QtDefaultsStore::boolean(std::string_view key) {
    const QVariant v = settings_.value(qkey(key));
    if (!v.isValid()) return false;
    if (v.metaType().id() == QMetaType::Bool) return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    if (s == "true" || s == "yes") return true;
    bool isNumber = false;
    const double n = s.toDouble(&isNumber);
    return isNumber && n != 0;
}

void QtDefaultsStore::setText(std::string_view key, const std::string& value) {
    settings_.setValue(qkey(key), QString::fromStdString(value));
    checkAfterWrite();
}

void QtDefaultsStore::setBoolean(std::string_view key, bool value) {
    settings_.setValue(qkey(key), value);
    checkAfterWrite();
}

void QtDefaultsStore::checkAfterWrite() {
    QDir().mkpath(QFileInfo(settings_.fileName()).absolutePath());
    settings_.sync();
    if (settings_.status() == QSettings::NoError) {
        reportedWriteFailure_ = false;
        return;
    }
    // One line per run of failures, not one per keystroke.
    if (!reportedWriteFailure_) {
        log_.write(("Settings: could not write " + settings_.fileName()).toStdString());
        reportedWriteFailure_ = true;
    }
}

}  // namespace quillet
