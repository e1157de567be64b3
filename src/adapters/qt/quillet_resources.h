#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "app/resource_lookup.h"

namespace quillet {

// Answers the resource lookup's questions from the local file system.
class LocalFileSystem final : public ResourceFileSystem {
  public:
    bool isDirectory(const std::string& path) override;
    bool isFile(const std::string& path) override;
};

// The installed data directory of a program whose executable lies in `executableDir`:
// `fromBinDir` (the data directory as seen from the install's bin directory, such as
// "../share/quillet") resolved against it. Empty when either is unknown.
std::string installedDataDirOf(const std::string& executableDir, std::string_view fromBinDir);

// The places this build of the program looks for its data directory: the installed data
// directory beside the running executable (<exe dir>/../share/quillet), the running executable's
// directory, the directory of the file this code was loaded from, and the bundle in the build tree.
ResourceLocations systemResourceLocations();

// Writes `message` to the log and ends the program with a failure status.
[[noreturn]] void stopWithoutResources(const std::string& message);

// The path of an image resource of the bundle, when it is there and can be read as an image;
// nothing otherwise (the tray icon then shows its fallback symbol).
std::optional<std::string> loadableImagePath(const DataDirectory& bundle, std::string_view name,
                                             std::string_view extension);

// The program's data directory, found on first use and kept for the rest of the process.
// Ends the program with "could not load the data directory: ..." when there is none.
const DataDirectory& quilletResources();

}  // namespace quillet
