/*
 * Gathers the candidate places for the program's data directory and resolves it once per process.
 * quilletResources() hands the candidates, a file system and a fatal handler to a
 * DataDirectoryOnce, whose result callers share. A place that cannot be determined becomes an
 * empty string rather than an error.
 */
#include "adapters/qt/quillet_resources.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <cstdlib>
#include <filesystem>

#include "adapters/posix/syslog_log.h"

namespace quillet {

bool LocalFileSystem::isDirectory(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isDir();
}

bool LocalFileSystem::isFile(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isFile();
}

namespace {

std::string directoryOf(const std::string& file) {
    if (file.empty()) return {};
    return std::filesystem::path(file).parent_path().string();
}

std::string executablePath() {
    std::error_code error;
    // On Linux this link names the running binary whatever the working directory or argv[0] was.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

// The file the code of this function was loaded from: the executable, or a shared library
// when the program's code lives in one.
std::string codeFilePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&codeFilePath), &info) == 0 || !info.dli_fname) return {};
    std::error_code error;
    // The loader may report a relative or symlinked name; canonical() makes it absolute, and if
    // that fails the name is used as reported.
    auto path = std::filesystem::canonical(info.dli_fname, error);
    return error ? std::string(info.dli_fname) : path.string();
}

}  // namespace

std::string installedDataDirOf(const std::string& executableDir, std::string_view fromBinDir) {
    if (executableDir.empty() || fromBinDir.empty()) return {};
    // Purely textual, without touching the disk: "/usr/bin" with "../share/quillet" gives
    // "/usr/share/quillet".
    return (std::filesystem::path(executableDir) / fromBinDir).lexically_normal().string();
}

ResourceLocations systemResourceLocations() {
    const std::string executableDir = directoryOf(executablePath());
    return ResourceLocations{installedDataDirOf(executableDir, QUILLET_DATA_DIR_FROM_BINDIR),
                             executableDir, directoryOf(codeFilePath()),
                             QUILLET_BUILD_RESOURCE_DIR};
}

std::optional<std::string> loadableImagePath(const DataDirectory& bundle, std::string_view name,
                                             std::string_view extension) {
    auto path = bundle.pathForResource(name, extension);
    if (!path) return std::nullopt;
    QImageReader reader(QString::fromStdString(*path));
    // Decodes the whole image, so a file with a good header but unreadable pixel data is refused
    // too.
    if (reader.read().isNull()) return std::nullopt;
    return path;
}

void stopWithoutResources(const std::string& message) {
    SyslogLog log;
    log.write(message);
    std::exit(EXIT_FAILURE);
}

const DataDirectory& quilletResources() {
    // Declared before `once`, which is given it, so it is built first and destroyed last.
    static LocalFileSystem files;
    static DataDirectoryOnce once(systemResourceLocations(), files, stopWithoutResources);
    return once.get();
}

}  // namespace quillet
