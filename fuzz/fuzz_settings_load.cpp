// settings.json lies in the game's directory, where anything may write it: the
// store must read any bytes into the defaults or values it can use, and every
// number must come out in range. Seeds include a file nested 30,000 levels
// deep and one over the size limit (scripts/fuzz lets inputs grow that long).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/paths.h"
#include "fuzz/scratch_dir.h"
#include "ui/settings_manager.h"

namespace sm = mirelune::settings_manager;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mirelune::set_game_dir(fuzz_scratch_dir("mirelune_fuzz_settings").string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream(sm::settings_path(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const mirelune::ojson s = sm::load();
    if (!s.is_object() || !s.at("controls").is_object()) std::abort();
    // Nothing nested leaves the store but "controls", and nothing under it:
    // copies and dumps of what it returns stay shallow whatever the file holds.
    for (auto it = s.begin(); it != s.end(); ++it)
        if (it.key() != "controls" && it.value().is_structured()) std::abort();
    for (const auto& v : s.at("controls"))
        if (v.is_structured()) std::abort();
    const mirelune::ojson& v = s.at("master_volume");
    const int level = sm::mixer_level(v.is_number() ? v.get<double>() : 25.0);
    const int percent = sm::volume_percent(v, 25);
    if (level < 0 || level > 128 || percent < 0 || percent > 100) std::abort();
    // The getters that parse further (each reads the file again).
    (void)sm::get_controls();
    (void)sm::get_resolution();
    // What was read can be written and read back the same, unless its written
    // form (indented, non-ASCII escaped) outgrows the size limit.
    sm::save(s);
    const bool fits = mirelune::dump_json_pretty(s).size() <= sm::MAX_FILE_BYTES;
    if (sm::load() != (fits ? s : sm::DEFAULTS())) std::abort();
    return 0;
}
