// Tile files (.FTD heights, .FTC type words, .FTS ground-shape cells), the
// 2 x 2 tile window and its paging rule. .FTP and .FTF (colour and prefog
// layers) are reserved names: those layers are off and never read.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/terrain/terrain.h"

// Keeps the ground around the viewer in memory by reading tile files into one staging tile and
// copying that into a quarter of the window. setup_terrain comes first, as it fixes the spacing
// that later tiles must match and allocates both grids. page_terrain_tiles then compares the
// viewer's tile with the current one, moves the quarters that stay, loads the others and only then
// shifts the origin. The window's cells own the RepTile records, while the staging tile merely
// holds copies of the pointers, so records are freed by comparing what the window held before and
// after.
TerrainState terrain;

namespace {

FilePath* terrain_files = nullptr;
constexpr size_t FTD_HEADER = 128;
constexpr size_t FTD_BYTES = FTD_HEADER + TILE_SAMPLES * TILE_SAMPLES * 2;
constexpr size_t FTC_BYTES = (TILE_SAMPLES / 4) * (TILE_SAMPLES / 4) * 2;
constexpr size_t FTS_MAX = 4 << 20;  // a tile has 16384 cells; text beyond this is refused

// Reads a tile file: its first `head` bytes one by one (a short file gives
// fewer), then, when `body` is not 0 and the head was whole, `body` more
// bytes in one block (a file too short for them gives the head alone).
// Nothing when the file does not open.
std::optional<std::string> read_tile_file(const std::string& name, const char* mode, size_t head,
                                          size_t body = 0) {
    if (terrain.open_hook != nullptr) terrain.open_hook(name.c_str());
    FileHandle* file = sfopen(terrain_files, name.c_str(), mode);
    if (file == nullptr) return std::nullopt;
    std::string bytes;
    bytes.reserve(head + body);
    // The size is tested before each sfgetc, so no byte past the head is consumed and the block
    // read starts exactly behind it.
    for (int c = bytes.size() < head ? sfgetc(file) : -1; c >= 0; c = bytes.size() < head ? sfgetc(file) : -1)
        bytes += static_cast<char>(c);
    if (body > 0 && bytes.size() == head) {
        std::string block(body, '\0');
        // A short block is dropped whole, so callers recognise a truncated file by the size of the
        // result.
        if (sfread_block(file, block.data(), 1, body)) bytes += block;
    }
    sfclose(file);
    return bytes;
}

// The number after `key` in the header text, or nothing when the key is absent.
std::optional<long> header_number(const std::string& text, const char* key) {
    size_t at = text.find(key);
    if (at == std::string::npos) return std::nullopt;
    // With no digits after the key this gives 0, which the callers' size and spacing checks
    // refuse.
    return std::strtol(text.c_str() + at + std::strlen(key), nullptr, 10);
}

std::string header_text(const std::string& bytes) {
    std::string head = bytes.substr(0, std::min(bytes.size(), FTD_HEADER));
    size_t nul = head.find('\0');
    if (nul != std::string::npos) head.resize(nul);
    return head;
}

uint16_t le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// A tile without a file is flat at height 0, but a file that disagrees with the grid or the
// spacing is fatal. The loop at the end relies on stop not returning, since it reads the full
// size.
void load_heights(const std::string& name, TerrainGrid& grid) {
    std::optional<std::string> bytes = read_tile_file(name, "rb", FTD_HEADER, FTD_BYTES - FTD_HEADER);
    if (!bytes) {
        std::memset(grid.heights, 0, sizeof(int16_t) * TILE_SAMPLES * TILE_SAMPLES);
        return;
    }
    std::string head = header_text(*bytes);
    std::optional<long> size = header_number(head, "SIZE=");
    if (!size || *size != grid.width || *size != grid.height) stop("Wrong terrain file size");
    std::optional<long> gap = header_number(head, "GAP=");
    // Compared in whole metres: a huge GAP= times 1024 would not fit.
    if (gap && (terrain.spacing % 1024 != 0 || *gap != terrain.spacing / 1024))
        stop("Cannot change terrain tile size in %s", name.c_str());
    if (bytes->size() < FTD_BYTES) stop("Wrong terrain file size in %s", name.c_str());
    for (int k = 0; k < TILE_SAMPLES * TILE_SAMPLES; ++k)
        grid.heights[k] = static_cast<int16_t>(le16(*bytes, FTD_HEADER + 2 * k));
}

void load_types(const std::string& name, TerrainGrid& grid) {
    std::optional<std::string> bytes = read_tile_file(name, "rb", 0, FTC_BYTES);
    constexpr int blocks = (TILE_SAMPLES / 4) * (TILE_SAMPLES / 4);
    if (!bytes) {
        // A tile without a type file shows texture 1 in every block.
        for (int k = 0; k < blocks; ++k) grid.types[k] = 1;
        return;
    }
    if (bytes->size() < FTC_BYTES) stop("Wrong terrain file size in %s", name.c_str());
    for (int k = 0; k < blocks; ++k) grid.types[k] = le16(*bytes, 2 * k);
}

// A stream of whitespace-separated tokens, read as fscanf reads "%d".
struct TokenStream {
    const std::string& text;
    size_t at = 0;
    void skip_space() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    }
    bool word() {
        skip_space();
        if (at >= text.size()) return false;
        while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        return true;
    }
    bool number(long& out) {
        skip_space();
        size_t start = at;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        size_t digits = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
        if (at == digits) {
            // Going back to the start of the token consumes nothing but whitespace. The text 12abc
            // gives 12 and leaves abc, on which the next call fails.
            at = start;
            return false;
        }
        // Values past 32 bits saturate rather than overflow.
        std::string token = text.substr(start, std::min<size_t>(at - start, 18));
        out = std::strtol(token.c_str(), nullptr, 10);
        return true;
    }
};

bool cell_set_contains(const std::unordered_set<RepTile*>& set, RepTile* t) { return set.count(t) != 0; }

std::unordered_set<RepTile*> window_records() {
    std::unordered_set<RepTile*> out;
    // The window has no cells until setup_terrain has run, and a reset may come earlier.
    if (terrain.window.cells == nullptr) return out;
    for (int k = 0; k < WINDOW_SAMPLES * WINDOW_SAMPLES; ++k)
        if (terrain.window.cells[k] != nullptr) out.insert(terrain.window.cells[k]);
    return out;
}

// Frees every record that was in `before` and is no longer in the window.
void free_dropped(const std::unordered_set<RepTile*>& before) {
    std::unordered_set<RepTile*> now = window_records();
    for (RepTile* t : before)
        if (!cell_set_contains(now, t)) free_rep_tile(t);
}

void move_quarter(int fx, int fz, int tx, int tz) {
    copy_terrain_block(terrain.window, fx * TILE_SAMPLES, fz * TILE_SAMPLES, TILE_SAMPLES, TILE_SAMPLES,
                       terrain.window, tx * TILE_SAMPLES, tz * TILE_SAMPLES);
}

// Rounds to the nearest tile corner, which becomes the window's centre, so about half a tile of
// ground remains on every side. With t = 13107200, v = 7000000 gives 13553600 / t = 1, and v =
// -7000000 gives 0 - 1 = -1.
int tile_of(int32_t v, int32_t t) {
    int32_t d = v + t / 2;
    return d / t - (d < 0 ? 1 : 0);
}

}  // namespace

void (*resubmit_pending_height_updates)() = nullptr;
void (*release_shown_rep_tile)(RepTile*) = nullptr;

FilePath* set_terrain_path(FilePath* path) {
    FilePath* old = terrain_files;
    terrain_files = path;
    return old;
}

FilePath* terrain_path() { return terrain_files; }

// Arrays already in the grid are not freed, so setup_terrain calls this only while heights is
// null. Both sides must be multiples of 4 for the block layer to fit.
void alloc_terrain_grid(TerrainGrid& grid, int width, int height) {
    grid.width = width;
    grid.height = height;
    size_t n = static_cast<size_t>(width) * height;
    grid.heights = static_cast<int16_t*>(std::calloc(n, sizeof(int16_t)));
    if (grid.heights == nullptr) stop("No memory for terrain heights");
    grid.cells = static_cast<RepTile**>(std::calloc(n, sizeof(RepTile*)));
    if (grid.cells == nullptr) stop("No memory for terrain tile flags");
    grid.types = static_cast<uint16_t*>(std::malloc(n / 16 * sizeof(uint16_t)));
    if (grid.types == nullptr) stop("No memory for terrain ids");
    std::memset(grid.types, 1, n / 16 * sizeof(uint16_t));
}

// The spacing comes from the header of tile (0, 0) and stays at 100 m without that file or its
// GAP=. GAP=50 gives a spacing of 51200, a tile side of 6553600 and a sort bias of 76800. A second
// call keeps the grids and empties the window.
void setup_terrain() {
    terrain.gap = 100;
    {
        std::optional<std::string> bytes = read_tile_file("T000000.FTD", "rb", FTD_HEADER);
        if (bytes) {
            std::string head = header_text(*bytes);
            std::optional<long> size = header_number(head, "SIZE=");
            if (!size || *size != TILE_SAMPLES) stop("Wrong terrain file size");
            std::optional<long> gap = header_number(head, "GAP=");
            if (gap) {
                // A spacing must keep a tile (GAP << 17) within 32 bits.
                if (*gap < 1 || *gap > 16383) stop("Wrong terrain grid spacing %ld in T000000.FTD", *gap);
                terrain.gap = static_cast<int>(*gap);
            }
        }
    }
    terrain.spacing = terrain.gap * 1024;
    terrain.shape_sort_bias = terrain.spacing * 3 / 2;
    terrain.tile_size_x = terrain.tile_size_z = terrain.gap << 17;
    if (terrain.tile.heights == nullptr) alloc_terrain_grid(terrain.tile, TILE_SAMPLES, TILE_SAMPLES);
    if (terrain.window.heights == nullptr)
        alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
    reset_terrain_window();
    terrain.set_up = true;
}

// Tile (3, -5) with "T%s%s.FTD" gives T003_05.FTD. Magnitudes below zero are capped at 99999.
std::string make_tile_file_name(const char* pattern, int tx, int tz) {
    char a[16], b[16], out[64];
    auto part = [](char* buf, int v) {
        if (v >= 0) std::snprintf(buf, 16, "0%02d", v);
        else std::snprintf(buf, 16, "_%02d", -static_cast<long>(v) > 99999 ? 99999 : -v);
    };
    part(a, tx);
    part(b, tz);
    std::snprintf(out, sizeof out, pattern, a, b);
    return out;
}

void parse_tile_shapes(const char* name, const std::string& text, TerrainGrid& grid) {
    // The cells are cleared, not freed: the last tile's pointers were copied into the window,
    // which owns them. If they stayed, the replacement step below would free records still in use
    // there.
    std::memset(grid.cells, 0, sizeof(RepTile*) * grid.width * grid.height);
    TokenStream in{text};
    long version = 0;
    if (!in.word() || !in.number(version)) return;
    if (version != 1 && version != 2) stop("unknown fts version %ld", version);
    for (;;) {
        long x, z, rot, flags, height = 0;
        // A line cut short ends the parse and is dropped, while the records before it stay.
        // Version 1 lines carry no height and keep 0.
        if (!in.number(x) || !in.number(z) || !in.number(rot) || !in.number(flags)) break;
        if (version == 2 && !in.number(height)) break;
        if (x < 0 || x >= TILE_SAMPLES || z < 0 || z >= TILE_SAMPLES) {
            debug_trace("WARNING", "%s: ground shape cell %ld %ld outside the tile skipped", name, x, z);
            continue;
        }
        auto* tile = new (std::nothrow) RepTile;
        if (tile == nullptr) stop("error allocating rep_tile structure");
        ++terrain.live_rep_tiles;
        // The rotation takes the top two bits: rot 3 with flags 0x1005 gives 0xD005.
        tile->flags = static_cast<uint16_t>(flags | rot << 14);
        int16_t h = static_cast<int16_t>(height);
        // spacing >> 11 is half the spacing in metres, so on a 100 m grid a height of 0 is stored
        // as -50.
        if (flags & REP_ON_TOP) h = static_cast<int16_t>(h - (terrain.spacing >> 11));
        tile->height = h;
        // File rows run opposite to grid rows: x = 5, z = 0 lands in cell 127 * 128 + 5 = 16261.
        RepTile*& slot = grid.cells[(TILE_SAMPLES - 1 - z) * grid.width + x];
        // A later line for the same cell replaces the earlier record.
        if (slot != nullptr) free_rep_tile(slot);
        slot = tile;
    }
}

void load_tile_shapes(const char* name, TerrainGrid& grid) {
    // One byte more than the limit is asked for, so text that is too long can be told from text of
    // exactly FTS_MAX bytes.
    std::optional<std::string> text = read_tile_file(name, "r", FTS_MAX + 1);
    if (!text) {
        // Without this the previous tile's pointers would be copied into another quarter, and two
        // cells would share one record.
        std::memset(grid.cells, 0, sizeof(RepTile*) * grid.width * grid.height);
        return;
    }
    if (text->size() > FTS_MAX) stop("Wrong terrain file size in %s", name);
    parse_tile_shapes(name, *text, grid);
}

// Records in the quarter being overwritten are not freed here, so a caller must take
// window_records first, as page_terrain_tiles does.
void load_terrain_tile(int tx, int tz, int qx, int qz) {
    load_heights(make_tile_file_name("T%s%s.FTD", tx, tz), terrain.tile);
    load_types(make_tile_file_name("T%s%s.FTC", tx, tz), terrain.tile);
    std::string fts = make_tile_file_name("T%s%s.FTS", tx, tz);
    load_tile_shapes(fts.c_str(), terrain.tile);
    copy_terrain_block(terrain.tile, 0, 0, TILE_SAMPLES, TILE_SAMPLES, terrain.window,
                       qx * TILE_SAMPLES, qz * TILE_SAMPLES);
}

// Cells are copied as pointers, so source and destination then name the same records. Within one
// grid the two areas must not overlap, because of memcpy. Offsets and sizes should be multiples of
// 4, or the type blocks will not line up with the samples.
void copy_terrain_block(const TerrainGrid& src, int sx, int sz, int w, int h, TerrainGrid& dst, int dx,
                        int dz) {
    for (int r = 0; r < h; ++r) {
        std::memcpy(&dst.heights[(dz + r) * dst.width + dx], &src.heights[(sz + r) * src.width + sx],
                    sizeof(int16_t) * w);
        std::memcpy(&dst.cells[(dz + r) * dst.width + dx], &src.cells[(sz + r) * src.width + sx],
                    sizeof(RepTile*) * w);
    }
    if (w >= 4 && h >= 4) {
        int sw = src.width / 4, dw = dst.width / 4;
        for (int r = 0; r < h / 4; ++r)
            std::memcpy(&dst.types[(dz / 4 + r) * dw + dx / 4], &src.types[(sz / 4 + r) * sw + sx / 4],
                        sizeof(uint16_t) * (w / 4));
    }
}

void page_terrain_tiles() {
    int bx = tile_of(terrain.viewer_x, terrain.tile_size_x);
    int bz = tile_of(terrain.viewer_z, terrain.tile_size_z);
    int cx = terrain.current_tx, cz = terrain.current_tz;
    if (bx == cx && bz == cz) return;
    // Taken before anything is copied, because the loads overwrite the cells through which dropped
    // records are found.
    std::unordered_set<RepTile*> before = window_records();
    auto read_all = [&] {
        load_terrain_tile(bx, bz, 1, 1);
        load_terrain_tile(bx, bz - 1, 1, 0);
        load_terrain_tile(bx - 1, bz, 0, 1);
        load_terrain_tile(bx - 1, bz - 1, 0, 0);
    };
    if (bx != cx && bz != cz) {
        read_all();
    } else if (bx == cx + 1) {
        // The moves must precede the loads, which overwrite the quarters moved from. One tile
        // towards +x, the right half becomes the left half and two new tiles fill the right; the
        // other three cases mirror this.
        move_quarter(1, 0, 0, 0);
        move_quarter(1, 1, 0, 1);
        load_terrain_tile(bx, bz, 1, 1);
        load_terrain_tile(bx, bz - 1, 1, 0);
    } else if (bx == cx - 1) {
        move_quarter(0, 0, 1, 0);
        move_quarter(0, 1, 1, 1);
        load_terrain_tile(bx - 1, bz, 0, 1);
        load_terrain_tile(bx - 1, bz - 1, 0, 0);
    } else if (bz == cz + 1) {
        move_quarter(0, 1, 0, 0);
        move_quarter(1, 1, 1, 0);
        load_terrain_tile(bx, bz, 1, 1);
        load_terrain_tile(bx - 1, bz, 0, 1);
    } else if (bz == cz - 1) {
        move_quarter(0, 0, 0, 1);
        move_quarter(1, 0, 1, 1);
        load_terrain_tile(bx, bz - 1, 1, 0);
        load_terrain_tile(bx - 1, bz - 1, 0, 0);
    } else {
        // A jump of more than one tile along a single axis leaves no quarter to reuse.
        read_all();
    }
    terrain.current_tx = bx;
    terrain.current_tz = bz;
    // The origin changes only when all four quarters are in place; bx = 1 makes the window start
    // at sample 0. Resubmitting comes last because add_height_update_object looks up cells through
    // the new origin.
    terrain.origin_x = 128 * bx - 128;
    terrain.origin_z = 128 * bz - 128;
    free_dropped(before);
    if (resubmit_pending_height_updates != nullptr) resubmit_pending_height_updates();
}

void free_rep_tile(RepTile* tile) {
    if (tile == nullptr) return;
    // The hook runs while the record is still whole, before its update list and the record itself
    // are deleted.
    if (tile->instance != nullptr && release_shown_rep_tile != nullptr) release_shown_rep_tile(tile);
    delete tile->updates;
    delete tile;
    --terrain.live_rep_tiles;
}

void reset_terrain_window() {
    std::unordered_set<RepTile*> before = window_records();
    // The cells are emptied before the records are freed, so the window never points at a deleted
    // one.
    if (terrain.window.cells != nullptr)
        std::memset(terrain.window.cells, 0, sizeof(RepTile*) * WINDOW_SAMPLES * WINDOW_SAMPLES);
    for (RepTile* t : before) free_rep_tile(t);
    terrain.current_tx = terrain.current_tz = -1000;
    // This is the paging formula for tile -1000: 128 * -1000 - 128. At 100 m spacing these samples
    // lie beyond 32-bit coordinates, so queries answer as outside the window until the next
    // paging.
    terrain.origin_x = terrain.origin_z = -128128;
}
