// The generator is deterministic: two runs into fresh folders write the same files, byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// Maps each file's path below root to its whole contents. Relative keys let trees in different
// folders be compared.
std::map<std::string, std::string> read_tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(root)) {
        // Directories are skipped, so an empty folder in one tree alone goes unnoticed.
        if (!e.is_regular_file()) continue;
        std::ifstream f(e.path(), std::ios::binary);
        files[fs::relative(e.path(), root).string()] =
            std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    return files;
}

int run_generator(const fs::path& out) {
    std::string cmd = std::string("\"") +
                      MIRELUNE_BINARY_DIR "/tools/assetgen/assetgen\" --out \"" + out.string() +
                      "\" --lame lame > /dev/null";
    // Returns the shell's status, 0 on success. The quotes keep a path with spaces in one piece.
    return std::system(cmd.c_str());
}

TEST(AssetgenDeterminism, TwoRunsWriteIdenticalFiles) {
    const fs::path base =
        fs::temp_directory_path() / ("assetgen_det_" + std::to_string(::getpid()));
    // The process id keeps parallel runs apart, but ids are reused, so a folder left by an earlier
    // run is cleared.
    fs::remove_all(base);
    ASSERT_EQ(run_generator(base / "a"), 0);
    ASSERT_EQ(run_generator(base / "b"), 0);
    auto a = read_tree(base / "a"), b = read_tree(base / "b");
    // Both trees are in memory now, so the folders can go before a failing ASSERT returns early.
    fs::remove_all(base);
    // Every kind of output is covered: PNG, GIF, ICO, WAV and the lame-encoded MP3.
    for (const char* must : {"player/player.png", "npc/zombies/death_boss.gif", "icon/icon.ico",
                             "fx/zombie/ambient21.wav", "music/mirelunemenu.mp3"})
        EXPECT_EQ(a.count(must), 1u) << must;
    // Equal counts, with every name of a found in b, prove the two sets of names equal.
    ASSERT_EQ(a.size(), b.size());
    for (auto& [name, bytes] : a) {
        auto it = b.find(name);
        ASSERT_NE(it, b.end()) << name << " missing from the second run";
        // EXPECT_TRUE on the comparison keeps raw file bytes out of the failure message.
        EXPECT_TRUE(bytes == it->second) << name << " differs between runs";
    }
}

TEST(AssetgenDeterminism, RefusesAMissingArgument) {
    std::string cmd = std::string("\"") + MIRELUNE_BINARY_DIR
                      "/tools/assetgen/assetgen\" --out /tmp/x 2> /dev/null";
    // The --lame option is left out here; any non-zero status counts as a refusal.
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

}  // namespace
