// Texture index files and the texture cache of shapes.
#include "dunmoss/scene/shape_texture.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/image/image.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/shape_words.h"

namespace {

// The loaded index: its definitions in file order (the last matching record
// wins), the shape it belongs to and the base name its file name is built
// from.
std::vector<TextureDef> definitions;
// The definitions' positions sorted by id, file order among equal ids, so a
// polygon finds its record without walking the index; made again at the
// first lookup after the definitions change.
std::vector<size_t> definitions_by_id;
bool definitions_indexed = false;
std::string loaded_shape;
std::string index_base;

List* global_textures = nullptr;  // TextureEntry*, newest first; never emptied
List* level_textures = nullptr;   // of the level being read
int64_t texture_bytes = 0;

// What the version-specific readers share.
struct IndexReader {
    FileHandle* file;
    const char* index_name;
};

bool same_name(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

TextureEntry* find_entry(const List* list, const char* name) {
    if (list == nullptr) return nullptr;
    for (const ListNode* n = list->next; n != list; n = n->next) {
        auto* entry = reinterpret_cast<TextureEntry*>(n->item);
        if (same_name(entry->name, name)) return entry;
    }
    return nullptr;
}

bool ends_in_sur(const char* name) {
    char ext[4];
    fileio_get_ext(name, ext);
    return std::strcmp(ext, "SUR") == 0;
}

sSurface* read_texture_surface(const char* name, int width, int height) {
    if (ends_in_sur(name)) return create_SUR_surface(shape_texture_dir(), name, SURFACE_TEXTURE);
    if (width > TEXTURE_MAX_SIDE || height > TEXTURE_MAX_SIDE) {
        stop("texture too big: %d, %d in %s", width, height, index_base.c_str());
    }
    // A surface reloads its file by a name of at most 15 characters: a longer
    // one would load some other file.
    if (width < 1 || height < 1 || std::strlen(name) >= SURFACE_FILE_NAME_SIZE) return nullptr;
    return create_file_surface(SURFACE_TEXTURE, width, height, 0, 0, shape_texture_dir(), name, 0, 0);
}

void add_to_level(TextureEntry* entry) {
    if (level_textures != nullptr && list_prepend(reinterpret_cast<ListItem>(entry), level_textures) == nullptr) {
        stop("No memory for texture def");
    }
}

// Pairs after the record's count: integer texels of 16.16 values (`fixed`),
// or 1/65536 units kept as read. More than four pairs are refused.
bool read_pairs(const IndexReader& in, TextureDef& def, bool fixed) {
    if (!read_shape_int(in.file, &def.pair_count)) return false;
    if (def.pair_count < 0 || def.pair_count > SHAPE_POLYGON_MAX_POINTS) {
        stop("Texture %d in %s gives %d coordinate pairs (at most 4)", def.id, in.index_name,
             def.pair_count);
    }
    for (int32_t i = 0; i < def.pair_count; ++i) {
        TexturePair& p = def.uv[static_cast<size_t>(i)];
        if (!read_shape_int(in.file, &p.u) || !read_shape_int(in.file, &p.v)) return false;
        if (fixed) {
            p.u >>= 16;
            p.v >>= 16;
        }
    }
    return true;
}

// An image name of the index into `name`; a longer name is fatal.
bool read_image_name(const IndexReader& in, char (&name)[TEXTURE_NAME_SIZE], int room) {
    const WordResult r = read_shape_word(in.file, name, TEXTURE_NAME_SIZE - room);
    if (r == WordResult::too_long) stop("Texture name too long in %s", in.index_name);
    return r == WordResult::ok;
}

// Version 4: id, name (".SUR" added), pairs ready for use.
bool read_version4(const IndexReader& in) {
    for (;;) {
        TextureDef def{};
        char name[TEXTURE_NAME_SIZE];
        if (!read_shape_int(in.file, &def.id) || !read_image_name(in, name, 4) ||
            !read_pairs(in, def, false)) {
            return true;
        }
        std::strcat(name, ".SUR");
        def.surface = load_shape_texture(name, 0, 0);
        if (def.surface == nullptr) return false;
        definitions.push_back(def);
    }
}

// Version 3: id, pairs in 16.16 texels, name with extension, width, height.
bool read_version3(const IndexReader& in) {
    for (;;) {
        TextureDef def{};
        char name[TEXTURE_NAME_SIZE];
        int32_t width = 0, height = 0;
        if (!read_shape_int(in.file, &def.id) || !read_pairs(in, def, true) ||
            !read_image_name(in, name, 0) || !read_shape_int(in.file, &width) ||
            !read_shape_int(in.file, &height)) {
            return true;
        }
        def.surface = load_shape_texture(name, width, height);
        if (def.surface == nullptr) return false;
        fit_texture_coords(&def, width);
        definitions.push_back(def);
    }
}

// Versions 2 and older: one image, then records of id and 16.16 pairs.
bool read_single_image(const IndexReader& in, const char* image, int32_t width, int32_t height) {
    sSurface* surface = load_shape_texture(image, width, height);
    if (surface == nullptr) return false;
    for (;;) {
        TextureDef def{};
        if (!read_shape_int(in.file, &def.id) || !read_pairs(in, def, true)) return true;
        def.surface = surface;
        fit_texture_coords(&def, width);
        definitions.push_back(def);
    }
}

bool read_version2(const IndexReader& in) {
    char image[TEXTURE_NAME_SIZE];
    int32_t width = 0, height = 0;
    if (!read_image_name(in, image, 4)) return true;
    // Nothing after a dot (or no dot at all): the image is a PCX.
    const char* dot = std::strrchr(image, '.');
    if (dot == nullptr || dot[1] == '\0') std::strcat(image, dot == nullptr ? ".PCX" : "PCX");
    if (!read_shape_int(in.file, &width) || !read_shape_int(in.file, &height)) return true;
    return read_single_image(in, image, width, height);
}

// The oldest form: no image name; the image is the shape's own with the
// extension "PCX".
bool read_unnamed(const IndexReader& in) {
    int32_t width = 0, height = 0;
    if (!read_shape_int(in.file, &width) || !read_shape_int(in.file, &height)) return true;
    char drive[FILEIO_MAX_DRIVE], dir[FILEIO_MAX_DIR], fname[FILEIO_MAX_FNAME];
    fileio_split_path(loaded_shape.c_str(), drive, dir, fname, nullptr);
    char image[FILEIO_MAX_PATH];
    fileio_make_path(image, drive, dir, fname, ".PCX");
    if (std::strlen(image) >= TEXTURE_NAME_SIZE) stop("Texture name too long in %s", in.index_name);
    return read_single_image(in, image, width, height);
}

}  // namespace

void fit_texture_coords(TextureDef* definition, int width) {
    const int32_t k = log2_floor(width);
    const int32_t top = (int32_t{1} << k) - 1;
    for (TexturePair& p : definition->uv) {
        for (int32_t* c : {&p.u, &p.v}) {
            const int32_t clamped = *c < 0 ? 0 : (*c > top ? top : *c);
            // An image wider than 65536 texels has texels finer than the unit.
            *c = k <= 16 ? clamped << (16 - k) : clamped >> (k - 16);
        }
    }
}

sSurface* load_shape_texture(const char* image_name, int width, int height) {
    if (std::strlen(image_name) >= TEXTURE_NAME_SIZE) return nullptr;
    if (TextureEntry* entry = find_entry(level_textures, image_name)) return entry->surface;
    if (TextureEntry* entry = find_entry(global_textures, image_name)) {
        ++entry->references;
        add_to_level(entry);
        return entry->surface;
    }
    sSurface* surface = read_texture_surface(image_name, width, height);
    if (surface == nullptr) return nullptr;
    texture_bytes += int64_t{surface->width} * surface->height;

    auto* entry = static_cast<TextureEntry*>(block_alloc_zeroed(sizeof(TextureEntry)));
    if (entry == nullptr) stop("No memory for texture def");
    std::strcpy(entry->name, image_name);
    entry->surface = surface;
    entry->references = 1;
    entry->kind = ends_in_sur(image_name) ? TEXTURE_KIND_SUR : TEXTURE_KIND_IMAGE;
    if (global_textures == nullptr) global_textures = list_new();
    if (global_textures == nullptr || list_prepend(reinterpret_cast<ListItem>(entry), global_textures) == nullptr) {
        stop("No memory for texture def");
    }
    add_to_level(entry);
    return surface;
}

int load_texture_index(const char* index_name) {
    definitions_indexed = false;
    FileHandle* file = sfopen(shape_dir(), index_name, "rb");
    if (file == nullptr) return 0;
    // Closed on every way out, a fatal message that returns included.
    const std::unique_ptr<FileHandle, int (*)(FileHandle*)> closer(file, sfclose);
    const IndexReader in{file, index_name};
    char header[SHAPE_WORD_SIZE];
    int32_t version = 0;
    bool loaded = true;
    if (read_shape_word(file, header, sizeof header) != WordResult::end && read_shape_int(file, &version)) {
        switch (version) {
            case 4: loaded = read_version4(in); break;
            case 3: loaded = read_version3(in); break;
            case 2: loaded = read_version2(in); break;
            default: loaded = read_unnamed(in); break;
        }
    }
    return loaded ? 1 : 0;
}

namespace {

const TextureDef* find_definition(int32_t id) {
    if (!definitions_indexed) {
        definitions_by_id.resize(definitions.size());
        for (size_t i = 0; i < definitions.size(); ++i) definitions_by_id[i] = i;
        std::stable_sort(definitions_by_id.begin(), definitions_by_id.end(),
                         [](size_t a, size_t b) { return definitions[a].id < definitions[b].id; });
        definitions_indexed = true;
    }
    // Past the last record of the id; the one before it is that record.
    const auto after = std::upper_bound(definitions_by_id.begin(), definitions_by_id.end(), id,
                                        [](int32_t wanted, size_t i) { return wanted < definitions[i].id; });
    if (after == definitions_by_id.begin() || definitions[*(after - 1)].id != id) return nullptr;
    return &definitions[*(after - 1)];
}

}  // namespace

const TextureDef* shape_texture_definition(const char* shape_name, int32_t id) {
    if (!same_name(shape_name, loaded_shape.c_str())) {
        // A shape read from the view's temporary file uses the index of the
        // shape read before it.
        if (std::strcmp(shape_name, "~view.tmp") != 0 || index_base.empty()) {
            loaded_shape = shape_name;
            index_base = shape_name;
        } else {
            loaded_shape = shape_name;
        }
        char drive[FILEIO_MAX_DRIVE], dir[FILEIO_MAX_DIR], fname[FILEIO_MAX_FNAME];
        fileio_split_path(index_base.c_str(), drive, dir, fname, nullptr);
        char index_name[FILEIO_MAX_PATH];
        fileio_make_path(index_name, drive, dir, fname, ".FTI");
        definitions.clear();
        definitions_indexed = false;
        if (!load_texture_index(index_name)) stop("Cannot load .FTI file in %s", index_base.c_str());
    }
    return find_definition(id);
}

void set_current_texture_list(List* list) {
    level_textures = list;
}

void forget_texture_index() {
    loaded_shape.clear();
}

void clear_texture_definitions() {
    definitions.clear();
    definitions_indexed = false;
    loaded_shape.clear();
    index_base.clear();
}

void release_shape_textures() {
    clear_texture_definitions();
    if (global_textures != nullptr) {
        for (ListNode* n = global_textures->next; n != global_textures; n = n->next) {
            block_free(reinterpret_cast<void*>(n->item), sizeof(TextureEntry));
        }
        list_free(global_textures);
        global_textures = nullptr;
    }
    level_textures = nullptr;
    texture_bytes = 0;
}

const List* texture_cache() {
    return global_textures;
}

int64_t shape_texture_memory() {
    return texture_bytes;
}
