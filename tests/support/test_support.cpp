/*
 * Puts the test process on dummy SDL drivers, then lets objects on the stack replace the global
 * clock, input source and game directory and put them back in their destructors. Because these are
 * shared by the whole process, nested replacements must end in reverse order. The remaining
 * helpers wait on other threads, and open, save and compare what the canvas shows.
 */
#include "tests/support/test_support.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/image.h"
#include "engine/paths.h"

namespace mirelune::test {

void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    // Forced, not defaulted: a test must never open a real window or device.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The driver variables must be in the environment by now, since SDL reads them as its
    // subsystems start.
    init_media();
    set_game_dir(MIRELUNE_GAME_DIR);
    FrameLimiter::set_enabled(false);
}

std::string game_dir() {
    return MIRELUNE_GAME_DIR;
}
std::string source_dir() {
    return MIRELUNE_SOURCE_DIR;
}

// The initializers read the old clock and input before the body replaces them; the qualified name
// is needed because the member input hides the function.
FakePlatform::FakePlatform(int64_t start_ms)
    : clock(start_ms), prev_clock_(&game_clock()), prev_input_(&mirelune::input()) {
    set_game_clock(&clock);
    set_input_source(&input);
}

FakePlatform::~FakePlatform() {
    set_game_clock(prev_clock_);
    set_input_source(prev_input_);
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "mirelune-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in place, so the path is kept only after it
    // succeeds.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Files a test made read-only must not stop the clean-up.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    // Symbolic links are removed as links, so the assets and data an OwnGameDir points to survive.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return p.string();
}

OwnGameDir::OwnGameDir() {
    std::filesystem::create_directory_symlink(game_dir() + "/assets", dir.file("assets"));
    std::filesystem::create_directory_symlink(game_dir() + "/data", dir.file("data"));
    set_game_dir(dir.path());
}

// The body runs before the member dir is destroyed, so the game directory no longer names the
// folder when it goes. It returns to the build's directory, not to one set earlier.
OwnGameDir::~OwnGameDir() {
    set_game_dir(game_dir());
}

bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // limit of zero.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool mixer_running() {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    // Mix_QuerySpec returns how many times the device has been opened, 0 for none.
    return Mix_QuerySpec(&freq, &format, &channels) != 0;
}

void save_screen(const std::string& name) {
    const std::filesystem::path path =
        std::string(MIRELUNE_BINARY_DIR) + "/screens/" + name + ".png";
    std::filesystem::create_directories(path.parent_path());
    Image shot = Window::instance().canvas().read_pixels();
    EXPECT_EQ(IMG_SavePNG(shot.surface(), path.string().c_str()), 0) << IMG_GetError();
}

Canvas& open_canvas(int w, int h) {
    setup();
    Window::instance().open(w, h, false);
    return Window::instance().canvas();
}

::testing::AssertionResult ColorNear(const Color& a, const Color& e, int tol) {
    // A difference equal to the tolerance passes: with 2, 100 against 102 matches and 103 does
    // not.
    auto off = [&](int x, int y) { return std::abs(x - y) > tol; };
    if (off(a.r, e.r) || off(a.g, e.g) || off(a.b, e.b) || off(a.a, e.a))
        return ::testing::AssertionFailure()
               << "got (" << int(a.r) << "," << int(a.g) << "," << int(a.b) << "," << int(a.a)
               << ") expected (" << int(e.r) << "," << int(e.g) << "," << int(e.b) << ","
               << int(e.a) << ") within " << tol;
    return ::testing::AssertionSuccess();
}

}  // namespace mirelune::test

namespace mirelune {
// GoogleTest finds this by argument-dependent lookup, so it must stay in Color's own namespace.
void PrintTo(const Color& c, std::ostream* os) {
    *os << "Color(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
}  // namespace mirelune
