// Font: a bitmap font of the graphics engine that draws a region's text
// record, optionally wrapping words at the area's width. The font name is
// kept whole, however long.
#include <string>

#include "dunmoss/graphics/font.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/gui/sregion.h"
#include "dunmoss/runtime/fatal.h"

// Loads a named font, measures text with it and draws text records, breaking lines itself when
// wrapping is on. The engine's measuring and drawing calls take no font argument, so the object's
// font must be selected before either; both message handlers do this and return 0 if it fails.
// Reading the record loads the font and may build a glyph cache, and destroy undoes both by the
// stored name. Wrapping uses the same measuring helper as the size query.
ClassRecord* class_font = nullptr;

namespace {

// Serves both as the limit for ':cache' and as the value used when its number is absent or out of
// range.
constexpr int FONT_CACHE_MAX = 256;
// Longest run of characters without a blank or line break that wrapping accepts; drawing of the
// record ends at a longer one.
constexpr size_t WORD_MAX = 256;

// font points to the engine's entry, while name is a string owned here. Selecting and freeing go
// by name, so reading the record sets the two together and destroy clears them together.
struct FontData {
    GuiBaseData gui;
    sFontEntry* font;
    int32_t wrap;
    std::string* name;  // none until ":file"
};

FontData* font_data(int32_t id) { return instance_as<FontData>(id); }

bool make_current(const FontData* f) {
    return f->font != nullptr && f->name != nullptr && select_font(f->name->c_str()) != 0;
}

intptr_t fo_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_gui_base, id);
    if (FontData* f = font_data(id)) f->font = nullptr;
    return result;
}

intptr_t fo_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    FontData* f = font_data(id);
    if (f != nullptr && f->name != nullptr) {
        // The name is checked first, so the entry behind the pointer is followed just while the
        // engine still has that font loaded. The cache goes before the font it belongs to.
        if (font_loaded(f->name->c_str()) && f->font != nullptr && f->font->font->cache != nullptr) {
            uncache_font(f->font->font);
        }
        free_font(f->name->c_str());
        delete f->name;
        f->name = nullptr;
        f->font = nullptr;
    }
    return class_chain_send1(class_gui_base, id);
}

intptr_t fo_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_gui_base, id, reader);
    FontData* f = font_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (f == nullptr || body == nullptr) return 0;
    if (reader_find_key(body, ":file")) {
        std::string name;
        gui_read_token(body, &name);
        f->font = load_font(gui_fonts_dir, name.c_str());
        if (f->font == nullptr) {
            stop_titled("GUI error", "Font object '%s' could not find font file '%s'", gui_object_name(id), name.c_str());
        }
        delete f->name;
        // Keeps the name held by the loaded entry, not the token from the record, because later
        // selection and freeing look the font up by it.
        f->name = new std::string(f->font->name);
        if (reader_find_key(body, ":cache")) {
            int32_t n = FONT_CACHE_MAX;
            // ':cache' without a number means 256, and so do -5 and 1000; 0 asks for no cache.
            if (!reader_read_int(body, &n)) n = FONT_CACHE_MAX;
            if (n > FONT_CACHE_MAX || n < 0) n = FONT_CACHE_MAX;
            if (n > 0) {
                const int16_t made = cache_font(f->font->font, 1, n, 1);
                // A cache that already exists is as good as a new one; other nonzero results stop
                // the program.
                if (made != 0 && made != FONT_CACHE_EXISTS) {
                    stop_titled("GUI error", "Font object '%s' could not create cache for font file %s",
                                gui_object_name(id), name.c_str());
                }
            }
        }
    }
    if (reader_find_key(body, ":wrap")) f->wrap = 1;
    return id;
}

// The engine reports sizes in 16 bits; callers add them to int pen positions.
void measure(const char* text, int* width, int* height) {
    int16_t w = 0, h = 0;
    text_extent(text, &w, &h);
    *width = w;
    *height = h;
}

intptr_t fo_get_size(int32_t id, intptr_t text, intptr_t rect, intptr_t, intptr_t) {
    const FontData* f = font_data(id);
    if (f == nullptr || !make_current(f)) return 0;
    int w = 0, h = 0;
    // Null text is measured as an empty string, and a null rect turns the call into a test of
    // whether the font can be selected.
    measure(text != 0 ? reinterpret_cast<const char*>(text) : "", &w, &h);
    if (rect != 0) *reinterpret_cast<GuiRect*>(rect) = {0, 0, w, h};
    return 1;
}

// Word wrap: words move whole to the next line, without their leading
// blank; a word wider than the area is broken between characters.
void draw_wrapped(const GuiTextRecord* record) {
    const int left = record->x;
    const int right = record->x + record->area->width;
    int pen_x = left, pen_y = record->y;
    int w_height = 0, unused = 0;
    // The height of a "W" moves the pen at a carriage return, so empty lines take up space as
    // well.
    measure("W", &unused, &w_height);
    std::string word;
    for (const char* c = record->text; *c != '\0'; ++c) {
        // The carriage return breaks the line and the line feed below is skipped, so a pair of
        // them moves down once. The word before it has already been drawn, since the look-ahead
        // ends a word at either.
        if (*c == '\r') {
            pen_x = left;
            pen_y += w_height;
            word.clear();
            continue;
        }
        if (*c == '\n') {
            word.clear();
            continue;
        }
        if (word.size() >= WORD_MAX) return;
        word += *c;
        const char next = c[1];
        // A word ends when the next character is a blank, a break or the end, so a blank belongs
        // to the word after it: "ab cd" is drawn as "ab" and " cd".
        if (next != ' ' && next != '\0' && next != '\n' && next != '\r') continue;
        int width = 0, height = 0;
        measure(word.c_str(), &width, &height);
        // Strictly less: with the area at x 10 and 100 wide, right is 110, and a 30-pixel word at
        // pen 80 reaches 110 and wraps.
        if (pen_x + width < right) {
            draw_text(word.c_str(), pen_x, pen_y, &record->colour);
            pen_x += width;
        } else {
            if (word[0] == ' ') word.erase(0, 1);
            // Measured again because dropping the leading blank made the word narrower, which can
            // decide whether it fits on a line of its own.
            measure(word.c_str(), &width, &height);
            if (width < record->area->width) {
                pen_x = left;
                pen_y += height;
                draw_text(word.c_str(), pen_x, pen_y, &record->colour);
                pen_x += width;
            } else {
                // Starts at the present pen position, so the first characters fill what is left of
                // the current line before the break.
                for (const char ch : word) {
                    const char one[2] = {ch, '\0'};
                    int cw = 0, ch_height = 0;
                    measure(one, &cw, &ch_height);
                    if (pen_x + cw >= right) {
                        pen_x = left;
                        pen_y += ch_height;
                    }
                    draw_text(one, pen_x, pen_y, &record->colour);
                    pen_x += cw;
                }
            }
        }
        word.clear();
    }
}

intptr_t fo_draw_text(int32_t id, intptr_t record_arg, intptr_t, intptr_t, intptr_t) {
    const FontData* f = font_data(id);
    const auto* record = reinterpret_cast<const GuiTextRecord*>(record_arg);
    if (f == nullptr || record == nullptr || record->text == nullptr || record->area == nullptr) return 0;
    if (!make_current(f)) return 0;
    // The clip window is saved here and put back after drawing, so the caller's clipping survives
    // whatever the text calls do to it.
    const int32_t left = graphics_state.clip_left, right = graphics_state.clip_right;
    const int32_t top = graphics_state.clip_top, bottom = graphics_state.clip_bottom;
    int w = 0, h = 0;
    measure(record->text, &w, &h);
    // The record is measured whole, before wrapping. Without a cache, text larger than the
    // configured surface stops the program, even if it would fit once wrapped.
    if (f->font->font->cache == nullptr && (w > graphics_state.config.width || h > graphics_state.config.height)) {
        stop_titled("GUI error",
                    "UI:font_draw_text(), non-cached font: %s: called with string:\n\"%.63s\"\n,exceeding "
                    "destination surface dimensions",
                    f->name->c_str(), record->text);
    }
    if (f->wrap == 0) {
        draw_text(record->text, record->x, record->y, &record->colour);
    } else {
        draw_wrapped(record);
    }
    set_clip_window_2d(left, right, top, bottom);
    return 1;
}

}  // namespace

// class_gui_base must be created first, since the new class takes it as parent.
void setup_font_class() {
    class_font = create_class(sizeof(ClassRecord), "Font", sizeof(FontData), class_gui_base);
    ClassRecord* c = class_font;
    declare_method(c, "create", 1, fo_create);
    declare_method(c, "destroy", 1, fo_destroy);
    declare_method(c, "fd_read", 2, fo_fd_read);
    declare_method(c, "GUI_draw_text", 2, fo_draw_text);
    declare_method(c, "GUI_get_size", 3, fo_get_size);
}
