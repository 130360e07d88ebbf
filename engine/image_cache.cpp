/*
 * Keeps loaded and derived images in two maps under one mutex, and remembers failed loads beside
 * the good ones. Map nodes do not move when others are added, so the references handed out stay
 * valid until clear().
 */
#include "engine/image_cache.h"

#include <map>
#include <mutex>
#include <optional>

#include "engine/errors.h"

namespace mirelune::image_cache {
namespace {

struct Store {
    std::mutex mutex;
    // nullopt: the file could not be read (the error text is kept for get()).
    std::map<std::string, std::pair<Image, std::optional<std::string>>> files;
    std::map<std::string, Image> derived;
    std::size_t reads = 0;
};

Store& store() {
    static Store s;
    return s;
}

const std::pair<Image, std::optional<std::string>>& entry(const std::string& path) {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.files.find(path);
    if (it != s.files.end()) return it->second;
    // Counted before the attempt, so a failed read counts too, but once, as its failure is stored.
    // The lock is held while loading, which keeps two threads from reading the same file.
    ++s.reads;
    try {
        it = s.files.emplace(path, std::make_pair(Image::load(path), std::nullopt)).first;
    } catch (const AssetError& e) {
        it = s.files.emplace(path, std::make_pair(Image(), std::string(e.what()))).first;
    }
    return it->second;
}

}  // namespace

const Image& get(const std::string& path) {
    const auto& e = entry(path);
    if (e.second) {
        // Keep the loader's own words: "[ERROR] {file} : {why}".
        const std::string& msg = *e.second;
        const std::string prefix = "[ERROR] " + path + " : ";
        throw AssetError(path, msg.rfind(prefix, 0) == 0 ? msg.substr(prefix.size()) : msg);
    }
    return e.first;
}

const Image& try_get(const std::string& path) {
    // A remembered failure sits in the map as an empty image, so it needs no test here.
    return entry(path).first;
}

const Image& derived(const std::string& key, const std::function<Image()>& make) {
    Store& s = store();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (auto it = s.derived.find(key); it != s.derived.end()) return it->second;
    }
    Image made = make();  // may call get() itself: not under the lock
    std::lock_guard<std::mutex> lock(s.mutex);
    // Two threads may both have made this key meanwhile; emplace() keeps the first image and drops
    // the later one, so both callers get the same.
    return s.derived.emplace(key, std::move(made)).first->second;
}

std::size_t disk_reads() {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.reads;
}

void clear() {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.files.clear();
    s.derived.clear();
}

}  // namespace mirelune::image_cache
