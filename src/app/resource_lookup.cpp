/*
 * Tries the possible places for the data directory in a fixed order and yields either the first
 * directory that exists or a failure message. DataDirectoryOnce runs that search under a once-flag
 * and keeps the result, from which pathForResource then builds file paths, checking each against
 * the file system.
 */
#include "app/resource_lookup.h"

#include <cstdlib>

namespace quillet {

std::string appendPathComponent(const std::string& directory, std::string_view component) {
    // No slash is put before the component here, since that would turn a relative name into one
    // under the root directory.
    if (directory.empty()) return std::string(component);
    std::string path = directory;
    if (path.back() != '/') path += '/';
    path += component;
    return path;
}

// With directory "/d", name "a", extension "png" and subdirectory "s", this checks "/d/s/a.png".
// An empty extension adds no dot.
std::optional<std::string> DataDirectory::pathForResource(std::string_view name,
                                                          std::string_view extension,
                                                          std::string_view subdirectory) const {
    if (name.empty()) return std::nullopt;
    std::string file(name);
    if (!extension.empty()) {
        file += '.';
        file += extension;
    }
    std::string dir =
        subdirectory.empty() ? directory_ : appendPathComponent(directory_, subdirectory);
    std::string path = appendPathComponent(dir, file);
    if (!files_->isFile(path)) return std::nullopt;
    return path;
}

ResourceLookupResult findDataDirectory(const ResourceLocations& where, ResourceFileSystem& files) {
    for (const std::string* candidate :
         {&where.installedDataDir, &where.executableDir, &where.codeDir}) {
        if (candidate->empty()) continue;
        std::string path = appendPathComponent(*candidate, kDataDirectoryName);
        if (files.isDirectory(path)) return path;
    }
    // The build tool's own accessor: next to the executable, then the build tree.
    const std::string besideExecutable =
        appendPathComponent(where.executableDir, kDataDirectoryName);
    // With an empty executableDir, besideExecutable is the bare bundle name, which would be looked
    // up in the working directory; hence the extra check.
    if (!where.executableDir.empty() && files.isDirectory(besideExecutable))
        return besideExecutable;
    // Used as it stands, because this entry already includes the bundle's name.
    if (!where.buildTreeBundle.empty() && files.isDirectory(where.buildTreeBundle))
        return where.buildTreeBundle;
    return ResourceLookupFailure{"could not load the data directory: from " + besideExecutable +
                                 " or " + where.buildTreeBundle};
}

const DataDirectory& DataDirectoryOnce::get() {
    // Concurrent callers wait here until the first one has filled bundle_. It is never replaced
    // afterwards, so the returned reference stays valid as long as this object.
    std::call_once(once_, [this] {
        ResourceLookupResult found = findDataDirectory(where_, files_);
        if (auto* failure = std::get_if<ResourceLookupFailure>(&found)) {
            stop_(failure->message);
            // A stop that returns leaves the program without resources; end it here all the same.
            std::abort();
        }
        bundle_.emplace(std::get<std::string>(found), files_);
    });
    return *bundle_;
}

}  // namespace quillet
