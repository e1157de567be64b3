#pragma once
// Reading and replacing the program's own files in the user's config folder without being
// turned against anything else: a symbolic link is followed only to a regular file of this
// user inside that folder, only regular files are opened (never blocking on a FIFO or a
// device), and a write goes to a temporary file that is then renamed over the name, so a
// reader never sees half a file.
#include <cstddef>
#include <string>

namespace quillet::posix {

// Where a file named `path` really is.
struct ConfigTarget {
    // The file to read and to replace: `path` itself, or the file its link names.
    std::string path;
    // `path` is a link that is not followed (to a file of another user, outside the config
    // folder, to a device, or to nothing): it is not read, and a write replaces the link.
    bool linkNotFollowed = false;
    // For a link not followed: what it names, in words.
    std::string linkTarget;
};
ConfigTarget resolveConfigTarget(const std::string& path, const std::string& configFolder);

struct FileRead {
    enum class Status { ok, missing, notRegular, tooLarge, failed };
    Status status = Status::failed;
    std::string bytes;
    // notRegular: what the file is ("a FIFO"); failed: the system's reason.
    std::string detail;
};
// Reads a regular file of at most `maxBytes`; anything else is reported, not opened for long.
FileRead readRegularFile(const std::string& path, std::size_t maxBytes);

// Writes `bytes` to a temporary file beside `path` and renames it over `path` (which, if it is
// a link, replaces the link, not what it names). Keeps the permissions of the file it
// replaces, 0600 for a new one. Empty on success, otherwise the reason.
std::string replaceFile(const std::string& path, const std::string& bytes);

// Renames `path` to the first free name of `base`, `base.1`, `base.2`, ... and returns that
// name; empty when the rename failed.
std::string moveAside(const std::string& path, const std::string& base);

}  // namespace quillet::posix
