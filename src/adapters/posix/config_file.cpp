/*
 * Finds, reads, replaces and sets aside small files, with checks against links, special files and
 * half-written data. resolveConfigTarget decides which path a name stands for, and its result is
 * meant for readRegularFile and replaceFile, which do not follow a link in the last part of the
 * path. Failures come back as values, a status or a text, not as exceptions. The texts come from
 * errno, so it has to be read before another system call changes it.
 */
#include "adapters/posix/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quillet::posix {

namespace {

std::string kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Resolves every link in the path; empty on failure, with errno left for the caller to report.
std::string realPath(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return {};
    return buf;
}

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string systemError(int error) { return std::strerror(error); }

// write() may take only part of the bytes, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated.
bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

}  // namespace

ConfigTarget resolveConfigTarget(const std::string& path, const std::string& configFolder) {
    struct stat link {};
    // A path that is no link, or does not exist yet, is used as it stands.
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return {path, false, {}};
    const std::string target = realPath(path);
    if (target.empty()) return {path, true, "nothing (" + systemError(errno) + ")"};
    struct stat st {};
    const std::string folder = realPath(configFolder);
    // Both sides are fully resolved before comparing. The added slash keeps "/cfg/app-old/x" from
    // passing as inside "/cfg/app".
    const bool inside = !folder.empty() && target.rfind(folder + "/", 0) == 0;
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        inside)
        return {target, false, {}};
    std::string what = target;
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        what += ", " + kindOf(st.st_mode);
    else if (st.st_uid != ::geteuid())
        what += ", a file of another user";
    else if (!inside)
        what += ", outside " + configFolder;
    return {path, true, what};
}

FileRead readRegularFile(const std::string& path, std::size_t maxBytes) {
    FileRead r;
    // Non-blocking and without following a link: a FIFO or a link swapped in meanwhile is
    // refused here instead of stopping the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, because the lstat() below may overwrite errno.
        const int error = errno;
        struct stat st {};
        if (error == ENOENT || error == ENOTDIR) {
            r.status = FileRead::Status::missing;
        } else if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            r.status = FileRead::Status::notRegular;
            r.detail = S_ISLNK(st.st_mode) ? "a symbolic link" : kindOf(st.st_mode);
        } else {
            r.detail = systemError(error);
        }
        return r;
    }
    // Checks the opened descriptor, not the path, so the answer holds for the very file that is
    // read.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.detail = systemError(errno);
    } else if (!S_ISREG(st.st_mode)) {
        r.status = FileRead::Status::notRegular;
        r.detail = kindOf(st.st_mode);
    } else if (std::size_t(st.st_size) > maxBytes) {
        r.status = FileRead::Status::tooLarge;
    } else {
        // The spare byte keeps the buffer from being empty for an empty file and lets one read
        // take the whole file; the next read then returns 0 and ends the loop.
        std::vector<char> buf(std::size_t(st.st_size) + 1);
        std::string bytes;
        for (;;) {
            const ssize_t n = ::read(fd, buf.data(), buf.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                r.detail = systemError(errno);
                break;
            }
            if (n == 0) {
                r.status = FileRead::Status::ok;
                // The bytes are handed over only at end of file, so a failed or oversized read
                // leaves them empty.
                r.bytes = std::move(bytes);
                break;
            }
            bytes.append(buf.data(), std::size_t(n));
            if (bytes.size() > maxBytes) {  // it grew while being read
                r.status = FileRead::Status::tooLarge;
                break;
            }
        }
    }
    ::close(fd);
    return r;
}

std::string replaceFile(const std::string& path, const std::string& bytes) {
    mode_t mode = 0600;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return path + " is a folder";
        // Takes over the permission bits of a regular file only; a link's own mode says nothing
        // useful, so 0600 stays.
        if (S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
    }
    // The temporary file sits in the same folder because rename() cannot cross file systems.
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return "cannot create a file in " + folderOf(path) + ": " + systemError(errno);
    temp = name.data();
    std::string failure;
    // mkostemp() creates the file as 0600, hence the fchmod(). The fsync() comes before the
    // rename, so the name does not come to point at data that has not reached the disk.
    if (!writeAll(fd, bytes) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        failure = systemError(errno);
    // Closes in every case, but an earlier failure keeps its own reason.
    if (::close(fd) != 0 && failure.empty()) failure = systemError(errno);
    if (failure.empty() && ::rename(temp.c_str(), path.c_str()) != 0) failure = systemError(errno);
    if (!failure.empty()) {
        ::unlink(temp.c_str());
        return failure;
    }
    return {};
}

std::string moveAside(const std::string& path, const std::string& base) {
    for (int n = 0; n < 1000; ++n) {
        const std::string name = n == 0 ? base : base + "." + std::to_string(n);
        struct stat st {};
        // Only ENOENT proves the name free; a name that exists or cannot be examined is passed
        // over.
        if (::lstat(name.c_str(), &st) == 0 || errno != ENOENT) continue;
        // link() fails instead of replacing a name that appeared meanwhile.
        if (::link(path.c_str(), name.c_str()) == 0) {
            // The file has both names for a moment; if the old one cannot be removed, the new one
            // is taken back.
            if (::unlink(path.c_str()) == 0) return name;
            ::unlink(name.c_str());
            return {};
        }
        if (errno == EEXIST) continue;
        // A file system without hard links: the name was free a moment ago.
        return ::rename(path.c_str(), name.c_str()) == 0 ? name : std::string();
    }
    // All 1000 candidates, from the base name to ".999", were passed over.
    return {};
}

}  // namespace quillet::posix
