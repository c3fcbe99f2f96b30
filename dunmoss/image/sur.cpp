// SUR surface files.
//
// Versions 0, 2 and 3: a 256-byte header, a Tag-Table of up to four
// (kind, offset) pairs at 256, and at each offset a 22-byte SurfFormat
// followed by the palette (indexed formats) and the pixels. Version 1 has one
// format at 256 and its data at 288. Version 2 stores, for each row of the
// top level, that row of every level with each pixel's bytes together; the
// others store the levels one after another, each split into byte planes.
#include "dunmoss/image/sur.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/image/image.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"

namespace {

int format_choice = -1;
SurLoadHook load_hook = nullptr;

constexpr size_t RLE_BUFFER_SIZE = 4096;
constexpr int MAX_LEVEL_SHIFT = 15;  // a 16-bit width is 0 after 16 halvings
// Levels past this one have no columns and hold no bytes in any layout, so
// a larger count in a header means the same as this one.
constexpr int MAX_HEADER_LEVELS = MAX_LEVEL_SHIFT + 1;

void call_load_hook() {
    if (load_hook != nullptr) load_hook();
}

uint16_t le16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
uint32_t le32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

// The header and the chosen format of a file.
struct SurFile {
    int version;
    int width, height;
    int levels;      // extra levels the header names
    int texel_size;  // as stored (16-bit)
    uint16_t flags;
    int pixel_type;
    int bits;
    int compression;
    char linked[SUR_NAME_SIZE + 1];  // empty unless the pixels are in an image file
    long data_offset;                // of the palette, or of the pixels without one
};

// What a surface keeps of a file: its top level, extra levels, and the file
// levels skipped before it.
struct SurLevels {
    int width, height, levels, skipped;
    int32_t texel_size;
};

// Tag kinds in the order tried, by format choice.
constexpr int PICTURE_ORDER[2][SUR_KIND_COUNT] = {{3, 2, 1, 0}, {1, 0, 2, 3}};
constexpr int TEXTURE_ORDER[4][SUR_KIND_COUNT] = {{3, 2, 1, 0}, {2, 3, 1, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};

const int* kind_order(bool texture) {
    int choice = format_choice;
    if (choice == -1) choice = texture ? texture_format_preference() : is_true_colour_display();
    if (texture) return choice >= 0 && choice < 4 ? TEXTURE_ORDER[choice] : nullptr;
    return choice >= 0 && choice < 2 ? PICTURE_ORDER[choice] : nullptr;
}

void take_name(const uint8_t* field, SurFile* sur) {
    if (field[0] == 0) {
        sur->linked[0] = '\0';
        return;
    }
    std::memcpy(sur->linked, field, SUR_NAME_SIZE);
    sur->linked[SUR_NAME_SIZE] = '\0';
}

// The picture size by the header's layout: version 1 keeps it at bytes 18
// and 20, the other versions at 26 and 28.
void header_extent(const uint8_t* header, int version, int* width, int* height) {
    const int at = version == 1 ? 18 : 26;
    *width = le16(header + at);
    *height = le16(header + at + 2);
}

// The header's version when the reader takes it: version 1 (which the old
// tools wrote without the identifier), or the identifier and a known version.
bool header_version(const uint8_t* header, const char* name, int* version) {
    *version = le16(header + 8);
    if (*version == 1) return true;
    if (std::memcmp(header, SUR_IDENTIFIER, SUR_IDENTIFIER_SIZE) != 0) {
        debug_trace("SUR", "Invalid ID [%d]: %s\n", *version, name);
        return false;
    }
    if (*version > SUR_MAX_VERSION) {
        debug_trace("SUR", "Unsupported version [%d]: %s\n", *version, name);
        return false;
    }
    return true;
}

bool read_old_layout(FileHandle* file, const char* name, const uint8_t* header, SurFile* sur) {
    header_extent(header, 1, &sur->width, &sur->height);
    sur->levels = std::min<int>(le16(header + 22), MAX_HEADER_LEVELS);
    sur->texel_size = le16(header + 24);
    uint8_t format[SUR_OLD_DATA_OFFSET - SUR_OLD_FORMAT_OFFSET];
    if (!sfsetpos(file, SUR_OLD_FORMAT_OFFSET) || !sfread_block(file, format, 1, sizeof format)) {
        debug_trace("SUR", "Error reading SurfFormat: %s\n", name);
        return false;
    }
    // The format kind doubles as transparency bits.
    sur->flags = static_cast<uint16_t>(le32(header + 28) | le32(format));
    sur->pixel_type = le32(format + 8) & 0xFFFF;
    sur->bits = le16(format + 12);
    take_name(format + 14, sur);
    sur->compression = le16(format + 30);
    sur->data_offset = SUR_OLD_DATA_OFFSET;
    return true;
}

// Reads the header and the SurfFormat that suits a surface of these flags.
bool read_sur_file(FileHandle* file, const char* name, uint16_t surface_flags, SurFile* sur) {
    *sur = {};
    uint8_t header[SUR_HEADER_SIZE];
    if (!sfsetpos(file, 0) || !sfread_block(file, header, 1, sizeof header)) {
        debug_trace("SUR", "Error reading header: %s\n", name);
        return false;
    }
    if (!header_version(header, name, &sur->version)) return false;
    if (sur->version == 1) return read_old_layout(file, name, header, sur);
    header_extent(header, sur->version, &sur->width, &sur->height);
    sur->levels = std::min<int>(le16(header + 30), MAX_HEADER_LEVELS);
    sur->texel_size = le16(header + 32);
    const int tag_count = le16(header + 34);
    sur->flags = static_cast<uint16_t>(le32(header + 36));
    if (tag_count > SUR_MAX_TAGS) {
        debug_trace("SUR", "Invalid Tag-Table Size [%d]: %s\n", tag_count, name);
        return false;
    }
    uint8_t tags[SUR_MAX_TAGS * SUR_TAG_SIZE];
    if (tag_count > 0 && !sfread_block(file, tags, SUR_TAG_SIZE, static_cast<size_t>(tag_count))) {
        debug_trace("SUR", "Error reading Tag-Table: %s\n", name);
        return false;
    }

    const int* order = kind_order((surface_flags & SURFACE_TEXTURE) != 0);
    if (order == nullptr) return false;
    long offset = -1;
    for (int i = 0; i < SUR_KIND_COUNT && offset < 0; ++i)
        for (int t = 0; t < tag_count && offset < 0; ++t)
            if (le16(tags + SUR_TAG_SIZE * t) == order[i]) offset = le32(tags + SUR_TAG_SIZE * t + 2);
    if (offset < 0) return false;

    uint8_t format[SUR_FORMAT_SIZE];
    if (!sfsetpos(file, offset)) {
        debug_trace("SUR", "Error seeking to SurfFormat: %s\n", name);
        return false;
    }
    if (!sfread_block(file, format, 1, sizeof format)) {
        debug_trace("SUR", "Error reading SurfFormat: %s\n", name);
        return false;
    }
    sur->pixel_type = le16(format);
    sur->bits = le16(format + 2);
    take_name(format + 4, sur);
    sur->compression = le16(format + 20);
    sur->data_offset = offset + SUR_FORMAT_SIZE;
    return true;
}

int32_t shifted_texel_size(int64_t texel_size, int shift) {
    return static_cast<int32_t>(std::min<int64_t>(texel_size << shift, INT32_MAX));
}

int minimum_width() { return std::max(1, graphics_state.min_texture_width); }

// The levels a texture keeps at texture detail `detail`: for versions up to
// 2 the largest levels are dropped from the chain; a version 3 file holds
// levels beyond its count, so its chain slides down instead, as far as the
// minimum width allows. The smallest level never goes below the minimum
// width while more than one level is left.
SurLevels choose_levels(int version, int width, int height, int levels, int32_t texel_size, int detail) {
    const int m = minimum_width();
    detail = std::min(detail, MAX_LEVEL_SHIFT);
    int skipped = 0;
    if (levels > 0 && detail > 0) {
        if (version <= 2) {
            skipped = std::min(detail, levels);
            levels -= skipped;
        } else {
            int usable = 0;  // levels below the top at least the minimum wide
            for (int k = 1; k <= MAX_LEVEL_SHIFT && (width >> k) >= m; ++k) ++usable;
            skipped = levels + detail <= usable ? detail : usable >= levels ? usable - levels : 0;
        }
    }
    SurLevels out{width >> skipped, height >> skipped, levels, skipped, shifted_texel_size(texel_size, skipped)};
    while (out.levels > 0 && (out.width >> out.levels) < m) --out.levels;
    return out;
}

SurLevels whole_picture(const SurFile& sur) { return {sur.width, sur.height, 0, 0, sur.texel_size * 1024}; }

// The header's top level holds at least one pixel. Level k is width>>k by
// height>>k, so lower levels may have no rows (a 16 x 2 texture with two
// extra levels ends in a 4 x 0 level) or no columns (trimmed from a
// texture's chain by width); such levels hold no bytes.
bool header_valid(const SurFile& sur, const char* name) {
    if (sur.width >= 1 && sur.height >= 1) return true;
    debug_trace("SUR", "Invalid size [%d x %d, %d levels]: %s\n", sur.width, sur.height, sur.levels, name);
    return false;
}

// Every level the surface reads must exist in the file (a version 3 file
// holds levels beyond those its header names); the surface's top level
// holds at least one pixel and each kept level at least one column.
bool levels_valid(const SurFile& sur, int skipped, int kept, const char* name) {
    if (!header_valid(sur, name)) return false;
    const int last = skipped + kept;
    if (last <= MAX_LEVEL_SHIFT && (sur.width >> skipped) >= 1 && (sur.height >> skipped) >= 1 &&
        (sur.width >> last) >= 1 && (sur.version == SUR_MAX_VERSION || last <= sur.levels))
        return true;
    debug_trace("SUR", "Invalid levels [%d skipped, %d kept]: %s\n", skipped, kept, name);
    return false;
}

// The fewest bytes a run-length stream of `bytes` bytes takes: two per run
// of 63, then one literal for a single byte left over, or two (a run, or
// two literals) for more.
uint64_t rle_minimum(uint64_t bytes) {
    const uint64_t rest = bytes % 63;
    return 2 * (bytes / 63) + (rest == 0 ? 0 : rest == 1 ? 1 : 2);
}

// The fewest bytes the palette and pixels of the kept levels can take, so
// that a short or lying file is refused before its surface is allocated.
uint64_t minimum_data_size(const SurFile& sur, int skipped, int kept) {
    const uint64_t planes = sur.pixel_type == SUR_PIXEL_BGRA ? 4 : 1;
    uint64_t size = sur.pixel_type == SUR_PIXEL_INDEXED ? SUR_PALETTE_BYTES : 0;
    if (sur.version == 2) {
        uint64_t record = 0;
        for (int k = 0; k <= sur.levels; ++k) record += planes * static_cast<uint64_t>(sur.width >> k);
        return size + record * static_cast<uint64_t>(sur.height >> skipped);
    }
    for (int k = 0; k <= skipped + kept; ++k) {
        const uint64_t w = static_cast<uint64_t>(sur.width >> k), h = static_cast<uint64_t>(sur.height >> k);
        if (sur.compression == SUR_RAW) size += planes * w * h;
        if (sur.compression == SUR_RLE_LEVEL) size += planes * rle_minimum(w * h);
        if (sur.compression == SUR_RLE_ROW) size += planes * h * rle_minimum(w);
    }
    return size;
}

bool data_fits_file(FileHandle* file, const SurFile& sur, int skipped, int kept, const char* name) {
    long size = 0;
    if (sur.linked[0] != '\0') return true;
    if (!sfseek(file, 2, 0) || !sfgetpos(file, &size)) return false;
    const uint64_t have = size > sur.data_offset ? static_cast<uint64_t>(size - sur.data_offset) : 0;
    if (minimum_data_size(sur, skipped, kept) <= have) return true;
    debug_trace("SUR", "File too short for its surface [%ld bytes]: %s\n", size, name);
    return false;
}

// The level choice of a surface about to be made or remade from `sur`; false
// when the file is refused. A texture narrower than the minimum width is
// refused here, when it is first made or reloaded on its own; reloading all
// textures only trims such a chain to one level.
bool plan_surface(FileHandle* file, const SurFile& sur, uint16_t flags, const char* name, SurLevels* out) {
    if (!header_valid(sur, name)) return false;
    if (flags & SURFACE_TEXTURE) {
        if (sur.width < minimum_width()) {
            debug_trace("SUR", "Texture width [%d] smaller than legal minimum [%d] in %s\n", sur.width,
                        minimum_width(), name);
            return false;
        }
        *out = choose_levels(sur.version, sur.width, sur.height, sur.levels, sur.texel_size * 1024,
                             std::max(texture_detail, 0));
    } else {
        *out = whole_picture(sur);
    }
    return levels_valid(sur, out->skipped, out->levels, name) && data_fits_file(file, sur, out->skipped, out->levels, name);
}

// Run-length input through one buffer refilled from the file.
struct RleInput {
    FileHandle* file;
    uint8_t* buffer;
    size_t length, position;
};

bool next_byte(RleInput* in, uint8_t* byte) {
    if (in->position == in->length) {
        long at = 0, end = 0;
        if (!sfgetpos(in->file, &at) || !sfseek(in->file, 2, 0) || !sfgetpos(in->file, &end) ||
            !sfsetpos(in->file, at) || end <= at)
            return false;
        const size_t want = std::min<size_t>(RLE_BUFFER_SIZE, static_cast<size_t>(end - at));
        if (!sfread_block(in->file, in->buffer, 1, want)) return false;
        in->length = want;
        in->position = 0;
    }
    *byte = in->buffer[in->position++];
    return true;
}

// One stream of `count` bytes. A run reaching past the end is cut there: the
// stream ends when it has produced its bytes.
bool read_rle(RleInput* in, uint8_t* out, size_t count) {
    size_t filled = 0;
    while (filled < count) {
        uint8_t code = 0, value = 0;
        if (!next_byte(in, &code)) return false;
        if (code <= SUR_RLE_LITERAL_MAX) {
            out[filled++] = code;
            continue;
        }
        if (!next_byte(in, &value)) return false;
        const size_t run = std::min<size_t>(code & 63, count - filled);
        std::memset(out + filled, value, run);
        filled += run;
    }
    return true;
}

// Writes one row of pixels (indices, or blue, green, red, alpha bytes by
// plane `stride` bytes apart) through a held lock.
void put_row(sSurfaceLock* lock, int y, int width, const uint8_t* pixels, size_t stride, bool indexed,
             std::vector<sColour>& colours) {
    if (indexed) {
        lock->rows.put_index_row(lock, 0, y, width, pixels);
        return;
    }
    for (int x = 0; x < width; ++x)
        colours[x] = {pixels[x], pixels[x + stride], pixels[x + 2 * stride], pixels[x + 3 * stride]};
    lock->rows.put_rgba_row(lock, 0, y, width, colours.data());
}

bool read_palette(FileHandle* file, sSurface* surface, const char* name) {
    uint8_t planes[SUR_PALETTE_BYTES];
    if (!sfread_block(file, planes, 1, sizeof planes)) {
        debug_trace("SUR", "Error reading Palette: %s\n", name);
        return false;
    }
    sColour entries[PALETTE_SIZE];
    for (int i = 0; i < PALETTE_SIZE; ++i)
        entries[i] = {planes[512 + i], planes[256 + i], planes[i], static_cast<uint8_t>(i == 0 ? 0 : 255)};
    set_palette_entries(surface, 0, PALETTE_SIZE, entries);
    return true;
}

// Version 2: one record per row of the top level holding that row of every
// file level, pixels with their bytes together.
bool read_interleaved(FileHandle* file, const SurFile& sur, sSurface* surface, int skipped, int kept,
                      const char* name) {
    const bool indexed = sur.pixel_type == SUR_PIXEL_INDEXED;
    const size_t bytes = indexed ? 1 : 4;
    std::vector<size_t> offset(static_cast<size_t>(sur.levels) + 2, 0);
    for (int k = 0; k <= sur.levels; ++k) offset[k + 1] = offset[k] + bytes * static_cast<size_t>(sur.width >> k);
    std::vector<uint8_t> record(offset.back());
    std::vector<uint8_t> planes(bytes * static_cast<size_t>(surface->width));
    std::vector<sColour> colours(static_cast<size_t>(surface->width));

    std::vector<sSurfaceLock> locks(static_cast<size_t>(kept) + 1);
    int locked = 0;
    for (; locked <= kept; ++locked) {
        locks[locked].flags = LOCK_WRITE | LOCK_WHOLE_LEVEL;
        locks[locked].mip_level = locked;
        if (!lock_surface(surface, &locks[locked])) break;
    }
    bool ok = locked == kept + 1;
    for (int j = 0; ok && j < surface->height; ++j) {
        call_load_hook();
        if (!sfread_block(file, record.data(), 1, record.size())) {
            debug_trace("SUR", "Error reading pixels: %s\n", name);
            ok = false;
            break;
        }
        for (int level = 0; level <= kept; ++level) {
            if (j >= (surface->height >> level)) continue;
            const int width = surface->width >> level;
            const uint8_t* row = record.data() + offset[skipped + level];
            if (indexed) {
                put_row(&locks[level], j, width, row, 0, true, colours);
                continue;
            }
            // Pixels to planes, as put_row takes them.
            for (int x = 0; x < width; ++x)
                for (size_t b = 0; b < 4; ++b) planes[b * width + x] = row[4 * x + b];
            put_row(&locks[level], j, width, planes.data(), static_cast<size_t>(width), false, colours);
        }
    }
    for (int level = 0; level < locked; ++level) unlock_surface(&locks[level]);
    return ok;
}

// Reads `count` bytes of one plane, raw or as a run-length stream.
bool read_plane(FileHandle* file, RleInput* rle, int compression, uint8_t* out, size_t count) {
    if (count == 0) return true;
    if (compression == SUR_RAW) return sfread_block(file, out, 1, count) != 0;
    return read_rle(rle, out, count);
}

bool write_level(sSurface* surface, int level, const uint8_t* pixels, int width, int height, bool indexed,
                 std::vector<sColour>& colours) {
    sSurfaceLock lock{};
    lock.flags = LOCK_WRITE | LOCK_WHOLE_LEVEL | LOCK_PLANAR_HINT;
    lock.mip_level = level;
    if (!lock_surface(surface, &lock)) return false;
    const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (int y = 0; y < height; ++y)
        put_row(&lock, y, width, pixels + static_cast<size_t>(y) * width, plane, indexed, colours);
    unlock_surface(&lock);
    return true;
}

bool write_one_row(sSurface* surface, int level, int y, const uint8_t* pixels, int width, bool indexed,
                   std::vector<sColour>& colours) {
    sSurfaceLock lock{};
    lock.flags = LOCK_WRITE | LOCK_PLANAR_HINT;
    lock.mip_level = level;
    lock.y = y;
    lock.width = width;
    lock.height = 1;
    if (!lock_surface(surface, &lock)) return false;
    put_row(&lock, 0, width, pixels, static_cast<size_t>(width), indexed, colours);
    unlock_surface(&lock);
    return true;
}

// Versions 0, 1 and 3: the levels in sequence, each split into byte planes.
// File levels before `skipped` are read and dropped.
bool read_sequential(FileHandle* file, const SurFile& sur, sSurface* surface, int skipped, int kept,
                     RleInput* rle, const char* name) {
    const bool indexed = sur.pixel_type == SUR_PIXEL_INDEXED;
    const int planes = indexed ? 1 : 4;
    std::vector<uint8_t> pixels;
    std::vector<sColour> colours(static_cast<size_t>(sur.width));
    for (int k = 0; k <= skipped + kept; ++k) {
        const int width = sur.width >> k, height = sur.height >> k;
        const bool kept_level = k >= skipped;
        if (sur.compression == SUR_RLE_ROW) {
            pixels.resize(static_cast<size_t>(planes) * width);
            for (int y = 0; y < height; ++y) {
                call_load_hook();
                for (int p = 0; p < planes; ++p)
                    if (!read_rle(rle, pixels.data() + static_cast<size_t>(p) * width, static_cast<size_t>(width))) {
                        debug_trace("SUR", "Error reading pixels: %s\n", name);
                        return false;
                    }
                if (kept_level && !write_one_row(surface, k - skipped, y, pixels.data(), width, indexed, colours))
                    return false;
            }
            continue;
        }
        const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
        pixels.resize(plane * planes);
        for (int p = 0; p < planes; ++p) {
            call_load_hook();
            if (!read_plane(file, rle, sur.compression, pixels.data() + p * plane, plane)) {
                debug_trace("SUR", "Error reading pixels: %s\n", name);
                return false;
            }
        }
        if (kept_level && !write_level(surface, k - skipped, pixels.data(), width, height, indexed, colours))
            return false;
    }
    return true;
}

bool pixel_format_valid(const SurFile& sur, const char* name) {
    if (sur.compression >= 3 && sur.compression <= 6) {
        debug_trace("SUR", "cannot load PSX surfaces on PC: %s\n", name);
        return false;
    }
    if (sur.pixel_type == SUR_PIXEL_INDEXED && sur.bits != 8) {
        debug_trace("SUR", "Invalid Indexed Pixel Size [%d]: %s\n", sur.bits, name);
        return false;
    }
    if (sur.pixel_type == SUR_PIXEL_BGRA && sur.bits != 32) {
        debug_trace("SUR", "Invalid BGRA8888 Pixel Size [%d]: %s\n", sur.bits, name);
        return false;
    }
    if (sur.pixel_type != SUR_PIXEL_INDEXED && sur.pixel_type != SUR_PIXEL_BGRA) {
        debug_trace("SUR", "Invalid Pixel Type [%d]: %s\n", sur.pixel_type, name);
        return false;
    }
    const bool compression_ok = sur.version == 2 ? sur.compression == SUR_RAW
                                                 : sur.compression >= SUR_RAW && sur.compression <= SUR_RLE_ROW;
    if (!compression_ok) {
        debug_trace("SUR", "Invalid Compression Type [%d]: %s\n", sur.compression, name);
        return false;
    }
    return true;
}

// The surface must be the one this file makes with its stored skip: a file
// changed on disk since is refused rather than written past the levels.
bool file_matches_surface(const SurFile& sur, const sSurface* surface, int skipped, int kept, const char* name) {
    if (!levels_valid(sur, skipped, kept, name)) return false;
    if ((sur.width >> skipped) == surface->width && (sur.height >> skipped) == surface->height &&
        sur.linked[0] == '\0')
        return true;
    debug_trace("SUR", "File does not match its surface: %s\n", name);
    return false;
}

bool load_pixels(FileHandle* file, sSurface* surface, const SurfaceLoadData* load) {
    const char* name = load->file_name;
    SurFile sur;
    if (!read_sur_file(file, name, surface->flags, &sur)) return false;
    call_load_hook();
    const int skipped = load->x;
    const int kept = (surface->flags & SURFACE_TEXTURE) ? surface->mip_levels : 0;
    if (!file_matches_surface(sur, surface, skipped, kept, name) || !pixel_format_valid(sur, name) ||
        !data_fits_file(file, sur, skipped, kept, name) || !sfsetpos(file, sur.data_offset))
        return false;
    if (sur.pixel_type == SUR_PIXEL_INDEXED) {
        if (!read_palette(file, surface, name)) return false;
        call_load_hook();
    }
    if (sur.version == 2) return read_interleaved(file, sur, surface, skipped, kept, name);

    RleInput rle{file, nullptr, 0, 0};
    if (sur.compression != SUR_RAW) {
        rle.buffer = static_cast<uint8_t*>(block_alloc(RLE_BUFFER_SIZE));
        if (rle.buffer == nullptr) {
            debug_trace("SUR", "Not enough memory for file-buffer\n");
            return false;
        }
    }
    const bool ok = read_sequential(file, sur, surface, skipped, kept, &rle, name);
    if (rle.buffer != nullptr) block_free(rle.buffer, RLE_BUFFER_SIZE);
    return ok;
}

// The load routine of SUR surfaces: at creation it takes the file left open
// in the descriptor; later loads open it again by name.
int load_SUR_pixels(sSurface* surface, void* data) {
    auto* load = static_cast<SurfaceLoadData*>(data);
    if (surface == nullptr || load == nullptr) return 0;
    FileHandle* file = load->file;
    load->file = nullptr;
    if (file == nullptr) file = sfopen(load->directory, load->file_name, "rb");
    if (file == nullptr) {
        debug_trace("SUR", "Error opening file: %s\n", load->file_name);
        return 0;
    }
    const bool ok = load_pixels(file, surface, load);
    sfclose(file);
    return ok ? 1 : 0;
}

SurfaceLoadData* sur_load_data(const sSurface* surface) {
    if (surface == nullptr || surface->load != load_SUR_pixels) return nullptr;
    return static_cast<SurfaceLoadData*>(surface->load_data);
}

void free_load_data(SurfaceLoadData* load) {
    if (load->file != nullptr) sfclose(load->file);
    fileio_free_detached_path(load->directory);
    block_free(load, sizeof(SurfaceLoadData));
}

// Width of the first `skipped` levels side by side in a linked image.
int skipped_strip_width(int width, int skipped) {
    int x = 0;
    for (int k = 0; k < skipped; ++k) x += width >> k;
    return x;
}

// A linked picture is checked as strictly as one whose pixels the SUR file
// holds, before any surface is made: its image must be one the readers load
// and hold the whole strip of the kept levels, from the skipped levels'
// end along row 0 down. The image's own size is bounded by its file.
bool linked_image_holds(const FilePath* directory, const SurFile& sur, const SurLevels& levels, uint16_t flags,
                        const char* name) {
    int width = 0, height = 0;
    if (!image_file_extent(directory, sur.linked, &width, &height)) return false;
    int64_t strip = 0;
    const int kept = (flags & SURFACE_TEXTURE) ? levels.levels : 0;
    for (int k = 0; k <= kept; ++k) strip += levels.width >> k;
    if (skipped_strip_width(sur.width, levels.skipped) + strip <= width && levels.height <= height) return true;
    debug_trace("SUR", "Linked image [%d x %d] smaller than its surface [%d x %d]: %s\n", width, height,
                levels.width, levels.height, name);
    return false;
}

void apply_levels(sSurface* surface, const SurLevels& levels) {
    surface->width = static_cast<uint16_t>(levels.width);
    surface->height = static_cast<uint16_t>(levels.height);
    if (surface->flags & SURFACE_TEXTURE) {
        surface->mip_levels = static_cast<uint16_t>(levels.levels);
        surface->texel_size = levels.texel_size;
        surface->log2_width = static_cast<uint16_t>(log2_floor(levels.width));
    }
}

// The levels a texture takes when every texture is reloaded for `detail`,
// worked out from the surface as it stands: the previous skip undone, a
// version 3 chain slides along the levels its file holds below its count
// (its extra levels unchanged), and a version 2 chain drops levels from its
// top again (its extra levels plus the stored skip). Versions 0 and 1 take
// the version 2 rule, as at creation: their files hold only the levels
// their headers name, and sliding would ask for levels below those.
SurLevels relevel(const sSurface* surface, const SurfaceLoadData* load, int detail) {
    const int n = std::clamp(load->x, 0, MAX_LEVEL_SHIFT);
    const bool slides = load->y == SUR_MAX_VERSION;
    const int levels = surface->mip_levels + (slides ? 0 : n);
    return choose_levels(slides ? SUR_MAX_VERSION : 2, surface->width << n, surface->height << n,
                         std::min(levels, MAX_HEADER_LEVELS), surface->texel_size >> n, std::max(detail, 0));
}

// Levels worked out from a surface must still be those of its file: one
// changed on disk since is refused.
bool levels_fit_file(FileHandle* file, const SurFile& sur, const sSurface* surface, const SurfaceLoadData* load,
                     const SurLevels& levels, const char* name) {
    const int n = std::clamp(load->x, 0, MAX_LEVEL_SHIFT);
    if (sur.width != surface->width << n || sur.height != surface->height << n || sur.linked[0] != '\0') {
        debug_trace("SUR", "File does not match its surface: %s\n", name);
        return false;
    }
    return levels_valid(sur, levels.skipped, levels.levels, name) &&
           data_fits_file(file, sur, levels.skipped, levels.levels, name);
}

// Remakes a surface's levels and store from its file and loads it again:
// with `wanted` the levels given, else those its header gives at the
// current texture detail, as at creation.
int reload_from_file(sSurface* surface, SurfaceLoadData* load, const SurLevels* wanted) {
    FileHandle* file = sfopen(load->directory, load->file_name, "rb");
    if (file == nullptr) {
        debug_trace("SUR", "Error opening file: %s\n", load->file_name);
        return 0;
    }
    SurFile sur;
    SurLevels levels{};
    bool ok = read_sur_file(file, load->file_name, surface->flags, &sur);
    if (ok && wanted != nullptr) {
        levels = *wanted;
        ok = levels_fit_file(file, sur, surface, load, levels, load->file_name);
    } else if (ok) {
        ok = plan_surface(file, sur, surface->flags, load->file_name, &levels) && sur.linked[0] == '\0';
    }
    if (!ok) {
        sfclose(file);
        return 0;
    }
    apply_levels(surface, levels);
    if (load->file != nullptr) sfclose(load->file);
    load->file = file;  // closed by the load, or by free_SUR_surface
    load->x = levels.skipped;
    load->y = sur.version;
    if (!rebuild_surface_store(surface)) return 0;
    return load_SUR_pixels(surface, load);
}

}  // namespace

int setup_SUR() { return 1; }

int SUR_file_extent(const FilePath* directory, const char* file_name, int* width, int* height) {
    FileHandle* file = sfopen(directory, file_name, "rb");
    if (file == nullptr) return -1;
    uint8_t header[SUR_HEADER_SIZE];
    int version = 0;
    const bool read = sfread_block(file, header, 1, sizeof header) != 0 && header_version(header, file_name, &version);
    sfclose(file);
    if (!read) return 0;
    header_extent(header, version, width, height);
    return 1;
}

void set_SUR_format_choice(int choice) { format_choice = choice; }

void set_SUR_load_hook(SurLoadHook hook) { load_hook = hook; }

sSurface* create_SUR_surface(FilePath* directory, const char* file_name, uint16_t flags) {
    if (file_name == nullptr) return nullptr;
    if (std::strlen(file_name) >= SURFACE_FILE_NAME_SIZE) {
        debug_trace("SUR", "File name too long: %s\n", file_name);
        return nullptr;
    }
    FileHandle* file = sfopen(directory, file_name, "rb");
    if (file == nullptr) {
        debug_trace("SUR", "Error opening file: %s\n", file_name);
        return nullptr;
    }
    call_load_hook();
    SurFile sur;
    if (!read_sur_file(file, file_name, flags, &sur)) {
        sfclose(file);
        return nullptr;
    }
    call_load_hook();
    const uint16_t surface_flags =
        (flags & SURFACE_MERGE_FLAGS)
            ? static_cast<uint16_t>(flags | (sur.flags & ~SURFACE_TRANSPARENCY_MASK))
            : static_cast<uint16_t>((flags & ~SURFACE_TRANSPARENCY_MASK) | sur.flags);
    SurLevels levels{};
    if (!plan_surface(file, sur, surface_flags, file_name, &levels)) {
        sfclose(file);
        return nullptr;
    }
    if (sur.linked[0] != '\0') {
        sfclose(file);
        // The file surface keeps the name for reloads in a shorter field.
        if (std::strlen(sur.linked) >= SURFACE_FILE_NAME_SIZE) {
            debug_trace("SUR", "Linked image name too long: %s\n", file_name);
            return nullptr;
        }
        if (!linked_image_holds(directory, sur, levels, surface_flags, file_name)) return nullptr;
        return create_file_surface(surface_flags, levels.width, levels.height, levels.levels, levels.texel_size,
                                   directory, sur.linked, skipped_strip_width(sur.width, levels.skipped), 0);
    }

    auto* load = static_cast<SurfaceLoadData*>(block_alloc_zeroed(sizeof(SurfaceLoadData)));
    if (load == nullptr) {
        sfclose(file);
        return nullptr;
    }
    load->file = file;
    // The surface reloads itself long after the caller's path may be gone.
    load->directory = fileio_detach_path(directory);
    if (directory != nullptr && load->directory == nullptr) {
        free_load_data(load);
        return nullptr;
    }
    std::strncpy(load->file_name, file_name, SURFACE_FILE_NAME_SIZE - 1);
    load->x = levels.skipped;
    load->y = sur.version;
    sSurface* surface = create_surface(surface_flags, levels.width, levels.height, levels.levels,
                                       levels.texel_size, load_SUR_pixels, load);
    if (surface == nullptr) free_load_data(load);
    return surface;
}

void free_SUR_surface(sSurface* surface) {
    if (surface == nullptr || surface == graphics_state.driver_kept->render_target) return;
    if (surface->load == load_surface_callback) {
        free_file_surface(surface);  // a SUR file whose pixels lie in an image file
        return;
    }
    if (!is_SUR_surface(surface)) return;
    free_load_data(sur_load_data(surface));
    surface->load_data = nullptr;
    destroy_surface(surface);
}

int is_SUR_surface(const sSurface* surface) {
    if (sur_load_data(surface) != nullptr) return 1;
    debug_trace("SUR", "surf is corrupt or was not created by create_SUR_surface, is_SUR_surface\n");
    return 0;
}

int reload_SUR_surface(sSurface* surface) {
    if (!is_SUR_surface(surface)) return 0;
    return reload_from_file(surface, sur_load_data(surface), nullptr);
}

int reload_SUR_surfaces(int detail) {
    texture_detail = detail;
    if (surface_list == nullptr) return 1;
    // Loading calls the load hook, which may make surfaces of its own.
    std::vector<sSurface*> textures;
    for (ListNode* n = surface_list->next; n != surface_list; n = n->next) {
        auto* surface = reinterpret_cast<sSurface*>(n->item);
        const SurfaceLoadData* load = sur_load_data(surface);
        if (load != nullptr && (surface->flags & SURFACE_TEXTURE) && (surface->mip_levels > 0 || load->x > 0))
            textures.push_back(surface);
    }
    for (sSurface* surface : textures) {
        SurfaceLoadData* load = sur_load_data(surface);
        const SurLevels levels = relevel(surface, load, detail);
        if (!reload_from_file(surface, load, &levels)) return 0;
    }
    return 1;
}
