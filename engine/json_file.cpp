#include "engine/json_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/errors.h"

namespace mirelune {
namespace {
std::atomic<WriteStep> g_fault_step{WriteStep::none};
std::atomic<int> g_fault_errno{0};

// A regular file opened without waiting: a pipe or a device in its place is refused at once.
// `err` gets the reason: the system's error, EINVAL for what is not a regular file.
int open_regular(const std::string& path, int flags, struct stat& st, int& err) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = EINVAL;
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<std::string> read_all(const std::string& path) {
    struct stat st {};
    int err = 0;
    const int fd = open_regular(path, 0, st, err);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buf, size_t(n));
    }
    ::close(fd);
    return text;
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool fail(std::string* error, int err) {
    if (error) *error = std::strerror(err);
    return false;
}

bool injected(WriteStep step) {
    if (g_fault_step.load() != step) return false;
    errno = g_fault_errno.load();
    return true;
}

// A name of its own beside `path`, so two saves at once never share a file.
int create_temp_beside(const std::string& path, std::string& tmp) {
    static std::atomic<unsigned> counter{0};
    if (injected(WriteStep::create_temp)) return -1;
    for (int attempt = 0; attempt < 16; ++attempt) {
        tmp = path + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        const int fd =
            ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void sync_folder_of(const std::string& path) {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems refuse to sync a folder; the rename is done all the same.
    (void)::fsync(fd);
    ::close(fd);
}
}  // namespace

std::optional<ojson> read_json_file(const std::string& path) {
    auto text = read_all(path);
    if (!text) return std::nullopt;
    ojson v = ojson::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (v.is_discarded()) return std::nullopt;
    return v;
}

int json_nesting_depth(std::string_view text, int stop_above) {
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > stop_above) break;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

BoundedJson read_json_file_bounded(const std::string& path, std::size_t max_bytes, int max_depth) {
    BoundedJson out;
    out.refusal = JsonRefusal::unreadable;
    // Non-blocking, so that a pipe in the file's place cannot stall the reader; never through a
    // link, which could lead out of the game's folder.
    struct stat st {};
    const int fd = open_regular(path, O_NOFOLLOW, st, out.error);
    if (fd < 0) return out;
    out.size = std::uintmax_t(st.st_size);
    if (out.size > max_bytes) {
        ::close(fd);
        out.refusal = JsonRefusal::too_large;
        return out;
    }
    // The file may grow after fstat: never read more than one byte past the limit.
    std::string text(max_bytes + 1, '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.error = errno;
            ::close(fd);
            return out;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    text.resize(got);
    out.size = std::max<std::uintmax_t>(out.size, got);
    if (got > max_bytes) {
        out.refusal = JsonRefusal::too_large;
        return out;
    }
    if (json_nesting_depth(text, max_depth) > max_depth) {
        out.refusal = JsonRefusal::too_deep;
        return out;
    }
    ojson v = ojson::parse(text, nullptr, /*allow_exceptions=*/false);
    if (v.is_discarded()) {
        out.refusal = JsonRefusal::invalid;
        return out;
    }
    out.value = std::move(v);
    out.refusal = JsonRefusal::none;
    return out;
}

ojson load_json_required(const std::string& path) {
    auto text = read_all(path);
    if (!text) throw AssetError(path, "fichier introuvable ou illisible");
    try {
        return ojson::parse(*text);
    } catch (const ojson::exception& e) {
        throw AssetError(path, std::string("JSON invalide (") + e.what() + ")");
    }
}

std::string dump_json_pretty(const ojson& value) {
    // Invalid UTF-8 in a string is written as U+FFFD instead of throwing.
    return value.dump(2, ' ', /*ensure_ascii=*/true, ojson::error_handler_t::replace);
}

void fail_text_writes_for_tests(WriteStep step, int err) {
    g_fault_errno.store(err);
    g_fault_step.store(step);
}

bool write_text_file(const std::string& path, const std::string& text, std::string* error) {
    struct stat st {};
    // A link in the file's place is not followed: the rename replaces the link itself.
    const bool exists = ::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
    if (exists) {
        if (S_ISDIR(st.st_mode)) return fail(error, EISDIR);
        // A file marked read-only stays untouched, even for a superuser who
        // could write it anyway.
        if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)
            return fail(error, EACCES);
    }
    // The old file is only ever replaced whole, by a rename: a temporary that
    // cannot be made or written (full disk, no inodes, no descriptors left)
    // fails the save and leaves the old file as it was.
    std::string tmp;
    const int fd = create_temp_beside(path, tmp);
    if (fd < 0) return fail(error, errno);
    bool ok = !injected(WriteStep::write_temp) && write_all(fd, text);
    if (ok && exists) ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail(error, err);
    }
    // The rename itself reaches the disk with the folder.
    sync_folder_of(path);
    return true;
}

int remove_stale_temporaries(const std::string& dir, const std::string& file_name) {
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return 0;
    DIR* d = ::fdopendir(dfd);
    if (!d) {
        ::close(dfd);
        return 0;
    }
    const std::string prefix = file_name + ".";
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // Exactly <file_name>.<pid>-<n>.tmp, as create_temp_beside names them.
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string mid = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        const size_t dash = mid.find('-');
        const auto digits = [](const std::string& t) {
            return !t.empty() && t.size() <= 10 &&
                   std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (dash == std::string::npos || !digits(mid.substr(0, dash)) ||
            !digits(mid.substr(dash + 1)))
            continue;
        const long pid = std::stol(mid.substr(0, dash));
        const bool alive = pid != ::getpid() && pid > 0 && pid <= INT32_MAX &&
                           (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
        if (alive) continue;  // another game saving right now
        struct stat st {};
        if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(dfd, name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

}  // namespace mirelune
