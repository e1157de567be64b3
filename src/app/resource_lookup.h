#pragma once
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillet {

inline constexpr const char* kDataDirectoryName = "Quillet_Quillet.bundle";

// The file-system questions the resource lookup asks.
class ResourceFileSystem {
  public:
    virtual ~ResourceFileSystem() = default;
    // True when a directory (a bundle that can be opened) is at `path`.
    virtual bool isDirectory(const std::string& path) = 0;
    // True when a regular file is at `path`.
    virtual bool isFile(const std::string& path) = 0;
};

// Where the program looks for its data directory. An empty entry is a place the platform
// does not provide and is skipped.
struct ResourceLocations {
    std::string installedDataDir;  // <prefix>/share/quillet
    std::string executableDir;     // the directory of the running executable
    std::string codeDir;           // the directory of the file the code was loaded from
    std::string buildTreeBundle;   // the bundle's own path in the build directory
};

// The program's data directory: a directory of resource files.
class DataDirectory {
  public:
    DataDirectory(std::string directory, ResourceFileSystem& files)
        : directory_(std::move(directory)), files_(&files) {}
    const std::string& directory() const { return directory_; }
    // The path of `name`.`extension` (inside `subdirectory` when given), or nothing when the
    // bundle has no such file.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view extension,
                                               std::string_view subdirectory = {}) const;

  private:
    std::string directory_;
    ResourceFileSystem* files_;
};

// The outcome of one lookup: the bundle's directory, or the message to stop with.
struct ResourceLookupFailure {
    std::string message;
};
using ResourceLookupResult = std::variant<std::string, ResourceLookupFailure>;

// Appends one path component ("a" + "b" = "a/b"; no doubled slash).
std::string appendPathComponent(const std::string& directory, std::string_view component);

// Searches once: the installed data directory, the executable's directory, the directory of
// the loaded code, each with the bundle's name appended; then the build tool's fallback: the
// executable's directory again, then the build-tree bundle; else the failure
// "could not load the data directory: from <executable dir path> or <build-tree path>".
ResourceLookupResult findDataDirectory(const ResourceLocations& where, ResourceFileSystem& files);

// Finds the bundle the first time it is asked for and returns that same bundle from then on,
// without searching again. The first search is a one-time initialization, safe against
// concurrent first readers. When the search fails, `stop` is called with the message; it must
// not return (the program cannot run without its resources).
class DataDirectoryOnce {
  public:
    using Stop = std::function<void(const std::string& message)>;
    DataDirectoryOnce(ResourceLocations where, ResourceFileSystem& files, Stop stop)
        : where_(std::move(where)), files_(files), stop_(std::move(stop)) {}
    const DataDirectory& get();

  private:
    ResourceLocations where_;
    ResourceFileSystem& files_;
    Stop stop_;
    std::once_flag once_;
    std::optional<DataDirectory> bundle_;
};

}  // namespace quillet
