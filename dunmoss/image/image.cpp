// Image files: the PCX and TARGA readers behind create_file_surface, and the
// PCX screen grab.
//
// PCX: a 128-byte header, then each scan line as one run-length coded
// stream holding its planes one after another, bytes_per_line bytes each.
// TARGA: an 18-byte header, then rows of four bytes per pixel (blue, green,
// red, alpha), bottom row first.
#include "dunmoss/image/image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/image/pcx_code.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"

namespace {

// Work buffers, shared by the readers and the grab and kept between images.
constexpr size_t EXPAND_BUFFER_SIZE = IMAGE_MAX_WIDTH;      // an 8-bit scan line
constexpr size_t MERGE_BUFFER_SIZE = IMAGE_MAX_WIDTH;       // header and palette bytes
// A TARGA row at IMAGE_MAX_WIDTH takes 4 * 4098 = 16392 bytes, so a row that passes the width
// check in tga_image fits.
constexpr size_t RGB_BUFFER_SIZE = 16408;                   // a 24-bit scan line, a TARGA row
// The widest grab needs three planes of 4098 bytes, 12294 in all.
constexpr size_t RGB_BUFFER_2_SIZE = 16408;                 // the grab's planes of one row
constexpr size_t COLOUR_BUFFER_SIZE = IMAGE_MAX_WIDTH * sizeof(sColour);

// These buffers and image_lock are shared state, so only one image can be read or grabbed at a
// time.
uint8_t* expand_buffer = nullptr;
uint8_t* merge_buffer = nullptr;
uint8_t* rgb_buffer = nullptr;
uint8_t* rgb_buffer_2 = nullptr;
sColour* colour_buffer = nullptr;

// The lock load_surface_callback holds while a reader fills a level, and
// the grab's lock on its one-row surface.
sSurfaceLock image_lock;

constexpr int TGA_HEADER_SIZE = 18;
constexpr uint8_t TGA_TRUE_COLOUR = 2;

template <typename T>
void allocate(T*& buffer, size_t size, const char* failure) {
    // A buffer that exists is kept, which lets ensure_image_buffers run before each image.
    if (buffer != nullptr) return;
    buffer = static_cast<T*>(block_alloc(size));
    if (buffer == nullptr) stop("%s", failure);
}

// Clearing the pointer lets a later ensure_image_buffers make the buffer again. The size must be
// the constant that allocate was given for the same buffer.
template <typename T>
void release(T*& buffer, size_t size) {
    if (buffer != nullptr) block_free(buffer, size);
    buffer = nullptr;
}

void ensure_image_buffers() {
    allocate(expand_buffer, EXPAND_BUFFER_SIZE, "No memory for expand buffer");
    allocate(merge_buffer, MERGE_BUFFER_SIZE, "No memory for merge buffer");
    allocate(rgb_buffer, RGB_BUFFER_SIZE, "No memory for rgb buffer");
    allocate(rgb_buffer_2, RGB_BUFFER_2_SIZE, "No memory for rgb buffer 2");
    allocate(colour_buffer, COLOUR_BUFFER_SIZE, "No memory for sColour buffer");
}

void warn(const char* text, const char* name) { debug_trace("WARNING", "%s: %s\n", text, name); }

// Guards the readers against a call made outside load_surface_callback, where image_lock would
// describe another surface or none.
bool image_lock_holds(const sSurface* surface) {
    return surface != nullptr && image_lock.surface == surface && image_lock.pixels != nullptr;
}

// Moves the file position, so a caller that wants to read on must set it again. A failed seek or
// query gives -1.
long file_size(FileHandle* file) {
    long size = -1;
    if (!sfseek(file, 2, 0) || !sfgetpos(file, &size)) return -1;
    return size;
}

// The part of an image that a load of (x0, y0, w, h) takes, cut to the
// locked level.
struct Window {
    int rows, columns;
};

// Reads image_lock, so the level must be locked first. In an image 640 pixels wide, x0 = 600 and w
// = 128 leave 40 columns. A start outside the image or an empty rectangle gives false, and the
// readers treat that as nothing to load.
bool cut_window(int image_width, int image_height, int x0, int y0, int w, int h, Window* out) {
    if (x0 < 0 || y0 < 0 || x0 >= image_width || y0 >= image_height) return false;
    out->rows = std::min({image_height - y0, h, image_lock.height});
    out->columns = std::min({image_width - x0, w, image_lock.width});
    return out->rows > 0 && out->columns > 0;
}

// PCX run-length decoding. A run may reach past the end of the line being
// decoded; what is left of it starts the next line.
struct PcxDecoder {
    FileHandle* file;
    int pending;  // bytes of the current run still to give
    uint8_t value;
};

// Fills `count` bytes; false when the file ends first.
bool decode_pcx_line(PcxDecoder* d, uint8_t* out, int count) {
    int filled = 0;
    while (filled < count) {
        // What is left of a run must go out before another code is read, or the carried bytes
        // would be lost.
        if (d->pending > 0) {
            const int n = std::min(d->pending, count - filled);
            std::memset(out + filled, d->value, static_cast<size_t>(n));
            filled += n;
            d->pending -= n;
            continue;
        }
        const int code = sfgetc(d->file);
        if (code < 0) return false;
        if (code < PCX_RUN_FLAG) {
            out[filled++] = static_cast<uint8_t>(code);
            continue;
        }
        // The value byte is read even for a run of zero length, because it is in the stream and
        // would otherwise be taken for the next code.
        const int value = sfgetc(d->file);
        if (value < 0) return false;
        d->pending = code & PCX_RUN_MAX;  // 0xC0 is a run of nothing
        d->value = static_cast<uint8_t>(value);
    }
    return true;
}

// The 256-colour palette at the end of an 8-bit picture, when it has one.
void read_pcx_palette(FileHandle* file, sSurface* surface) {
    const long size = file_size(file);
    if (size < PCX_HEADER_SIZE + PCX_PALETTE_SIZE) return;
    if (!sfsetpos(file, size - PCX_PALETTE_SIZE) || !sfread_block(file, merge_buffer, 1, PCX_PALETTE_SIZE)) return;
    if (merge_buffer[0] != PCX_PALETTE_MARKER) return;
    sColour entries[PALETTE_SIZE];
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        // The added 1 steps over the marker byte.
        const uint8_t* rgb = merge_buffer + 1 + 3 * i;
        // The file stores red first and sColour takes blue first, hence the reversed order. Entry
        // 0 gets alpha 0 and the others 255.
        entries[i] = {rgb[2], rgb[1], rgb[0], static_cast<uint8_t>(i == 0 ? 0 : 255)};
    }
    set_palette_entries(surface, 0, PALETTE_SIZE, entries);
}

// Refuses headers whose lines do not fit the work buffers or do not hold the
// picture's width.
bool pcx_fits_buffers(const PcxHeader& h, int width, int height) {
    // Three planes of 5469 bytes make 16407 and fit rgb_buffer; at 5470 they make 16410 and are
    // refused. Callers have already limited planes to 1 or 3.
    const size_t line = size_t{h.planes} * h.bytes_per_line;
    const size_t room = h.planes == 1 ? EXPAND_BUFFER_SIZE : RGB_BUFFER_SIZE;
    // Holding width to bytes_per_line keeps x0 plus the window's columns inside one plane, so
    // read_pcx_rows cannot run into the next plane.
    return width >= 1 && height >= 1 && width <= IMAGE_MAX_WIDTH && width <= h.bytes_per_line && line <= room;
}

bool read_pcx_rows(PcxDecoder* d, const PcxHeader& h, int x0, int y0, const Window& win) {
    const int line = h.planes * h.bytes_per_line;
    uint8_t* buffer = h.planes == 1 ? expand_buffer : rgb_buffer;
    // Run-length coded lines have no fixed length, so the rows above the window must be decoded to
    // find where it starts. This also carries over a run that crosses into the first wanted row.
    for (int skip = 0; skip < y0; ++skip)
        if (!decode_pcx_line(d, buffer, line)) return false;
    for (int r = 0; r < win.rows; ++r) {
        if (!decode_pcx_line(d, buffer, line)) return false;
        if (h.planes == 1) {
            image_lock.rows.put_index_row(&image_lock, 0, r, win.columns, buffer + x0);
            continue;
        }
        // The same x0 applies in each plane: with x0 = 10 and 640 bytes per line, red starts at
        // 10, green at 650 and blue at 1290.
        const uint8_t* red = buffer + x0;
        const uint8_t* green = red + h.bytes_per_line;
        const uint8_t* blue = green + h.bytes_per_line;
        for (int c = 0; c < win.columns; ++c) colour_buffer[c] = {blue[c], green[c], red[c], 255};
        image_lock.rows.put_rgba_row(&image_lock, 0, r, win.columns, colour_buffer);
    }
    return true;
}

// Expects a file positioned at its start and a locked level. A result of 0 makes
// load_surface_callback give up the whole surface, while 1 lets it go on, even if no pixels were
// stored.
int pcx_image(FileHandle* file, const char* name, sSurface* surface, int x0, int y0, int w, int h) {
    uint8_t raw[PCX_HEADER_SIZE];
    if (!sfread_block(file, raw, 1, sizeof raw)) {
        warn("PCX header cut short", name);
        return 0;
    }
    const PcxHeader header = pcx_unpack_header(raw);
    if (header.manufacturer != PCX_MANUFACTURER) {
        // The file is closed here because stop is fatal and read_image would not get to its own
        // sfclose.
        sfclose(file);
        stop("Not recognised as a PCX image file");
    }
    if (header.version != 5 && header.version != 2) {
        sfclose(file);
        stop("Bad PCX version: %d", header.version);
    }
    if (header.bits_per_pixel != 8 || (header.planes != 1 && header.planes != 3)) {
        warn("PCX image is neither 8-bit nor 24-bit, nothing loaded", name);
        return 1;
    }
    // The header's edges are inclusive: 0 to 639 gives 640. Reversed edges give zero or less,
    // which pcx_fits_buffers refuses.
    const int width = header.xmax - header.xmin + 1;
    const int height = header.ymax - header.ymin + 1;
    if (!pcx_fits_buffers(header, width, height)) {
        warn("PCX image too large for the image buffers", name);
        return 0;
    }
    // Done before the window is cut, so the palette is set even when the rectangle lies outside
    // the picture.
    if (header.planes == 1) read_pcx_palette(file, surface);

    Window win{};
    if (!cut_window(width, height, x0, y0, w, h, &win) || header.encoding != PCX_ENCODING_RLE) return 1;
    PcxDecoder decoder{file, 0, 0};
    // Reading the palette moved the file position, so decoding starts with a seek to the first
    // byte after the header.
    if (!sfsetpos(file, PCX_HEADER_SIZE) || !read_pcx_rows(&decoder, header, x0, y0, win)) {
        warn("PCX image cut short", name);
        return 0;
    }
    return 1;
}

int tga_image(FileHandle* file, const char* name, int x0, int y0, int w, int h) {
    uint8_t raw[TGA_HEADER_SIZE];
    if (!sfread_block(file, raw, 1, sizeof raw)) {
        warn("TARGA header cut short", name);
        return 0;
    }
    // Byte 0 is the length of an ID field and byte 1 the colour-map type. Both must be zero for
    // the pixels to start right after the header, as the seek below assumes.
    if (raw[0] != 0 || raw[1] != 0) {
        sfclose(file);
        stop("Not a supported TARGA image file %s", name);
    }
    if (raw[16] != 32) {
        sfclose(file);
        stop("Not 32 bit pixels in %s", name);
    }
    if (raw[2] != TGA_TRUE_COLOUR) {
        sfclose(file);
        stop("Bad TARGA image type: %s: %d", name, raw[2]);
    }
    // Sizes are stored low byte first: 0x80 then 0x02 gives 640.
    const int width = raw[12] | raw[13] << 8;
    const int height = raw[14] | raw[15] << 8;
    // Height needs no such limit, because one row at a time passes through rgb_buffer.
    if (width > IMAGE_MAX_WIDTH) {
        warn("TARGA image too large for the image buffers", name);
        return 0;
    }
    Window win{};
    if (!cut_window(width, height, x0, y0, w, h, &win)) return 1;

    // Rows are stored bottom first: skip those below the window.
    const long row_bytes = 4L * width;
    // For height 480, y0 = 100 and a window of 200 rows, the 180 rows beneath the window come
    // first in the file and are skipped.
    const long skipped = static_cast<long>(height - y0 - win.rows) * row_bytes;
    if (!sfsetpos(file, TGA_HEADER_SIZE + skipped)) {
        warn("TARGA image cut short", name);
        return 0;
    }
    // The file gives the window's lowest row first, so the level is filled from its last row up to
    // row 0.
    for (int r = win.rows - 1; r >= 0; --r) {
        // The full row is read even for a narrow window, which leaves the file at the start of the
        // next row.
        if (!sfread_block(file, rgb_buffer, 1, static_cast<size_t>(row_bytes))) {
            warn("TARGA image cut short", name);
            return 0;
        }
        for (int c = 0; c < win.columns; ++c) {
            const uint8_t* p = rgb_buffer + 4 * (x0 + c);
            // The file's byte order matches sColour, and alpha is taken from the file, where the
            // PCX reader sets 255.
            colour_buffer[c] = {p[0], p[1], p[2], p[3]};
        }
        image_lock.rows.put_rgba_row(&image_lock, 0, r, win.columns, colour_buffer);
    }
    return 1;
}

// The fewest bytes a PCX run-length stream of `bytes` bytes takes: each
// code gives at most 63 bytes, and a single byte left over can be a literal.
uint64_t pcx_code_minimum(uint64_t bytes) {
    // For 130 bytes, two full runs cover 126 and the other 4 need one more run: 6 code bytes. For
    // 127 bytes the one left over can be a literal, giving 5.
    const uint64_t rest = bytes % PCX_RUN_MAX;
    return 2 * (bytes / PCX_RUN_MAX) + (rest == 0 ? 0 : rest == 1 ? 1 : 2);
}

// The picture a header names and the fewest file bytes that hold it; false
// for a header the readers would not load.
bool pcx_extent(FileHandle* file, int* width, int* height, uint64_t* needed) {
    uint8_t raw[PCX_HEADER_SIZE];
    if (!sfsetpos(file, 0) || !sfread_block(file, raw, 1, sizeof raw)) return false;
    const PcxHeader h = pcx_unpack_header(raw);
    if (h.manufacturer != PCX_MANUFACTURER || (h.version != 5 && h.version != 2) || h.bits_per_pixel != 8 ||
        (h.planes != 1 && h.planes != 3) || h.encoding != PCX_ENCODING_RLE)
        return false;
    *width = h.xmax - h.xmin + 1;
    *height = h.ymax - h.ymin + 1;
    if (!pcx_fits_buffers(h, *width, *height)) return false;
    // Sixty-four bits keep the product from overflowing. A 640 by 480 picture in three planes has
    // 921600 bytes, which need at least 29258 code bytes plus the header.
    const uint64_t line = uint64_t{h.planes} * h.bytes_per_line;
    *needed = PCX_HEADER_SIZE + pcx_code_minimum(line * static_cast<uint64_t>(*height));
    return true;
}

// The counterpart of tga_image's header tests, without the fatal stops. Pixels are not compressed,
// so the size needed is exact: 640 by 480 takes 18 + 1228800 bytes.
bool tga_extent(FileHandle* file, int* width, int* height, uint64_t* needed) {
    uint8_t raw[TGA_HEADER_SIZE];
    if (!sfsetpos(file, 0) || !sfread_block(file, raw, 1, sizeof raw)) return false;
    if (raw[0] != 0 || raw[1] != 0 || raw[2] != TGA_TRUE_COLOUR || raw[16] != 32) return false;
    *width = raw[12] | raw[13] << 8;
    *height = raw[14] | raw[15] << 8;
    if (*width < 1 || *height < 1 || *width > IMAGE_MAX_WIDTH) return false;
    *needed = TGA_HEADER_SIZE + 4 * static_cast<uint64_t>(*width) * static_cast<uint64_t>(*height);
    return true;
}

using ImageReader = int (*)(const FilePath*, const char*, sSurface*, int, int, int, int);

template <typename Read>
int read_image(const FilePath* directory, const char* file_name, sSurface* surface, Read read) {
    // Tested before the file is opened, since the readers write through image_lock and take the
    // level's size from it.
    if (!image_lock_holds(surface)) {
        debug_trace("WARNING", "Image read without its level locked: %s\n", file_name ? file_name : "");
        return 0;
    }
    ensure_image_buffers();
    FileHandle* file = sfopen(directory, file_name, "rb");
    if (file == nullptr) return 0;
    // The reader leaves the file open whenever it returns; its fatal branches close it themselves.
    const int result = read(file);
    sfclose(file);
    return result;
}

// Lays out a row's colours as the red, green and blue planes of a PCX line.
void split_planes(const sColour* colours, int width, int bytes_per_line, uint8_t* line) {
    // Clears the padding too. A width of 5 with 6 bytes per line puts green at 6 and blue at 12,
    // and bytes 5, 11 and 17 stay zero.
    std::memset(line, 0, 3 * static_cast<size_t>(bytes_per_line));
    for (int x = 0; x < width; ++x) {
        line[x] = colours[x].red;
        line[bytes_per_line + x] = colours[x].green;
        line[2 * bytes_per_line + x] = colours[x].blue;
    }
}

bool write_grab_rows(FileHandle* file, sSurface* target, sSurface* row, const PcxHeader& header) {
    const int width = target->width;
    const size_t line = 3 * size_t{header.bytes_per_line};
    // Sized for the worst case, so one allocation serves each row and pcx_encode needs no bounds
    // test.
    std::vector<uint8_t> code(pcx_code_bound(line));
    for (int y = 0; y < target->height; ++y) {
        // Each row is copied to the one-row surface, and the lock is taken on that surface, not on
        // the render target.
        blit_surface(target, 0, y, width, 1, row, 0, 0, 0);
        image_lock = {};
        image_lock.flags = LOCK_READ | LOCK_WHOLE_LEVEL;
        if (!lock_surface(row, &image_lock)) return false;
        image_lock.rows.get_rgba_row(&image_lock, 0, 0, width, colour_buffer);
        unlock_surface(&image_lock);
        split_planes(colour_buffer, width, header.bytes_per_line, rgb_buffer_2);
        // The three planes are coded as one stream, so a run may cross from one plane to the next,
        // but none crosses a row because each row is coded separately.
        const size_t n = pcx_encode(rgb_buffer_2, line, code.data());
        if (!sfwrite_block(file, code.data(), 1, n)) return false;
    }
    return true;
}

// The descriptor of a file surface and the directory it owns.
void free_load_data(SurfaceLoadData* data) {
    // The path goes first, because the record holding its pointer is freed next.
    fileio_free_detached_path(data->directory);
    block_free(data, sizeof(SurfaceLoadData));
}

}  // namespace

void init_image_buffers() { ensure_image_buffers(); }

void free_image_buffers() {
    release(expand_buffer, EXPAND_BUFFER_SIZE);
    release(merge_buffer, MERGE_BUFFER_SIZE);
    release(rgb_buffer, RGB_BUFFER_SIZE);
    release(rgb_buffer_2, RGB_BUFFER_2_SIZE);
    release(colour_buffer, COLOUR_BUFFER_SIZE);
}

int read_pcx_image(const FilePath* directory, const char* file_name, sSurface* surface, int x, int y,
                   int width, int height) {
    return read_image(directory, file_name, surface, [&](FileHandle* file) {
        return pcx_image(file, file_name, surface, x, y, width, height);
    });
}

int read_tga_image(const FilePath* directory, const char* file_name, sSurface* surface, int x, int y,
                   int width, int height) {
    return read_image(directory, file_name, surface,
                      [&](FileHandle* file) { return tga_image(file, file_name, x, y, width, height); });
}

// The outputs count only when the result is 1, as a refused header may already have written them.
int image_file_extent(const FilePath* directory, const char* file_name, int* width, int* height) {
    if (file_name == nullptr || width == nullptr || height == nullptr) return 0;
    FileHandle* file = sfopen(directory, file_name, "rb");
    if (file == nullptr) {
        warn("Image file not found", file_name);
        return 0;
    }
    char ext[4];
    fileio_get_ext(file_name, ext);
    uint64_t needed = 0;
    // An extension other than PCX is treated as TARGA, the same choice load_surface_callback
    // makes.
    const bool known = std::strcmp(ext, "PCX") == 0 ? pcx_extent(file, width, height, &needed)
                                                    : tga_extent(file, width, height, &needed);
    // Must follow the header read, as file_size leaves the position elsewhere.
    const long size = file_size(file);
    sfclose(file);
    if (!known) {
        warn("Image header not loadable", file_name);
        return 0;
    }
    // The sign is tested first, because -1 cast to unsigned would pass as a huge size.
    if (size < 0 || static_cast<uint64_t>(size) < needed) {
        warn("Image file too short for its picture", file_name);
        return 0;
    }
    return 1;
}

int load_surface_callback(sSurface* surface, void* data) {
    const auto* load = static_cast<const SurfaceLoadData*>(data);
    if (surface == nullptr || load == nullptr || load->file_name[0] == '\0')
        stop("load_surface_callback: Invalid filename in sSurface descriptor.");
    char ext[4];
    fileio_get_ext(load->file_name, ext);
    const ImageReader read = std::strcmp(ext, "PCX") == 0 ? read_pcx_image : read_tga_image;

    const bool texture = (surface->flags & SURFACE_TEXTURE) != 0;
    // mip_levels counts the levels below the full-size one, so the loop runs from 0 to mip_levels
    // inclusive. Other surfaces have just level 0.
    const int levels = texture ? surface->mip_levels : 0;
    int x = load->x;
    for (int k = 0; k <= levels; ++k) {
        // Halving can reach zero, as for a height of 16 at level 5. The window is then empty and
        // the reader returns 1 without storing pixels.
        const int width = texture ? surface->width >> k : surface->width;
        const int height = texture ? surface->height >> k : surface->height;
        image_lock = {};
        image_lock.flags = LOCK_WRITE | LOCK_WHOLE_LEVEL;
        image_lock.mip_level = k;
        if (!graphics_ops.lock_surface_store(surface, &image_lock)) {
            debug_trace("WARNING", "Surface lock failed in driver: %s\n", load->file_name);
            return 0;
        }
        const int result = read(load->directory, load->file_name, surface, x, load->y, width, height);
        // Unlocks before the result is looked at, so a failed read does not leave the level
        // locked.
        graphics_ops.unlock_surface_store(&image_lock);
        image_lock = {};
        // Every level comes from the same file: one that fails fails them all.
        if (result == 0) return 0;
        // The levels lie side by side in the image at the same y. For a texture 256 wide at x = 0,
        // level 1 starts at 256 and level 2 at 384.
        x += width;
    }
    return 1;
}

void save_screen_pcx(const FilePath* directory, const char* file_name) {
    sSurface* target = graphics_state.driver_kept->render_target;
    if (target == nullptr || target->width < 1 || target->height < 1) return;
    // colour_buffer and rgb_buffer_2 hold one row of at most IMAGE_MAX_WIDTH pixels.
    if (target->width > IMAGE_MAX_WIDTH) {
        debug_trace("WARNING", "Screen too wide to grab: %d\n", target->width);
        return;
    }
    const PcxHeader header = pcx_make_header(target->width, target->height, 3);
    uint8_t raw[PCX_HEADER_SIZE];
    pcx_pack_header(header, raw);

    ensure_image_buffers();
    FileHandle* file = sfopen(directory, file_name, "wb");
    if (file == nullptr) return;
    sfwrite_block(file, raw, 1, sizeof raw);

    // The caller's clip window is kept here and put back after the grab, which opens it to the
    // whole target. The earlier returns come before the change and need no restoring.
    const int left = graphics_state.clip_left, right = graphics_state.clip_right;
    const int top = graphics_state.clip_top, bottom = graphics_state.clip_bottom;
    set_clip_window_2d(0, target->width - 1, 0, target->height - 1);
    sSurface* row = create_surface(0, target->width, 1, 0, 0, nullptr, nullptr);
    if (row == nullptr) stop("Cannot create surface");
    if (!write_grab_rows(file, target, row, header))
        debug_trace("WARNING", "Screen grab incomplete: %s\n", file_name ? file_name : "");
    set_clip_window_2d(left, right, top, bottom);
    destroy_surface(row);
    sfclose(file);
}

sSurface* create_file_surface(uint16_t flags, int width, int height, int mip_levels,
                              int32_t texel_size, FilePath* directory, const char* file_name,
                              int x, int y) {
    // Zeroed memory leaves file_name empty when no name is given, and load_surface_callback stops
    // on an empty name.
    auto* data = static_cast<SurfaceLoadData*>(block_alloc_zeroed(sizeof(SurfaceLoadData)));
    if (data == nullptr) return nullptr;
    // The surface reloads itself long after the caller's path may be gone.
    data->directory = fileio_detach_path(directory);
    // A null directory is accepted; only a failed copy of a real one counts as an error.
    if (directory != nullptr && data->directory == nullptr) {
        block_free(data, sizeof(SurfaceLoadData));
        return nullptr;
    }
    // Copies at most 15 characters, so the zeroed last byte stays as the terminator.
    if (file_name != nullptr) std::strncpy(data->file_name, file_name, SURFACE_FILE_NAME_SIZE - 1);
    data->file = nullptr;
    data->x = x;
    data->y = y;
    // On success the surface owns the record through load_data, until free_file_surface releases
    // it.
    sSurface* surface =
        create_surface(flags, width, height, mip_levels, texel_size, load_surface_callback, data);
    // A surface that could not be made never owned the descriptor.
    if (surface == nullptr) free_load_data(data);
    return surface;
}

void free_file_surface(sSurface* surface) {
    // The render target is left alone, even if it is passed in.
    if (surface == nullptr || surface == graphics_state.driver_kept->render_target) return;
    if (surface->load_data != nullptr) free_load_data(static_cast<SurfaceLoadData*>(surface->load_data));
    // Cleared so that destroy_surface does not see a pointer to freed memory.
    surface->load_data = nullptr;
    destroy_surface(surface);
}
