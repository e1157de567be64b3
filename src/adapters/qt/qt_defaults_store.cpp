/*
 * Reads the settings file once, at construction, answers every lookup from the parsed document in
 * memory, and writes the whole document back at each assignment. load() settles which file is used
 * and, through notWritable_, whether it may be replaced; write() checks that reason before it
 * touches the disk. An assignment that cannot be written still holds in memory for the rest of the
 * run.
 */
#include "adapters/qt/qt_defaults_store.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "adapters/posix/config_file.h"

namespace quillet {

QString QtDefaultsStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/quillet/quillet.conf";
}

QtDefaultsStore::QtDefaultsStore(Log& log, const QString& path, const QString& configFolder)
    : log_(log),
      path_(path.toStdString()),
      configFolder_((configFolder.isEmpty()
                         ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         : configFolder)
                        .toStdString()) {
    load();
}

void QtDefaultsStore::load() {
    using posix::FileRead;
    const posix::ConfigTarget where = posix::resolveConfigTarget(path_, configFolder_);
    target_ = where.path;
    if (where.linkNotFollowed) {
        log_.write("Settings: " + path_ + " is a link to " + where.linkTarget +
                   "; it is not followed: using the defaults, and the first change replaces "
                   "the link with a file of its own");
        return;
    }
    const FileRead read = posix::readRegularFile(target_, IniDocument::kMaxBytes);
    // Set for content that is no settings text. Those cases leave the switch by break and go on to
    // the renaming below; the others return from inside it.
    std::optional<std::string> corrupt;
    switch (read.status) {
        // The document stays empty and notWritable_ too, so the first assignment creates the file.
        case FileRead::Status::missing:
            return;
        case FileRead::Status::ok:
            corrupt = IniDocument::whyUnreadable(read.bytes);
            if (!corrupt) {
                document_ = IniDocument::parse(read.bytes);
                return;
            }
            break;
        case FileRead::Status::tooLarge:
            corrupt = "it is larger than " + std::to_string(IniDocument::kMaxBytes / 1024) + " KiB";
            break;
        case FileRead::Status::notRegular:
            notWritable_ = "it is " + read.detail + ", not a regular file";
            log_.write("Settings: " + path_ + " is " + read.detail +
                       ", not a regular file; using the defaults");
            return;
        case FileRead::Status::failed:
            notWritable_ = "it could not be read, and writing would replace it";
            log_.write("Settings: cannot read " + path_ + " (" + read.detail +
                       "); using the defaults");
            return;
    }
    // Kept aside under a name of its own, so that an earlier corrupt copy is not replaced.
    const std::string aside = posix::moveAside(target_, target_ + ".corrupt");
    // If the rename failed, the unreadable file is still in place and writing is barred to keep
    // it. After a rename the name is free, and the next assignment starts a new file there.
    if (aside.empty()) {
        notWritable_ = "it could not be read nor kept aside";
        log_.write("Settings: " + path_ + " could not be read (" + *corrupt +
                   "); using the defaults");
    } else {
        log_.write("Settings: " + path_ + " could not be read (" + *corrupt + ") and was kept as " +
                   aside + "; using the defaults");
    }
}

std::optional<std::string> QtDefaultsStore::text(std::string_view key) {
    const auto v = document_.value(key);
    if (!v) return std::nullopt;
    return v->text;
}

bool QtDefaultsStore::hasValue(std::string_view key) { return document_.value(key).has_value(); }

bool QtDefaultsStore::boolean(std::string_view key) {
    const std::optional<std::string> v = text(key);
    if (!v) return false;
    // Case and outer spaces do not matter: " Yes ", "TRUE", "1" and "0.5" are true, while "0",
    // "on" and an empty text are false.
    const QString s = QString::fromStdString(*v).trimmed().toLower();
    if (s == "true" || s == "yes") return true;
    bool isNumber = false;
    const double n = s.toDouble(&isNumber);
    return isNumber && n != 0;
}

void QtDefaultsStore::setText(std::string_view key, const std::string& value) {
    document_.setText(key, value);
    write();
}

void QtDefaultsStore::setBoolean(std::string_view key, bool value) {
    document_.setBoolean(key, value);
    write();
}

void QtDefaultsStore::write() {
    std::string failure = notWritable_;
    if (failure.empty()) {
        // The config folder may not exist before the first write.
        QDir().mkpath(QFileInfo(QString::fromStdString(target_)).absolutePath());
        failure = posix::replaceFile(target_, document_.serialize());
    }
    if (failure.empty()) {
        // A success ends the run of failures, so that a later failure is logged again.
        reportedWriteFailure_ = false;
        return;
    }
    // One line per run of failures, not one per keystroke.
    if (!reportedWriteFailure_) {
        log_.write("Settings: could not write " + path_ + ": " + failure);
        reportedWriteFailure_ = true;
    }
}

}  // namespace quillet
