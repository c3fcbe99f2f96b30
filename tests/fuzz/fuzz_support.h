// Set-up shared by the fuzz targets: a private work directory for the files
// a target writes, the engine's file layer with a path over it, and for the
// image readers the memory graphics driver. Header only: each fuzz target
// is one source file.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

namespace detail {

inline std::string& work_dir_to_remove() {
    static std::string dir;
    return dir;
}

inline void remove_work_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(work_dir_to_remove(), ignored);
}

}  // namespace detail

// A new directory /tmp/vortak-<target>-XXXXXX, with the trailing '/', removed
// again when the process exits. A target that cannot have one stops: a
// directory shared with another run would let the two overwrite each other's
// files.
inline std::string make_work_dir(const char* target) {
    std::string pattern = std::string("/tmp/vortak-") + target + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror(pattern.c_str());
        std::abort();
    }
    if (detail::work_dir_to_remove().empty()) {
        detail::work_dir_to_remove() = pattern;
        std::atexit(detail::remove_work_dir);
    }
    return pattern + "/";
}

// False unless every byte reached the file.
inline bool write_file(const std::string& file, const void* data, size_t size) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

// An open file of the engine's file layer, closed however the reader that
// uses it ends: a reader that stops with a fatal message unwinds past the
// caller's own sfclose.
struct OpenFile {
    FileHandle* handle = nullptr;
    OpenFile(FilePath* path, const char* name, const char* mode) : handle(sfopen(path, name, mode)) {}
    ~OpenFile() {
        if (handle != nullptr) sfclose(handle);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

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
