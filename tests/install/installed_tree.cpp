/*
 * Installs the build tree with cmake --install into a new temporary folder and removes that folder
 * again if the install fails or the object is destroyed. The getters only append fixed relative
 * paths to the prefix, so the files they name exist only while the object lives.
 */
#include "tests/install/installed_tree.h"

#include <cstdlib>
#include <stdexcept>

#include "tests/desktop/child_process.h"

namespace install {

InstalledTree::InstalledTree() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tralalino install-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer is passed.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    prefix_ = pattern;
    const desktop::CommandResult installed = desktop::RunCommand(
        {CMAKE_COMMAND, "--install", TRALALINO_BUILD_DIR, "--prefix", prefix_.string()},
        {"DESTDIR"}, std::chrono::seconds(60));
    if (installed.exitCode != 0) {
        // A throwing constructor never reaches the destructor, so the folder is removed here.
        std::filesystem::remove_all(prefix_);
        throw std::runtime_error("cmake --install failed:\n" + installed.output);
    }
}

InstalledTree::~InstalledTree() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(prefix_, ignored);
}

std::filesystem::path InstalledTree::DesktopEntry() const {
    return prefix_ / "share" / "applications" / (TRALALINO_APP_ID ".desktop");
}

std::filesystem::path InstalledTree::Metainfo() const {
    return prefix_ / "share" / "metainfo" / (TRALALINO_APP_ID ".metainfo.xml");
}

std::filesystem::path InstalledTree::Icon(const std::string& size) const {
    return prefix_ / "share" / "icons" / "hicolor" / size / "apps" /
           (size == "scalable" ? "tralalino.svg" : "tralalino.png");
}

}  // namespace install
