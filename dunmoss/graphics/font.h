// Bitmap fonts from ".ufn" files: the font list and the current font, text
// measuring and drawing, one glyph drawer per pixel format, and the glyph
// cache that renders each glyph once into a cell of a surface and blits it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/lists.h"

struct FilePath;
struct FileHandle;
struct sSurface;
struct sFont;

// A font file starts with the bytes "1NFU".
inline constexpr uint32_t UFN_MAGIC = 0x55464E31;

// Font flags, as in the file.
inline constexpr uint16_t FONT_CACHE_BY_ALPHA = 0x0001;  // the cache compares colours by alpha alone
inline constexpr uint16_t FONT_FORMAT_MASK = 0x001E;
inline constexpr uint16_t FONT_FORMAT_1BIT = 2;    // caller's colour where a bit is set
inline constexpr uint16_t FONT_FORMAT_8BIT = 4;    // system palette index, 0 transparent
inline constexpr uint16_t FONT_FORMAT_16BIT = 8;   // x-5-5-5 red, green, blue, 0 transparent
inline constexpr uint16_t FONT_FORMAT_24BIT = 16;  // red, green, blue bytes, black transparent

inline constexpr int FONT_SPACE = 32;
inline constexpr int FONT_FORM_FEED_SPACES = 4;

// Draws one glyph of the font with its text position at (x, y); returns the
// advance (glyph width plus character spacing), 0 for a code without glyph.
using GlyphDrawer = int (*)(sFont* font, int x, int y, int code, const sColour* colour);

struct sGlyph {
    const uint8_t* bitmap;  // into the font's bitmap block
    uint16_t bytes_per_row;  // row stride of the bitmap
    uint8_t height;          // rows
    uint8_t top;             // rows from the text position down to the first row
    uint8_t width;           // pixels, also the advance before the character spacing
    uint16_t code;
    uint16_t length;  // bitmap bytes
};

// Glyph slot flags.
inline constexpr uint16_t GLYPH_SLOT_IN_USE = 0x0001;

struct sGlyphSlot {
    uint16_t flags;      // GLYPH_SLOT_*
    uint16_t use_count;  // saturates at 65535
    int x, y;            // its cell on the cache surface
    int width, height;   // of the glyph in it
    sColour colour;      // rendered in; red, green and blue cleared for FONT_CACHE_BY_ALPHA fonts
    sColour drawn_colour;      // the caller's whole colour, for rendering the cell again
    sGlyphSlot** table_entry;  // the code's entry in the slot table
    int code;
};

struct sGlyphCache {
    sSurface* surface;  // columns x rows cells of cell_width x cell_height
    int cell_width, cell_height;
    std::vector<sGlyphSlot*> slot_table;  // per code from the font's lowest, none when not cached
    std::vector<uint16_t> use_counts;     // per code, saturating
    std::vector<sGlyphSlot> slots;        // cells row by row
    GlyphDrawer fallback;                 // the font's drawer from before caching
    uint32_t drawn;       // glyphs blitted from the cache
    uint32_t taken;       // slots taken from another code
    uint32_t fell_back;   // glyphs drawn through the fallback
    uint32_t rerendered;  // cells rendered again for a new colour
};

struct sFont {
    uint16_t flags;         // FONT_*
    int line_height;        // largest height + top over all glyphs
    int lowest, highest;    // character codes present
    uint16_t char_spacing;  // pixels added to every advance
    uint16_t line_spacing;  // pixels added to the line height
    std::vector<sGlyph*> code_table;  // lowest..highest, none where no glyph
    std::vector<sGlyph> glyphs;       // in file order
    std::vector<uint8_t> bitmaps;     // every glyph's bitmap, one block
    GlyphDrawer draw;
    sGlyphCache* cache;  // none until cache_font
};

struct sFontEntry {
    sFont* font;  // owned
    std::string name;
};

// The loaded fonts (sFontEntry*), newest first; none before setup_fonts.
extern List* font_list;
// The font text is measured and drawn in; the game may swap it around a
// drawing and put it back.
extern sFont* current_font;
// 1: a carriage return starts a new line and a line feed is ignored.
// 0: a line feed moves down a line, a carriage return back to the start x.
extern int font_cr_newline;

// Font list. Names are compared exactly.
int setup_fonts(FilePath* path);
// The font "<name>.ufn" from the path, or from the default path when none.
sFontEntry* load_font(FilePath* path, const char* name);
// The list takes the font over; the entry keeps its own copy of the name.
sFontEntry* add_font(sFont* font, const char* name);
int select_font(const char* name);
sFontEntry* find_font(const char* name);
int font_loaded(const char* name);
int free_font(const char* name);
void set_font_cr_newline(int mode);

// Reading and freeing a font record. read_font refuses (none, with a
// warning) a file that is not a well-formed font of a known format.
sFont* read_font(FileHandle* file);
void destroy_font(sFont* font);
GlyphDrawer select_glyph_drawer(const sFont* font);
const sGlyph* font_glyph(const sFont* font, int code);

// Text. Extents saturate at 32767 rather than wrap; both return the line
// height plus line spacing (0 without a font).
int text_extent(const char* text, int16_t* width, int16_t* height);
int font_text_extent(const sFont* font, const char* text, int16_t* width, int16_t* height);
int font_height(const char* name);  // none or empty: the current font
void font_max_glyph_size(const sFont* font, int* width, int* height);
void draw_text(const char* text, int x, int y, const sColour* colour);
int draw_glyph(int x, int y, int code, const sColour* colour);

// Drawers by pixel format; each plots through plot_pixel.
int draw_glyph_1bit(sFont* font, int x, int y, int code, const sColour* colour);
int draw_glyph_8bit(sFont* font, int x, int y, int code, const sColour* colour);
int draw_glyph_16bit(sFont* font, int x, int y, int code, const sColour* colour);
int draw_glyph_24bit(sFont* font, int x, int y, int code, const sColour* colour);

// Glyph cache status codes.
inline constexpr int16_t FONT_CACHE_OK = 0;
inline constexpr int16_t FONT_CACHE_NONE = -1;
inline constexpr int16_t FONT_CACHE_NO_MEMORY = -2;
inline constexpr int16_t FONT_CACHE_NO_SLOT = -3;
inline constexpr int16_t FONT_CACHE_NO_GLYPH = -4;
inline constexpr int16_t FONT_CACHE_EXISTS = -5;
inline constexpr int16_t FONT_CACHE_NO_SURFACE = -6;

int16_t cache_font(sFont* font, uint16_t surface_flags, int columns, int rows);
void uncache_font(sFont* font);
GlyphDrawer set_glyph_drawer(sFont* font, GlyphDrawer drawer);
int16_t cache_glyph(sFont* font, int code, const sColour* colour);
// The drawer of a cached font.
int draw_cached_glyph(sFont* font, int x, int y, int code, const sColour* colour);
void render_glyph_to_cache(sFont* font, sGlyphSlot* slot, const sColour* colour);
void rerender_glyph_cache(sFont* font);
// The cache surface's load routine; data is the font.
int glyph_cache_reload(sSurface* surface, void* data);
