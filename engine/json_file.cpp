#include "engine/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/errors.h"

namespace mirelune {
namespace {
std::optional<std::string> read_all(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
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
}  // namespace

std::optional<ojson> read_json_file(const std::string& path) {
    auto text = read_all(path);
    if (!text) return std::nullopt;
    ojson v = ojson::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (v.is_discarded()) return std::nullopt;
    return v;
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

bool write_text_file(const std::string& path, const std::string& text, std::string* error) {
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) return fail(error, EISDIR);
        // A file marked read-only stays untouched, even for a superuser who
        // could write it anyway.
        if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)
            return fail(error, EACCES);
    }
    // Write beside the file and rename over it, so a failure half-way (full
    // disk, crash) never leaves a truncated file behind.
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const bool ok = write_all(fd, text) && ::fsync(fd) == 0;
        const int err = errno;
        ::close(fd);
        if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) {
            if (exists) ::chmod(path.c_str(), st.st_mode & 07777);
            return true;
        }
        ::unlink(tmp.c_str());
        if (!ok) return fail(error, err);
    }
    // The folder is not writable (or rename failed): write the file in place.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(error, errno);
    const bool ok = write_all(fd, text);
    const int err = errno;
    ::close(fd);
    return ok ? true : fail(error, err);
}

}  // namespace mirelune
