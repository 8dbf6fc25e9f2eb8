// The program as `cmake --install` lays it out, in a temporary prefix whose path holds a
// blank, removed again with the object.
#pragma once

#include <filesystem>
#include <string>

namespace install {

class InstalledTree {
public:
    // Throws when the installation fails.
    InstalledTree();
    ~InstalledTree();
    InstalledTree(const InstalledTree&) = delete;
    InstalledTree& operator=(const InstalledTree&) = delete;

    const std::filesystem::path& Prefix() const { return prefix_; }
    // What a user starts: bin/tralalino.
    std::filesystem::path Command() const { return prefix_ / "bin" / "tralalino"; }
    std::filesystem::path DesktopEntry() const;
    std::filesystem::path Metainfo() const;
    std::filesystem::path Icon(const std::string& size) const;  // "48x48" or "scalable"

private:
    std::filesystem::path prefix_;
};

}  // namespace install
