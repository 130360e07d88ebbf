#pragma once
// Every generated image, by its path under the assets folder.
#include <string>
#include <vector>

#include "image_io.h"

namespace assetgen {

enum class ImageFormat { Png, Gif, Ico };

struct ImageAsset {
    std::string path;  // relative to the assets folder
    Pixels image;
    ImageFormat format = ImageFormat::Png;
    int frame_w = 0;  // width of one frame in a strip, 0 for a single picture
};

std::vector<ImageAsset> build_images();

}  // namespace assetgen
