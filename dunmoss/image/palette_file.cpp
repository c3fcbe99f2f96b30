// Palette files.
//
// A ".FCD" file is text read with the token reader: a count and that many
// entries "index<c>red<c>green<c>blue" (index decimal, colours hexadecimal,
// <c> any one character), then optionally a second count and entries
// "index<c>flags". The ".FPI" file beside it holds 32768 raw bytes: the
// palette index for every 15-bit colour, at (r >> 3) * 1024 + (g >> 3) * 32 +
// (b >> 3).
#include "dunmoss/image/palette_file.h"

#include <algorithm>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"

namespace {

bool skip_separator(FileHandle* file) { return sfgetc(file) >= 0; }

struct ColourEntry {
    int index, red, green, blue;
};

bool read_colour_entry(FileHandle* file, ColourEntry* e) {
    return sfread_int(file, &e->index) && skip_separator(file) && sfread_hex(file, &e->red) &&
           skip_separator(file) && sfread_hex(file, &e->green) && skip_separator(file) &&
           sfread_hex(file, &e->blue);
}

bool read_flag_entry(FileHandle* file, int* index, int* flags) {
    return sfread_int(file, index) && skip_separator(file) && sfread_hex(file, flags);
}

// Reads as many entries as the file says or holds; a file that ends early
// keeps what came before.
void read_colours(FileHandle* file, const char* name, int first, int last) {
    int count = 0;
    if (!sfread_int(file, &count)) return;
    for (int i = 0; i < count; ++i) {
        ColourEntry e{};
        if (!read_colour_entry(file, &e)) {
            debug_trace("WARNING", "Palette file %s ends in colour entry %d of %d\n", name, i, count);
            return;
        }
        if (e.index < first || e.index > last) continue;
        sColour& entry = system_palette.entries[e.index];
        entry.red = static_cast<uint8_t>(e.red);
        entry.green = static_cast<uint8_t>(e.green);
        entry.blue = static_cast<uint8_t>(e.blue);
        entry.alpha = e.index == 0 ? 0 : PALETTE_FLAG_LISTED;
    }
    if (!sfread_int(file, &count)) return;
    for (int i = 0; i < count; ++i) {
        int index = 0, flags = 0;
        if (!read_flag_entry(file, &index, &flags)) {
            debug_trace("WARNING", "Palette file %s ends in flag entry %d of %d\n", name, i, count);
            return;
        }
        if (index >= first && index <= last) system_palette.entries[index].alpha = static_cast<uint8_t>(flags);
    }
}

void free_inverse_table() {
    if (system_palette.inverse_table == nullptr) return;
    block_free(system_palette.inverse_table, PALETTE_INVERSE_SIZE);
    system_palette.inverse_table = nullptr;
}

// The inverse table of the same base name in the same directory object, or
// none: the name loses its directory part as well as its extension, so
// "pal\\COLS.FCD" reads COLS.FPI in `directory` itself.
void read_inverse_table(const FilePath* directory, const char* file_name) {
    char base[FILEIO_MAX_FNAME];
    fileio_split_path(file_name, nullptr, nullptr, base, nullptr);
    const std::string table_name = std::string(base) + ".FPI";
    FileHandle* file = sfopen(directory, table_name.c_str(), "rb");
    if (file == nullptr) {
        free_inverse_table();
        return;
    }
    // Without memory for it the table is simply missing: colours are searched.
    if (system_palette.inverse_table == nullptr)
        system_palette.inverse_table = static_cast<uint8_t*>(block_alloc(PALETTE_INVERSE_SIZE));
    if (system_palette.inverse_table != nullptr &&
        !sfread_block(file, system_palette.inverse_table, 1, PALETTE_INVERSE_SIZE))
        free_inverse_table();
    sfclose(file);
}

}  // namespace

int load_palette_file(const FilePath* directory, const char* file_name, int first, int last) {
    if (file_name == nullptr) return 0;
    FileHandle* file = sfopen(directory, file_name, "r");
    if (file == nullptr) return 0;
    first = std::max(first, 0);
    last = std::min(last, PALETTE_SIZE - 1);
    for (int i = first; i <= last; ++i) system_palette.entries[i] = {0, 0, 0, 0};
    read_colours(file, file_name, first, last);
    sfclose(file);

    read_inverse_table(directory, file_name);
    if (first <= last) {
        graphics_ops.update_palette_store(&system_palette, first, last - first + 1);
        sSurface* owner = system_palette.owner;
        if (owner != nullptr && (owner->flags & SURFACE_TEXTURE))
            graphics_ops.update_texture_palette(owner, first, last - first + 1);
    }
    return 1;
}
