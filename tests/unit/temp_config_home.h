// A private, empty XDG_CONFIG_HOME for one test, so that settings never touch the user's
// own; removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

// On construction, creates a fresh temporary folder and points XDG_CONFIG_HOME at it. On
// destruction, restores the earlier value, or unsets the variable if there was none, and deletes
// the folder. Copying is deleted so that no two objects restore and remove the same folder.
class TempConfigHome {
public:
    TempConfigHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tralalino-config-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place and creates the folder, so afterwards pattern holds
        // the real path.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("no temporary folder");
        }
        path_ = pattern;
        // A variable set to an empty string is still saved and restored; only an absent variable
        // is unset afterwards.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            saved_ = old;
        }
        setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
    }
    ~TempConfigHome() {
        if (saved_) {
            setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempConfigHome(const TempConfigHome&) = delete;
    TempConfigHome& operator=(const TempConfigHome&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Hive() const { return path_ / "tralalino" / "user.reg"; }
    std::filesystem::path AutostartEntry() const {
        return path_ / "autostart" / "tralalino.desktop";
    }

    // The broken hives moved aside in the settings folder.
    std::vector<std::filesystem::path> MovedAside() const {
        std::vector<std::filesystem::path> aside;
        // directory_iterator throws if the hive's folder does not exist yet, so call this only
        // once the folder exists.
        for (const auto& entry : std::filesystem::directory_iterator(Hive().parent_path())) {
            if (entry.path().filename().string().starts_with("user.reg.broken-")) {
                aside.push_back(entry.path());
            }
        }
        return aside;
    }

    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        // Reads every byte. A file that cannot be opened reads as an empty string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const std::filesystem::path& file, const std::string& content) {
        // Creates the missing parent folders first, so a hive can be written where none existed.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

private:
    std::filesystem::path path_;
    std::optional<std::string> saved_;
};
