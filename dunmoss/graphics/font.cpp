// Bitmap fonts: loading ".ufn" files, the font list, text measuring and
// drawing, the per-format glyph drawers and the glyph cache.
#include "dunmoss/graphics/font.h"

#include <algorithm>
#include <new>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/draw2d.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/runtime/fatal.h"

// Loads bitmap fonts into memory, keeps them in a named list, and measures and draws text with one
// current font. A font read from a file gets one bitmap block, glyph records that point into it, a
// table from character code to record, and a drawer chosen by pixel format. Text drawing walks the
// string and calls the font's drawer for each printable code; the drawer plots the pixels and
// returns how far the pen moves. Caching a font swaps that drawer for one that copies
// ready-coloured glyphs from a surface and keeps the old drawer as its fallback. setup_fonts must
// run before fonts can be loaded or added by name.
List* font_list = nullptr;
// Borrowed from the list entry that holds it. The first font entered becomes current, and
// free_font picks another or null when this one goes.
sFont* current_font = nullptr;
// Mode 0 makes '\n' move down and '\r' return to the line start; mode 1 makes '\r' do both and
// '\n' nothing. With other values neither moves down. setup_fonts sets 1.
int font_cr_newline = 0;

namespace {

bool fonts_set_up = false;
FilePath* default_font_path = nullptr;  // a detached copy of the path given to setup_fonts
// Width of '\f' in spaces; it stays 0, so '\f' moves nothing, until setup_fonts has run.
int form_feed_spaces = 0;

// Extents are handed back as int16_t, so sums stop at 32767 instead of wrapping to negative sizes.
constexpr int EXTENT_MAX = INT16_MAX;
// Pens stay within this distance of the origin so that long texts in wide
// fonts never overflow; a glyph this far out is off any render target.
constexpr int PEN_LIMIT = 1 << 24;

// ---------------------------------------------------------------- reading

// File layout, little-endian: magic u32, flags u16, character spacing u16,
// line spacing u16, glyph count u16; then per glyph code u16, bytes per row
// u8, height u8, top u8, width u8, data length u16 and the data.
struct GlyphHeader {
    uint16_t code;
    uint8_t bytes_per_row, height, top, width;
    uint16_t length;
};

bool known_format(uint16_t format) {
    return format == FONT_FORMAT_1BIT || format == FONT_FORMAT_8BIT || format == FONT_FORMAT_16BIT ||
           format == FONT_FORMAT_24BIT;
}

// The row stride of a glyph's bitmap, or -1 when the record's bytes per row
// cannot hold its width.
int row_stride(uint16_t format, const GlyphHeader& g) {
    // A 1-bit row 9 pixels wide needs (9 + 7) / 8 = 2 bytes, and wider padding is accepted. For 16
    // and 24 bits the stride comes from the width alone, because the record's single byte cannot
    // express it: 255 pixels of 24 bits take 765 bytes.
    switch (format) {
        case FONT_FORMAT_1BIT: return g.bytes_per_row >= (g.width + 7) / 8 ? g.bytes_per_row : -1;
        case FONT_FORMAT_8BIT: return g.bytes_per_row >= g.width ? g.bytes_per_row : -1;
        case FONT_FORMAT_16BIT: return 2 * g.width;
        case FONT_FORMAT_24BIT: return 3 * g.width;
        default: return -1;
    }
}

// Reads field by field in file order, so structure padding has no influence. The chain stops at
// the first failed read and leaves later fields unset, so the header must not be used after false.
bool read_glyph_header(FileHandle* file, GlyphHeader* g) {
    return sfread_u16(file, &g->code) && sfread_byte(file, &g->bytes_per_row) &&
           sfread_byte(file, &g->height) && sfread_byte(file, &g->top) && sfread_byte(file, &g->width) &&
           sfread_u16(file, &g->length);
}

const char* file_name_of(const FileHandle* file) {
    return file->name.empty() ? "(archive member)" : file->name.c_str();
}

// The code table holds the first record of each code.
void build_code_table(sFont* font) {
    // Needs at least one glyph, or highest would lie below lowest. It runs after the last record
    // is read because growing the bitmap block can move it; from here on neither glyphs nor
    // bitmaps may be resized, as raw pointers into both are kept.
    font->code_table.assign(static_cast<size_t>(font->highest - font->lowest + 1), nullptr);
    size_t offset = 0;
    for (sGlyph& g : font->glyphs) {
        g.bitmap = font->bitmaps.data() + offset;
        offset += g.length;
        sGlyph*& entry = font->code_table[static_cast<size_t>(g.code - font->lowest)];
        if (entry == nullptr) entry = &g;
    }
}

// ---------------------------------------------------------------- pixels

sColour with_alpha(sColour colour, uint8_t alpha) {
    colour.alpha = alpha;
    return colour;
}

// The colour of one glyph pixel; false where the glyph is transparent.
bool glyph_pixel(uint16_t format, const sGlyph& g, int col, int row, const sColour& caller, sColour* out) {
    const uint8_t* line = g.bitmap + static_cast<size_t>(row) * g.bytes_per_row;
    switch (format) {
        case FONT_FORMAT_1BIT:
            // The leftmost pixel is the top bit of its byte: column 10 is tested in byte 1 with
            // 0x80 >> 2 = 0x20.
            if ((line[col >> 3] & (0x80 >> (col & 7))) == 0) return false;
            *out = caller;
            return true;
        case FONT_FORMAT_8BIT: {
            // Index 0 is transparent. Other indices are looked up in the system palette at drawing
            // time, so a palette change shows in glyphs drawn afterwards, while cached ones keep
            // their colours until rendered again.
            const uint8_t index = line[col];
            if (index == 0) return false;
            *out = with_alpha(system_palette.entries[index], caller.alpha);
            return true;
        }
        case FONT_FORMAT_16BIT: {
            // Zero as a whole is transparent, so 0x8000 still draws black: its top bit is in no
            // colour field yet makes the value nonzero. Each 5-bit field is shifted up by 3, so 31
            // becomes 248, not 255.
            const unsigned v = line[2 * col] | line[2 * col + 1] << 8;
            if (v == 0) return false;
            *out = {static_cast<uint8_t>((v & 0x1F) << 3), static_cast<uint8_t>(((v >> 5) & 0x1F) << 3),
                    static_cast<uint8_t>(((v >> 10) & 0x1F) << 3), caller.alpha};
            return true;
        }
        case FONT_FORMAT_24BIT: {
            const uint8_t* p = line + 3 * col;
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) return false;
            *out = {p[2], p[1], p[0], caller.alpha};
            return true;
        }
        default: return false;
    }
}

int advance_of(const sFont* font, const sGlyph& g) { return g.width + font->char_spacing; }

// An early way out for glyphs wholly outside the clip window; partly visible ones go on to be
// clipped further. The last column is x + width - 1, hence <=: with clip_left 0, a glyph 8 wide at
// x = -8 ends at -1 and is skipped. The sums are 64-bit because draw_glyph passes on unclamped
// coordinates.
bool outside_clip(const sGlyph& g, int x, int y) {
    const GraphicsState& s = graphics_state;
    const int64_t top = int64_t{y} + g.top;
    return int64_t{x} + g.width <= s.clip_left || top + g.height <= s.clip_top || x > s.clip_right || top > s.clip_bottom;
}

// Returns the advance even when nothing is drawn, so text keeps its layout outside the window or
// without a colour. A code the font lacks gives 0 and takes no room.
int plot_glyph(uint16_t format, sFont* font, int x, int y, int code, const sColour* colour) {
    const sGlyph* g = font_glyph(font, code);
    if (g == nullptr) return 0;
    const int advance = advance_of(font, *g);
    if (colour == nullptr || outside_clip(*g, x, y)) return advance;
    sColour pixel;
    for (int row = 0; row < g->height; ++row)
        for (int col = 0; col < g->width; ++col)
            if (glyph_pixel(format, *g, col, row, *colour, &pixel)) plot_pixel(x + col, y + g->top + row, &pixel);
    return advance;
}

// ---------------------------------------------------------------- text

int line_advance(const sFont* font) { return font->line_height + font->line_spacing; }

// Compares before adding, so the sum cannot overflow; it expects b not to be negative. With limit
// 32767, 32000 plus 1000 is caught because 32000 > 31767, and gives 32767.
int saturate_add(int a, int b, int limit) { return a > limit - b ? limit : a + b; }

// The step is clamped before the addition, so the sum stays within twice PEN_LIMIT and fits an int
// whatever a drawer returns.
int pen_add(int a, int b) { return std::clamp(a + std::clamp(b, -PEN_LIMIT, PEN_LIMIT), -PEN_LIMIT, PEN_LIMIT); }

int form_feed_advance(const sFont* font) {
    const sGlyph* space = font_glyph(font, FONT_SPACE);
    return space != nullptr ? form_feed_spaces * advance_of(font, *space) : 0;
}

// ---------------------------------------------------------------- list

sFontEntry* enter_font(sFont* font, const char* name) {
    auto* entry = new (std::nothrow) sFontEntry{font, name};
    if (entry == nullptr) return nullptr;
    if (list_prepend(reinterpret_cast<ListItem>(entry), font_list) == nullptr) {
        delete entry;
        return nullptr;
    }
    if (current_font == nullptr) current_font = font;
    return entry;
}

sFontEntry* entry_of(ListNode* node) { return reinterpret_cast<sFontEntry*>(node->item); }

// ---------------------------------------------------------------- cache

sColour cache_key(const sFont* font, sColour colour) {
    if (font->flags & FONT_CACHE_BY_ALPHA) colour.blue = colour.green = colour.red = 0;
    return colour;
}

bool same_colour(sColour a, sColour b) {
    return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

// Only valid for a code that font_glyph has found; one below lowest would wrap to a huge index.
size_t code_index(const sFont* font, int code) { return static_cast<size_t>(code - font->lowest); }

// The slot a code may take: the first free one, else the least used (the last
// of equals) when it is used less than the code. None when no slot qualifies.
sGlyphSlot* choose_slot(sGlyphCache* cache, uint16_t code_uses) {
    sGlyphSlot* least = nullptr;
    for (sGlyphSlot& slot : cache->slots) {
        if ((slot.flags & GLYPH_SLOT_IN_USE) == 0) return &slot;
        if (least == nullptr || slot.use_count <= least->use_count) least = &slot;
    }
    if (least == nullptr || least->use_count >= code_uses) return nullptr;
    *least->table_entry = nullptr;
    // The evicted code's table entry was cleared just above; otherwise it would go on drawing from
    // a cell that now holds another glyph.
    ++cache->taken;
    return least;
}

}  // namespace

// ==================================================================== list

int setup_fonts(FilePath* path) {
    if (fonts_set_up) return 1;
    font_list = list_new();
    if (font_list == nullptr) return 0;
    default_font_path = path != nullptr ? fileio_detach_path(path) : nullptr;
    // Must be set before the next line, because load_font refuses to work until it is. The result
    // of that load is ignored: without the file, set-up still succeeds and there is simply no
    // current font.
    fonts_set_up = true;
    load_font(nullptr, "san8");
    font_cr_newline = 1;
    form_feed_spaces = FONT_FORM_FEED_SPACES;
    return 1;
}

sFontEntry* load_font(FilePath* path, const char* name) {
    if (!fonts_set_up || name == nullptr) return nullptr;
    // A name already in the list is returned as it is, even when the path differs, so a font is
    // not read twice.
    if (sFontEntry* entry = find_font(name)) return entry;
    const FilePath* from = path != nullptr ? path : default_font_path;
    if (from == nullptr) return nullptr;
    FileHandle* file = sfopen(from, (std::string(name) + ".ufn").c_str(), "rb");
    if (file == nullptr) return nullptr;
    sFont* font = read_font(file);
    sfclose(file);
    if (font == nullptr) return nullptr;
    sFontEntry* entry = enter_font(font, name);
    if (entry == nullptr) destroy_font(font);
    return entry;
}

// Unlike load_font it does not look the name up first, so two entries can share a name. Once
// entered, the font belongs to the list and free_font destroys it.
sFontEntry* add_font(sFont* font, const char* name) {
    if (!fonts_set_up || font == nullptr || name == nullptr) return nullptr;
    return enter_font(font, name);
}

sFontEntry* find_font(const char* name) {
    if (font_list == nullptr || name == nullptr) return nullptr;
    // The list is circular and font_list is its head node, which carries no font; coming back to
    // it ends the walk.
    for (ListNode* n = font_list->next; n != font_list; n = n->next)
        if (entry_of(n)->name == name) return entry_of(n);
    return nullptr;
}

int select_font(const char* name) {
    sFontEntry* entry = find_font(name);
    if (entry == nullptr) return 0;
    current_font = entry->font;
    return 1;
}

int font_loaded(const char* name) { return find_font(name) != nullptr ? 1 : 0; }

int free_font(const char* name) {
    sFontEntry* entry = find_font(name);
    if (entry == nullptr) return 0;
    sFont* font = entry->font;
    // The entry leaves the list before a new current font is chosen, so the choice cannot fall on
    // the font about to be destroyed.
    list_remove(reinterpret_cast<ListItem>(entry), font_list);
    delete entry;
    if (current_font == font) {
        current_font = list_count(font_list) > 0 ? reinterpret_cast<sFontEntry*>(list_first(font_list))->font
                                                 : nullptr;
    }
    destroy_font(font);
    return 1;
}

void set_font_cr_newline(int mode) { font_cr_newline = mode; }

// =================================================================== reading

sFont* read_font(FileHandle* file) {
    if (file == nullptr) return nullptr;
    uint32_t magic = 0;
    if (!sfread_u32(file, &magic) || magic != UFN_MAGIC) {
        debug_trace("WARNING", "%s is not a font file", file_name_of(file));
        return nullptr;
    }
    uint16_t flags = 0, char_spacing = 0, line_spacing = 0, count = 0;
    if (!sfread_u16(file, &flags) || !sfread_u16(file, &char_spacing) || !sfread_u16(file, &line_spacing) ||
        !sfread_u16(file, &count)) {
        debug_trace("WARNING", "Font file %s is cut short", file_name_of(file));
        return nullptr;
    }
    const uint16_t format = flags & FONT_FORMAT_MASK;
    if (!known_format(format)) {
        debug_trace("WARNING", "Font file %s has unknown glyph format %d", file_name_of(file), format);
        return nullptr;
    }
    if (count == 0) {
        debug_trace("WARNING", "Font file %s has no glyphs", file_name_of(file));
        return nullptr;
    }

    auto* font = new (std::nothrow) sFont{};
    if (font == nullptr) return nullptr;
    font->flags = flags;
    font->char_spacing = char_spacing;
    font->line_spacing = line_spacing;
    // Starting the range inside out lets the first glyph set both ends.
    font->lowest = 0xFFFF;
    font->highest = 0;
    try {
        font->glyphs.reserve(count);
        for (int i = 0; i < count; ++i) {
            GlyphHeader h;
            if (!read_glyph_header(file, &h)) {
                debug_trace("WARNING", "Font file %s is cut short in glyph %d", file_name_of(file), i);
                destroy_font(font);
                return nullptr;
            }
            const int stride = row_stride(format, h);
            // The data length must equal stride times height, as glyph_pixel relies on it to stay
            // within the bitmap. A 1-bit glyph with 2 bytes per row and 10 rows must declare 20
            // bytes.
            if (stride < 0 || static_cast<long>(stride) * h.height != h.length) {
                debug_trace("WARNING", "Font file %s: glyph %d has %d data bytes for %d rows of width %d",
                            file_name_of(file), h.code, h.length, h.height, h.width);
                destroy_font(font);
                return nullptr;
            }
            const size_t at = font->bitmaps.size();
            font->bitmaps.resize(at + h.length);
            if (h.length > 0 && !sfread_block(file, font->bitmaps.data() + at, 1, h.length)) {
                debug_trace("WARNING", "Font file %s is cut short in glyph %d", file_name_of(file), h.code);
                destroy_font(font);
                return nullptr;
            }
            // The bitmap pointer stays null for now; build_code_table fills it in once the block
            // has its final size. Glyph storage was reserved for the full count beforehand.
            font->glyphs.push_back({nullptr, static_cast<uint16_t>(stride), h.height, h.top, h.width, h.code,
                                    h.length});
            font->lowest = std::min<int>(font->lowest, h.code);
            font->highest = std::max<int>(font->highest, h.code);
            // The offset above a glyph counts towards the line height: top 3 and height 7 need 10
            // rows.
            font->line_height = std::max(font->line_height, h.height + h.top);
        }
        build_code_table(font);
    } catch (const std::bad_alloc&) {
        debug_trace("WARNING", "No memory for font file %s", file_name_of(file));
        destroy_font(font);
        return nullptr;
    }
    font->draw = select_glyph_drawer(font);
    return font;
}

void destroy_font(sFont* font) {
    if (font == nullptr) return;
    // The cache goes first because its surface holds this font as its reload data.
    uncache_font(font);
    delete font;
}

GlyphDrawer select_glyph_drawer(const sFont* font) {
    switch (font->flags & FONT_FORMAT_MASK) {
        case FONT_FORMAT_1BIT: return draw_glyph_1bit;
        case FONT_FORMAT_8BIT: return draw_glyph_8bit;
        case FONT_FORMAT_16BIT: return draw_glyph_16bit;
        case FONT_FORMAT_24BIT: return draw_glyph_24bit;
        default: return nullptr;
    }
}

// Null for codes outside the font's range and for gaps within it. The table size is checked too,
// so a font whose table has not been built also gives null.
const sGlyph* font_glyph(const sFont* font, int code) {
    if (font == nullptr || code < font->lowest || code > font->highest) return nullptr;
    const size_t index = code_index(font, code);
    return index < font->code_table.size() ? font->code_table[index] : nullptr;
}

// ====================================================================== text

int text_extent(const char* text, int16_t* width, int16_t* height) {
    if (current_font == nullptr) return 0;
    return font_text_extent(current_font, text, width, height);
}

// Follows the same control-code rules as draw_text, and the two must change together. In mode 1,
// with advances of 8 and a line of 12, "AB\rC" measures 16 by 24. The width includes the spacing
// after the last glyph. The return value is the height of one line, not of the text.
int font_text_extent(const sFont* font, const char* text, int16_t* width, int16_t* height) {
    if (font == nullptr) return 0;
    const int line = line_advance(font);
    int widest = 0, tall = 0, running = 0;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        const int code = static_cast<unsigned char>(*p);
        if (code == '\n') {
            if (font_cr_newline == 0) tall = saturate_add(tall, line, EXTENT_MAX);
        } else if (code == '\f') {
            running = saturate_add(running, form_feed_advance(font), EXTENT_MAX);
        } else if (code == '\r') {
            widest = std::max(widest, running);
            if (font_cr_newline == 1) tall = saturate_add(tall, line, EXTENT_MAX);
            running = 0;
        } else if (const sGlyph* g = font_glyph(font, code)) {
            running = saturate_add(running, advance_of(font, *g), EXTENT_MAX);
        }
    }
    widest = std::max(widest, running);
    // The last line has no terminator to count it, so it is added here; empty text is thus one
    // line high.
    tall = saturate_add(tall, line, EXTENT_MAX);
    if (width != nullptr) *width = static_cast<int16_t>(widest);
    if (height != nullptr) *height = static_cast<int16_t>(tall);
    return line;
}

int font_height(const char* name) {
    // A null or empty name means the current font; an unknown name gives 0 rather than falling
    // back to it.
    const sFont* font = current_font;
    if (name != nullptr && name[0] != '\0') {
        const sFontEntry* entry = find_font(name);
        font = entry != nullptr ? entry->font : nullptr;
    }
    return font != nullptr ? line_advance(font) : 0;
}

// Width and height are maximised separately and may come from different glyphs. The top offset is
// left out because cache cells hold bare bitmaps and the offset is added when they are copied.
void font_max_glyph_size(const sFont* font, int* width, int* height) {
    int w = 0, h = 0;
    if (font != nullptr) {
        for (const sGlyph& g : font->glyphs) {
            w = std::max<int>(w, g.width);
            h = std::max<int>(h, g.height);
        }
    }
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

void draw_text(const char* text, int x, int y, const sColour* colour) {
    sFont* font = current_font;
    if (font == nullptr || text == nullptr) return;
    const int line = line_advance(font);
    const int start_x = std::clamp(x, -PEN_LIMIT, PEN_LIMIT);
    int pen_x = start_x, pen_y = std::clamp(y, -PEN_LIMIT, PEN_LIMIT);
    for (const char* p = text; *p != '\0'; ++p) {
        // Going through unsigned char keeps codes above 127 positive, so they can be found in the
        // code table.
        const int code = static_cast<unsigned char>(*p);
        if (code == '\n') {
            if (font_cr_newline == 0) pen_y = pen_add(pen_y, line);
        } else if (code == '\f') {
            pen_x = pen_add(pen_x, form_feed_advance(font));
        } else if (code == '\r') {
            // Returns to the clamped start, not to column 0, so further lines align with the
            // first.
            pen_x = start_x;
            if (font_cr_newline == 1) pen_y = pen_add(pen_y, line);
        } else if (font->draw != nullptr) {
            pen_x = pen_add(pen_x, font->draw(font, pen_x, pen_y, code, colour));
        }
    }
}

// Control codes get no special treatment here: '\n' is looked up as a glyph like any other code.
int draw_glyph(int x, int y, int code, const sColour* colour) {
    if (current_font == nullptr || current_font->draw == nullptr) return 0;
    return current_font->draw(current_font, x, y, code, colour);
}

// This and the three drawers below bind a pixel format to the GlyphDrawer signature. The format
// comes from the function, not from the font's flags, so each must be used on a font whose bitmaps
// have that layout.
int draw_glyph_1bit(sFont* font, int x, int y, int code, const sColour* colour) {
    return plot_glyph(FONT_FORMAT_1BIT, font, x, y, code, colour);
}

int draw_glyph_8bit(sFont* font, int x, int y, int code, const sColour* colour) {
    return plot_glyph(FONT_FORMAT_8BIT, font, x, y, code, colour);
}

int draw_glyph_16bit(sFont* font, int x, int y, int code, const sColour* colour) {
    return plot_glyph(FONT_FORMAT_16BIT, font, x, y, code, colour);
}

int draw_glyph_24bit(sFont* font, int x, int y, int code, const sColour* colour) {
    return plot_glyph(FONT_FORMAT_24BIT, font, x, y, code, colour);
}

// ===================================================================== cache

int16_t cache_font(sFont* font, uint16_t surface_flags, int columns, int rows) {
    if (font == nullptr) return FONT_CACHE_NO_MEMORY;
    if (font->cache != nullptr) return FONT_CACHE_EXISTS;
    int cell_width = 0, cell_height = 0;
    // Every cell is as large as the widest and the tallest glyph, so any glyph fits any slot and
    // evicting needs no search by size.
    font_max_glyph_size(font, &cell_width, &cell_height);
    if (columns < 1 || rows < 1 || cell_width < 1 || cell_height < 1 ||
        static_cast<long>(columns) * cell_width > SURFACE_MAX_SIZE ||
        static_cast<long>(rows) * cell_height > SURFACE_MAX_SIZE)
        return FONT_CACHE_NO_SURFACE;
    // Slots past the number of codes a font can have never fill.
    if (static_cast<long>(columns) * rows > 0x10000) return FONT_CACHE_NO_MEMORY;

    auto* cache = new (std::nothrow) sGlyphCache{};
    if (cache == nullptr) return FONT_CACHE_NO_MEMORY;
    try {
        const size_t codes = font->code_table.size();
        // Both tables are indexed like the font's code table. Entries point to slots and slots
        // point back to entries, so neither vector may be resized while the cache lives.
        cache->slot_table.assign(codes, nullptr);
        cache->use_counts.assign(codes, 0);
        cache->slots.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    } catch (const std::bad_alloc&) {
        delete cache;
        return FONT_CACHE_NO_MEMORY;
    }
    cache->cell_width = cell_width;
    cache->cell_height = cell_height;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            // Cells fill the surface row by row: with 16 columns and cells of 8 by 10, slot 18 is
            // column 2 of row 1, at (16, 10).
            sGlyphSlot& slot = cache->slots[static_cast<size_t>(j) * columns + i];
            slot.x = i * cell_width;
            slot.y = j * cell_height;
        }
    cache->surface = create_surface(surface_flags, columns * cell_width, rows * cell_height, 0, 0,
                                    glyph_cache_reload, font);
    if (cache->surface == nullptr) {
        delete cache;
        return FONT_CACHE_NO_SURFACE;
    }
    // The old drawer is saved before draw is replaced; in the other order the fallback would be
    // draw_cached_glyph itself and would recurse.
    cache->fallback = font->draw;
    font->cache = cache;
    font->draw = draw_cached_glyph;
    return FONT_CACHE_OK;
}

void uncache_font(sFont* font) {
    if (font == nullptr || font->cache == nullptr) return;
    sGlyphCache* cache = font->cache;
    // The font is put back to uncached drawing before the surface goes, so a reload call during
    // destruction finds no cache and does nothing. The drawer restored is the fallback, including
    // one set while the font was cached.
    font->draw = cache->fallback;
    font->cache = nullptr;
    destroy_surface(cache->surface);
    delete cache;
}

// On a cached font this replaces the fallback, so the cache stays in use and the new drawer
// handles just the glyphs that get no slot. Cached cells are rendered from the font's format, not
// through this drawer. Null changes nothing and merely asks for the current one.
GlyphDrawer set_glyph_drawer(sFont* font, GlyphDrawer drawer) {
    if (font == nullptr) return nullptr;
    GlyphDrawer& hook = font->cache != nullptr ? font->cache->fallback : font->draw;
    const GlyphDrawer previous = font->cache != nullptr ? font->cache->fallback : font->draw;
    if (drawer != nullptr) hook = drawer;
    return previous;
}

int16_t cache_glyph(sFont* font, int code, const sColour* colour) {
    if (font == nullptr || font->cache == nullptr) return FONT_CACHE_NONE;
    sGlyphCache* cache = font->cache;
    const sGlyph* g = font_glyph(font, code);
    if (g == nullptr || code == FONT_SPACE || colour == nullptr) return FONT_CACHE_NO_GLYPH;
    sGlyphSlot*& entry = cache->slot_table[code_index(font, code)];
    sGlyphSlot* slot = entry;
    if (slot == nullptr) {
        // A code that was never drawn has a use count of 0 and can take only a free slot.
        slot = choose_slot(cache, cache->use_counts[code_index(font, code)]);
        if (slot == nullptr) return FONT_CACHE_NO_SLOT;
        slot->flags |= GLYPH_SLOT_IN_USE;
        slot->use_count = cache->use_counts[code_index(font, code)];
        slot->code = code;
        slot->width = g->width;
        slot->height = g->height;
        slot->table_entry = &entry;
    }
    // The key decides later whether the cell can be reused; the full colour is kept beside it
    // because the key may have lost red, green and blue.
    slot->colour = cache_key(font, *colour);
    slot->drawn_colour = *colour;
    render_glyph_to_cache(font, slot, colour);
    entry = slot;
    return FONT_CACHE_OK;
}

int draw_cached_glyph(sFont* font, int x, int y, int code, const sColour* colour) {
    const sGlyph* g = font_glyph(font, code);
    if (g == nullptr) return 0;
    const int advance = advance_of(font, *g);
    sGlyphCache* cache = font->cache;
    // Leaves before counting, so spaces and glyphs out of view do not gain a claim to a slot.
    if (cache == nullptr || code == FONT_SPACE || colour == nullptr || outside_clip(*g, x, y)) return advance;

    uint16_t& uses = cache->use_counts[code_index(font, code)];
    // Stops at the maximum, since wrapping to 0 would make the busiest code look unused.
    if (uses < UINT16_MAX) ++uses;
    sGlyphSlot* slot = cache->slot_table[code_index(font, code)];
    if (slot == nullptr) {
        if (cache_glyph(font, code, colour) != FONT_CACHE_OK) {
            ++cache->fell_back;
            // Without a slot the glyph is still drawn, pixel by pixel. Its use count has grown all
            // the same, so a code drawn often enough earns a slot in the end.
            return cache->fallback != nullptr ? cache->fallback(font, x, y, code, colour) : advance;
        }
        slot = cache->slot_table[code_index(font, code)];
    } else if (!same_colour(slot->colour, cache_key(font, *colour))) {
        slot->colour = cache_key(font, *colour);
        slot->drawn_colour = *colour;
        render_glyph_to_cache(font, slot, colour);
        ++cache->rerendered;
    }
    // Also runs right after a fill, so the slot's count leads the code's own by one: a first draw
    // leaves 1 in use_counts and 2 in the slot. A rival code must exceed the slot's figure.
    if (slot->use_count < UINT16_MAX) ++slot->use_count;
    blit_surface(cache->surface, slot->x, slot->y, slot->width, slot->height, nullptr, x, y + g->top,
                 cache->surface->flags & SURFACE_KEYED ? 1 : 0);
    ++cache->drawn;
    return advance;
}

void render_glyph_to_cache(sFont* font, sGlyphSlot* slot, const sColour* colour) {
    if (font == nullptr || font->cache == nullptr || slot == nullptr || colour == nullptr) return;
    const sGlyph* g = font_glyph(font, slot->code);
    if (g == nullptr) return;
    sSurface* surface = font->cache->surface;
    sSurfaceLock lock{};
    lock.flags = LOCK_WRITE | LOCK_WHOLE_LEVEL;
    lock.mip_level = 0;
    // A failed check or lock leaves the cell as it was; past this point the surface is locked and
    // must reach the unlock at the end.
    if (check_surface_lock(surface, &lock) != nullptr || !graphics_ops.lock_surface_store(surface, &lock))
        return;
    if (lock.rows.put_rgba_row != nullptr) {
        const uint16_t format = font->flags & FONT_FORMAT_MASK;
        std::vector<sColour> row(g->width);
        for (int r = 0; r < g->height; ++r) {
            for (int c = 0; c < g->width; ++c) {
                sColour pixel{};
                // Transparent pixels are written as well, as an all-zero colour, so nothing of the
                // slot's previous glyph shows through. The rest of the cell may keep old pixels,
                // because drawing copies just the glyph's own width and height.
                row[c] = glyph_pixel(format, *g, c, r, *colour, &pixel) ? pixel : sColour{};
            }
            if (g->width > 0) lock.rows.put_rgba_row(&lock, slot->x, slot->y + r, g->width, row.data());
        }
    }
    graphics_ops.unlock_surface_store(&lock);
}

// Refills the occupied cells from the font's bitmaps, each in its stored drawn_colour. Positions,
// owners and use counts stay as they are.
void rerender_glyph_cache(sFont* font) {
    if (font == nullptr || font->cache == nullptr) return;
    for (sGlyphSlot& slot : font->cache->slots)
        if (slot.flags & GLYPH_SLOT_IN_USE) render_glyph_to_cache(font, &slot, &slot.drawn_colour);
}

int glyph_cache_reload(sSurface* surface, void* data) {
    auto* font = static_cast<sFont*>(data);
    // At creation the cache is not yet the font's: its cells start empty.
    if (font != nullptr && font->cache != nullptr && font->cache->surface == surface) rerender_glyph_cache(font);
    return 1;
}
