#pragma once
// Targets that must hand the game a file write every input to one: a memory
// file system when there is one, so the disk does not set the pace.
#include <unistd.h>

#include <filesystem>
#include <string>

inline std::filesystem::path fuzz_scratch_dir(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / (name + "_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}
