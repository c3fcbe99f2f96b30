// Set-up shared by the fuzz targets: a private work directory for the files
// a target writes, the engine's file layer with a path over it, and for the
// image readers the memory graphics driver. Header only: each fuzz target
// is one source file.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/image.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "tools/imagekit/memory_driver.h"

namespace fuzz {

// A new directory /tmp/vortak-<target>-XXXXXX, with the trailing '/'; /tmp/
// when none can be made.
inline std::string make_work_dir(const char* target) {
    std::string pattern = std::string("/tmp/vortak-") + target + "-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return std::string(made ? made : "/tmp") + "/";
}

// False when the file cannot be written.
inline bool write_file(const std::string& file, const void* data, size_t size) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    return true;
}

struct Files {
    std::string dir;  // ends in '/'
    FilePath* path;   // over dir
};

namespace detail {

inline Files open_work_dir(const char* target) {
    fileio_setup();
    Files files{make_work_dir(target), nullptr};
    files.path = fileio_new_path(files.dir.c_str(), nullptr);
    return files;
}

}  // namespace detail

// The block allocator and the file layer, with a fresh work directory.
inline Files set_up_files(const char* target) {
    block_alloc_setup();
    return detail::open_work_dir(target);
}

// As set_up_files, with the symbol tables that the token readers use.
inline Files set_up_symbols_and_files(const char* target) {
    block_alloc_setup();
    setup_symbols();
    setup_symbol_t();
    return detail::open_work_dir(target);
}

// As set_up_files, with surfaces kept by the memory driver and the image
// readers' work buffers.
inline Files set_up_images(const char* target) {
    Files files = set_up_files(target);
    imagekit::install_memory_driver();
    init_image_buffers();
    return files;
}

// Sets the SUR loader from one input byte (bit 0 texture, bit 1 flag
// merging, bits 2-3 texture detail, bits 4-5 minimum texture width, bits 6-7
// format choice), then makes a surface of `file_name`, reloads it with all
// textures for another detail and alone, and frees it.
inline void load_sur(const Files& files, const char* file_name, uint8_t settings) {
    uint16_t flags = (settings & 1) ? SURFACE_TEXTURE : 0;
    if (settings & 2) flags |= SURFACE_MERGE_FLAGS;
    const int detail = (settings >> 2) & 3;
    texture_detail = detail;
    graphics_state.min_texture_width = 1 << ((settings >> 4) & 3);
    set_SUR_format_choice(((settings >> 6) & 3) - 1);

    sSurface* surface = create_SUR_surface(files.path, file_name, flags);
    if (surface == nullptr) return;
    reload_SUR_surfaces(detail ^ 1);
    reload_SUR_surface(surface);
    free_SUR_surface(surface);
}

// Bytes of input that load_picture spends on the surface and the position.
constexpr size_t PICTURE_SETTINGS = 3;

// Loads the input as a picture file into a surface, then frees it. The first
// PICTURE_SETTINGS bytes choose the surface (size, texture flag, levels) and
// the start position in the image; the rest, once fix_header has set the
// header bytes the reader insists on, is the file.
inline void load_picture(const Files& files, const char* file_name, const uint8_t* data, size_t size,
                         void (*fix_header)(std::string& bytes)) {
    if (size < PICTURE_SETTINGS) return;
    std::string bytes(reinterpret_cast<const char*>(data + PICTURE_SETTINGS), size - PICTURE_SETTINGS);
    fix_header(bytes);
    if (!write_file(files.dir + file_name, bytes.data(), bytes.size())) return;

    const int width = 1 + (data[0] & 63), height = 1 + (data[1] & 63);
    const uint16_t flags = (data[0] & 64) ? SURFACE_TEXTURE : 0;
    const int levels = data[1] >> 6;
    const int x = data[2] & 15, y = data[2] >> 4;
    sSurface* surface = create_file_surface(flags, width, height, levels, 0, files.path, file_name, x, y);
    free_file_surface(surface);
}

}  // namespace fuzz
