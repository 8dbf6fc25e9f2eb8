// The installed tree as a desktop and a package manager see it: the command in bin/ reaches
// the executable that has its help page beside it, and the menu entry, the metainfo and the
// icons pass the validators the desktops use.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "shell/help_page.h"
#include "tests/desktop/child_process.h"
#include "tests/install/installed_tree.h"

namespace {

using desktop::CommandResult;
using desktop::RunCommand;

std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::vector<std::string> IconSizes() {
    std::vector<std::string> sizes;
    std::istringstream list(TRALALINO_ICON_SIZES);
    for (std::string size; std::getline(list, size, ',');) {
        sizes.push_back(size + "x" + size);
    }
    return sizes;
}

class InstalledTreeTest : public ::testing::Test {
protected:
    install::InstalledTree tree;
};

TEST_F(InstalledTreeTest, TheCommandReachesTheExecutableWithItsHelpPageBeside) {
    const std::filesystem::path command = tree.Command();
    ASSERT_TRUE(std::filesystem::is_symlink(command));
    // What /proc/self/exe names once the program runs.
    const std::filesystem::path executable = std::filesystem::canonical(command);
    EXPECT_EQ(executable.parent_path().parent_path(),
              std::filesystem::canonical(tree.Prefix() / "libexec"));
    EXPECT_EQ(
        std::filesystem::status(executable).permissions() & std::filesystem::perms::others_exec,
        std::filesystem::perms::others_exec);

    const std::filesystem::path page = HelpPagePath(executable.string());
    ASSERT_TRUE(std::filesystem::is_regular_file(page)) << page;
    EXPECT_EQ(FileText(page), FileText(HELP_SOURCE_DIR "/index.html"));
    EXPECT_EQ(FileText(page.parent_path() / "joke-window.png"),
              FileText(HELP_SOURCE_DIR "/joke-window.png"));
    // The page itself lives with the other architecture-independent data.
    EXPECT_EQ(std::filesystem::canonical(page).parent_path(),
              std::filesystem::canonical(tree.Prefix() / "share" / "tralalino" / "help"));
}

TEST_F(InstalledTreeTest, TheMenuEntryAndTheMetainfoPassTheirValidators) {
    struct Check {
        std::vector<std::string> argv;
    };
    const Check checks[] = {
        {{"desktop-file-validate", tree.DesktopEntry().string()}},
        {{"appstreamcli", "validate", "--no-net", "--no-color", tree.Metainfo().string()}},
        // Across files: the metainfo's launchable entry and its icon are there.
        {{"appstreamcli", "validate-tree", "--no-net", "--no-color", tree.Prefix().string()}},
    };
    for (const Check& check : checks) {
        const CommandResult result = RunCommand(check.argv, {}, std::chrono::seconds(30));
        EXPECT_EQ(result.exitCode, 0) << check.argv[0] << " " << check.argv[1] << ":\n"
                                      << result.output;
        // Errors and warnings; notes for information ("I:") are allowed.
        for (const char* mark : {"E:", "W:", "error:", "warning:"}) {
            EXPECT_EQ(result.output.find(mark), std::string::npos)
                << check.argv[0] << " " << check.argv[1] << ":\n"
                << result.output;
        }
    }
}

TEST_F(InstalledTreeTest, TheIconComesInEveryThemeSizeAndAsAVectorOfTheSameArtwork) {
    for (const std::string& size : IconSizes()) {
        const CommandResult identified =
            RunCommand({"identify", "-format", "%m %wx%h", tree.Icon(size).string()}, {});
        EXPECT_EQ(identified.exitCode, 0) << size;
        EXPECT_EQ(identified.output, "PNG " + size);
    }

    // The vector icon drawn at 256 pixels against the 256-pixel one, both over white: the
    // mean difference stays within a few levels of 255.
    const std::filesystem::path drawn = tree.Prefix() / "vector-256.png";
    ASSERT_EQ(RunCommand({"rsvg-convert", "--width", "256", "--height", "256", "--output",
                          drawn.string(), tree.Icon("scalable").string()},
                         {})
                  .exitCode,
              0);
    const CommandResult difference = RunCommand({"convert",
                                                 "(",
                                                 drawn.string(),
                                                 "-background",
                                                 "white",
                                                 "-flatten",
                                                 ")",
                                                 "(",
                                                 tree.Icon("256x256").string(),
                                                 "-background",
                                                 "white",
                                                 "-flatten",
                                                 ")",
                                                 "-compose",
                                                 "difference",
                                                 "-composite",
                                                 "-colorspace",
                                                 "gray",
                                                 "-format",
                                                 "%[fx:mean*255]",
                                                 "info:"},
                                                {});
    ASSERT_EQ(difference.exitCode, 0);
    EXPECT_LT(std::stod(difference.output), 3.0);
}

}  // namespace
