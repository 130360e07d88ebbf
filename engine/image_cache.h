#pragma once
// One store of sprite images for the whole program: each file is read from disk once, and
// images derived from it (a cut frame, a scaled weapon) are made once per key. Play then never
// touches the disk for an image, whatever a peer asks the game to show. The images handed out
// share their pixels with the cache and must not be modified.
#include <cstddef>
#include <functional>
#include <string>

#include "engine/image.h"

namespace mirelune::image_cache {

// The image of `path`; throws AssetError naming the file when it cannot be read.
const Image& get(const std::string& path);
// The image of `path`, or an empty image when it cannot be read (a failure is remembered too).
const Image& try_get(const std::string& path);
// The image made by `make` the first time `key` is asked for.
const Image& derived(const std::string& key, const std::function<Image()>& make);
// Files read from disk so far (tests check that play reads none).
std::size_t disk_reads();
// Drops every image (tests that replace files on disk).
void clear();

}  // namespace mirelune::image_cache
