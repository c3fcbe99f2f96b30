// PNG input and output for the tools (libpng's simplified interface). The
// engine never reads PNG; only the data tools include this.
#pragma once

#include <png.h>

#include <cstring>
#include <string>

#include "tools/imagekit/picture.h"

namespace imagekit {

// Any PNG as blue, green, red, alpha pixels; false with a message in `error`.
inline bool read_png(const std::string& file, Picture* out, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        *error = image.message;
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    *out = Picture(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr)) {
        *error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

inline bool write_png(const std::string& file, const Picture& picture, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_BGRA;
    if (!png_image_write_to_file(&image, file.c_str(), 0, picture.pixels.data(), 0, nullptr)) {
        *error = image.message;
        return false;
    }
    return true;
}

}  // namespace imagekit
