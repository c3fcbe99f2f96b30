// Shape files (.FSD text, .FSB binary), the shape cache and shape copies.
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/shape_texture.h"
#include "dunmoss/scene/shape_words.h"

namespace {

// Reads shape files into chains of levels and shares them through a cache. get_shape and
// find_shape search the cache and its aliases, then read_either tries the binary and text names in
// turn. read_shape_file passes the header, levels, points and polygons through one ShapeReader,
// while ReadBlocks owns the allocations until the chain is in the cache. The directory comes from
// setup_shape or set_shape_dir, and current_name carries the file's name to the fault messages and
// the texture lookup. Copies own less than cached shapes do, so each kind of chain needs its own
// freeing routine.
constexpr char SHAPE_MAGIC[] = "KVRShape";
constexpr int SHAPE_DIR_SIZE = 261;  // 260 characters and the terminator

FilePath* shape_path = nullptr;
FilePath* texture_path = nullptr;
List* shape_cache = nullptr;  // ShapeLOD*, the most recently read first
// Names asked for that differ from the name their shape is cached under (a
// name without extension, say), so that each is read from disk once.
std::vector<std::pair<std::string, ShapeLOD*>> cache_aliases;
// Starts all zero, and copies into it write at most SHAPE_NAME_SIZE - 1 characters, so the last
// byte remains a terminator even after a name that fills the buffer.
char current_name[SHAPE_NAME_SIZE] = "";

[[noreturn]] void shape_fault(const char* what) {
    stop("Shape %s - %s\n", current_name, what);
}

// Every block of a shape being read, so that a read that stops part way
// (a test's or fuzzer's `stop` that throws) gives back what it took.
class ReadBlocks {
public:
    ReadBlocks() = default;
    ReadBlocks(const ReadBlocks&) = delete;
    ReadBlocks& operator=(const ReadBlocks&) = delete;
    // Gives blocks back in the reverse of the order they were taken. After keep both vectors are
    // empty and nothing is freed here.
    ~ReadBlocks() {
        for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) block_free(it->first, it->second);
        for (List* list : lists_) list_free(list);
    }
    // None for a size of 0.
    void* take(size_t size, const char* failure) {
        // A level without points or polygons therefore has null arrays, and free_read_level skips
        // them by testing the same counts.
        if (size == 0) return nullptr;
        void* block = block_alloc_zeroed(size);
        if (block == nullptr) shape_fault(failure);
        blocks_.emplace_back(block, size);
        return block;
    }
    List* take_list() {
        List* list = list_new();
        if (list == nullptr) shape_fault("Failed to allocate memory for texture list");
        lists_.push_back(list);
        return list;
    }
    // The shape is complete: it keeps its blocks.
    void keep() {
        blocks_.clear();
        lists_.clear();
    }

private:
    std::vector<std::pair<void*, size_t>> blocks_;
    std::vector<List*> lists_;
};

// Field readers of one open file, binary or text.
struct ShapeReader {
    FileHandle* file;
    bool binary;
    const char* name;
    ReadBlocks& blocks;

    uint16_t read_u16() {
        if (binary) {
            uint16_t v = 0;
            if (!sfread_u16(file, &v)) {
                stop("%s, %d: Could not read binary short in file \"%s\"!", "Dunmoss\\world\\Shape", 648, name);
            }
            return v;
        }
        // Text numbers arrive signed and 32 bits wide, so they are checked before narrowing: 65536
        // would otherwise turn into 0 and pass for a valid count.
        const int32_t v = read_text();
        if (v < 0 || v > 0xFFFF) shape_fault("Number out of range");
        return static_cast<uint16_t>(v);
    }
    int32_t read_i32() {
        if (binary) {
            uint32_t v = 0;
            if (!sfread_u32(file, &v)) {
                stop("%s, %d: Could not read binary long in file \"%s\"!", "Dunmoss\\world\\Shape", 660, name);
            }
            // The 32 bits are reinterpreted as signed, so 0xFFFFFFFF is read as -1.
            return static_cast<int32_t>(v);
        }
        return read_text();
    }
    uint16_t read_colour_word() {
        if (binary) return read_u16();
        uint32_t v = 0;
        if (!read_shape_hex(file, &v)) shape_fault("Could not read colour word");
        if (v > 0xFFFF) shape_fault("Colour word out of range");
        return static_cast<uint16_t>(v);
    }
    int32_t read_text() {
        int32_t v = 0;
        if (!read_shape_int(file, &v)) shape_fault("Could not read number");
        return v;
    }
};

bool same_name(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

bool is_binary_name(const char* name) {
    char ext[4];
    fileio_get_ext(name, ext);
    return std::strcmp(ext, "FSB") == 0;
}

// Halves toward zero, as the file's coordinates are brought to world units.
int32_t shift_toward_zero(int32_t c, int32_t s) {
    if (s <= 0) return c;
    // Widened first because the negation of INT32_MIN does not fit in 32 bits. Working on the
    // magnitude turns -5 shifted by 1 into -2, where a plain arithmetic shift would give -3.
    const int64_t m = c < 0 ? -int64_t{c} : int64_t{c};
    const auto shifted = static_cast<int32_t>(s >= 63 ? 0 : m >> s);
    return c < 0 ? -shifted : shifted;
}

// Points, bounds and radius shifted right by a further `s` bits.
void shift_geometry(ViewShape* g, int32_t s) {
    if (s <= 0) return;
    for (int32_t i = 0; i < g->point_count; ++i) {
        Vector& p = g->points[i];
        p = {shift_toward_zero(p.x, s), shift_toward_zero(p.y, s), shift_toward_zero(p.z, s)};
    }
    // Shifting a 32-bit value by 32 or more is undefined, hence the cap. The bounds round down
    // while points round toward zero, so a minimum of -3 becomes -2 and still encloses the point
    // at -1.
    const int32_t a = s > 31 ? 31 : s;
    for (Vector* b : {&g->bounds_min, &g->bounds_max}) *b = {b->x >> a, b->y >> a, b->z >> a};
    g->radius >>= a;
}

// Both bounds start at 0 in the zeroed record, so the box always takes in the origin and low never
// exceeds high. That is why one value can move only one of them.
void track_bound(int32_t c, int32_t& low, int32_t& high) {
    if (c > high) {
        high = c;
    } else if (c < low) {
        low = c;
    }
}

// The approximate length's scale to a bounding radius: 97 / 84.
int32_t point_radius(const Vector& p) {
    // Takes the longest axis plus a quarter of each of the others, then scales. For (100, 100,
    // 100) that is 150 * 97 / 84 = 173, close to the true 173.2; for (100, 0, 0) it is 115.
    // Coordinates are at most 2^30 in size after the halving in read_points, so the result stays
    // below 2^31, though the product needs 64 bits.
    const int64_t x = p.x < 0 ? -int64_t{p.x} : p.x;
    const int64_t y = p.y < 0 ? -int64_t{p.y} : p.y;
    const int64_t z = p.z < 0 ? -int64_t{p.z} : p.z;
    int64_t length = 0;
    if (x >= y && x >= z) {
        length = x + y / 4 + z / 4;
    } else if (y >= z) {
        length = y + x / 4 + z / 4;
    } else {
        length = z + x / 4 + y / 4;
    }
    return static_cast<int32_t>(length * 97 / 84);
}

void read_points(ShapeReader& in, ViewShape* g) {
    const int32_t count = in.read_u16();
    if (count > SHAPE_MAX_POINTS) shape_fault("Too many points");
    // Stored before any polygon is read, because read_polygon checks its indices against it. With
    // a count of 0 the points stay null and every index is refused.
    g->point_count = count;
    g->points = static_cast<Vector*>(
        in.blocks.take(sizeof(Vector) * static_cast<size_t>(count), "Failed to allocate memory for Points array"));
    for (int32_t i = 0; i < count; ++i) {
        Vector& p = g->points[i];
        p.x = in.read_i32() / 2;
        p.y = in.read_i32() / 2;
        p.z = in.read_i32() / 2;
        track_bound(p.x, g->bounds_min.x, g->bounds_max.x);
        track_bound(p.y, g->bounds_min.y, g->bounds_max.y);
        track_bound(p.z, g->bounds_min.z, g->bounds_max.z);
        const int32_t r = point_radius(p);
        if (r > g->radius) g->radius = r;
    }
}

// Range fit, then distance fit: the shift that brings the radius within
// SHAPE_RADIUS_LIMIT, raised to the one that brings the range within
// SHAPE_RANGE_LIMIT.
void fit_geometry(ViewShape* g, int32_t range) {
    const int32_t s = shift_to_fit(g->radius, SHAPE_RADIUS_LIMIT);
    shift_geometry(g, s);
    g->shift = s;
    const int32_t t = shift_to_fit(range, SHAPE_RANGE_LIMIT);
    // Only the difference is applied, since the geometry has already been shifted once. A radius
    // of 500000 gives 2 and a range of 3072000 gives 4, so the points move by 2 more and g->shift
    // ends at 4, the total. The level's own range is not shifted.
    if (t > g->shift) {
        shift_geometry(g, t - g->shift);
        g->shift = t;
    }
}

// The polygon's normal: of its plane for three or more points, its
// direction for two. A single point, or points that span no plane or
// direction, give a zero normal: the view draws such a polygon as a point
// or a line, and never as a face.
void set_normal(const ViewShape* g, ShapePolygon* p) {
    const Vector* v = g->points;
    const int32_t* k = p->point_indices;
    p->normal = {0, 0, 0};
    if (p->point_count >= 3) {
        // Only the first three points define the plane, with the second point passed first; a
        // fourth point has no influence. The order of the indices decides which way the normal
        // faces.
        plane_normal(v[k[1]], v[k[0]], v[k[2]], p->normal);
    } else if (p->point_count == 2) {
        p->normal = {v[k[1]].x - v[k[0]].x, v[k[1]].y - v[k[0]].y, v[k[1]].z - v[k[0]].z};
        vector_normalise(p->normal);
    }
}

void set_texture(ShapeReader& in, ViewShape* g, ShapePolygon* p, uint16_t colour_word) {
    // The caller has checked that the word is at least 256, so the id lies between 1 and 255. Word
    // 0x0312 means texture 3 with palette entry 0x12.
    const int32_t id = colour_word >> 8;
    // The first lookup under a new name loads the whole texture index, and with it the images.
    // They are recorded on the list of the level being read at that moment; later levels of the
    // same file find the index already loaded.
    const TextureDef* def = shape_texture_definition(current_name, id);
    if (def == nullptr) stop("Bad texture id (%d) in %s", id, current_name);
    // Overwritten by each textured polygon, so the level ends up with the surface of its last one.
    g->texture_surface = def->surface;
    auto* record = static_cast<ShapeTextureRecord*>(in.blocks.take(sizeof(ShapeTextureRecord), "No memory for texture"));
    record->surface = def->surface;
    record->uv = def->uv;
    p->texture = record;
}

void read_polygon(ShapeReader& in, ViewShape* g, ShapePolygon* p) {
    const uint16_t colour_word = in.read_colour_word();
    const int32_t count = in.read_u16();
    if (count == 0) shape_fault("Polygon with no points");
    if (count > SHAPE_POLYGON_MAX_POINTS) shape_fault("Poly with > 4 points");
    p->point_count = count;
    p->point_indices = static_cast<int32_t*>(
        in.blocks.take(sizeof(int32_t) * static_cast<size_t>(count), "Failed to allocate memory for Polygon points"));
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = in.read_u16();
        // Checked once here, so set_normal can index the points without a test of its own.
        if (index >= g->point_count) shape_fault("Point index outside the level's points");
        p->point_indices[i] = index;
    }
    set_normal(g, p);
    // Points into the system palette instead of holding a colour. The texture pointer stays null
    // for words below 256, because the record came from zeroed memory.
    p->colour = &system_palette.entries[colour_word & 0xFF];
    if (colour_word >= 256) set_texture(in, g, p, colour_word);
}

void read_polygons(ShapeReader& in, ViewShape* g) {
    const int32_t count = in.read_u16();
    g->polygon_count = count;
    // All records share one block, and the table points to them in order. polygons[0] is thus the
    // start of the block, which the freeing code relies on.
    auto* block = static_cast<ShapePolygon*>(
        in.blocks.take(sizeof(ShapePolygon) * static_cast<size_t>(count), "Failed to allocate memory for Polygon array"));
    g->polygons = static_cast<ShapePolygon**>(
        in.blocks.take(sizeof(ShapePolygon*) * static_cast<size_t>(count), "Failed to allocate memory for Polygon pointers"));
    for (int32_t i = 0; i < count; ++i) {
        read_polygon(in, g, &block[i]);
        g->polygons[i] = &block[i];
    }
}

ShapeLOD* read_level(ShapeReader& in) {
    auto* lod = static_cast<ShapeLOD*>(in.blocks.take(sizeof(ShapeLOD), "Failed to allocate memory for shape"));
    const int32_t metres = in.read_i32();
    // Keeps the multiplication by 1024 within 32 bits: 2097151 metres gives 2147482624, while
    // 2097152 would overflow.
    if (metres > INT32_MAX / 1024 || metres < INT32_MIN / 1024) shape_fault("Range out of bounds");
    lod->range = metres * 1024;
    lod->textures = in.blocks.take_list();
    // Set before the polygons are read, so that textures loaded for them are entered on this
    // level's list.
    set_current_texture_list(lod->textures);
    auto* g = static_cast<ViewShape*>(in.blocks.take(sizeof(ViewShape), "Failed to allocate memory for shape"));
    lod->geometry = g;
    read_points(in, g);
    // Has to come between points and polygons: the normals are worked out from the fitted points,
    // whose differences are then small enough for 32 bits.
    fit_geometry(g, lod->range);
    read_polygons(in, g);
    return lod;
}

// Version (and magic word of the text form); the level count.
int32_t read_header(ShapeReader& in) {
    int32_t version = 0;
    if (in.binary) {
        version = in.read_u16();
    } else {
        // The text form starts with the version number and only then the magic word; both must
        // match before the level count is read.
        char word[SHAPE_WORD_SIZE];
        const bool numeric = read_shape_word(in.file, word, sizeof word) == WordResult::ok &&
                             parse_shape_int(word, &version);
        if (!numeric) shape_fault("Not shape file");
        if (read_shape_word(in.file, word, sizeof word) != WordResult::ok || std::strcmp(word, SHAPE_MAGIC) != 0) {
            shape_fault("Not shape file");
        }
    }
    if (version != 1 && version != 2) shape_fault("not version 1 or 2");
    return in.read_u16();
}

// The cached name: the name opened, its ".FSB" (either case) written ".FSD".
void set_cached_name(ShapeLOD* first, const char* name) {
    std::strncpy(first->name, name, SHAPE_NAME_SIZE - 1);
    first->name[SHAPE_NAME_SIZE - 1] = '\0';
    char* fsb = std::strstr(first->name, ".FSB");
    char* lower = std::strstr(first->name, ".fsb");
    // Takes whichever spelling occurs first in the name. "TREE.FSB" is cached as "TREE.FSD", so a
    // later request for the text name finds the shape that came from the binary file.
    if (fsb == nullptr || (lower != nullptr && lower < fsb)) fsb = lower;
    if (fsb != nullptr) std::memcpy(fsb, ".FSD", 4);
}

// One file: its shape, put at the front of the cache; none for "nil", a file
// that does not open or one of no levels.
ShapeLOD* read_shape_file(const char* name) {
    if (std::strcmp(name, "nil") == 0) return nullptr;
    std::strncpy(current_name, name, SHAPE_NAME_SIZE - 1);
    FileHandle* file = sfopen(shape_path, name, "rb");
    if (file == nullptr) return nullptr;
    // Declared before blocks, so it is destroyed after them. Clearing the current texture list on
    // every way out keeps later texture loads from being added to a list that this read has
    // finished with or freed.
    struct Closer {
        FileHandle* file;
        ~Closer() {
            sfclose(file);
            set_current_texture_list(nullptr);
        }
    } closer{file};

    ReadBlocks blocks;
    // The extension of the name being opened picks the form, which lets read_either use this
    // function for both attempts.
    ShapeReader in{file, is_binary_name(name), name, blocks};
    const int32_t levels = read_header(in);
    if (levels == 0) return nullptr;
    ShapeLOD* first = nullptr;
    ShapeLOD* last = nullptr;
    for (int32_t i = 0; i < levels; ++i) {
        ShapeLOD* lod = read_level(in);
        (last == nullptr ? first : last->next) = lod;
        last = lod;
    }
    set_cached_name(first, name);
    if (shape_cache == nullptr) shape_cache = list_new();
    // Goes in at the front, so when a shape is read again without the cache, a search by its
    // cached name meets the newer one first.
    if (shape_cache == nullptr || list_prepend(reinterpret_cast<ListItem>(first), shape_cache) == nullptr) {
        shape_fault("Failed to allocate memory for shape");
    }
    // Only now does ownership pass to the cache; a failure at any earlier point still frees the
    // whole chain.
    blocks.keep();
    return first;
}

ShapeLOD* cache_lookup(const char* name) {
    if (shape_cache != nullptr) {
        // The list is circular and its head holds no shape, so reaching the head again ends the
        // walk.
        for (ListNode* n = shape_cache->next; n != shape_cache; n = n->next) {
            auto* shape = reinterpret_cast<ShapeLOD*>(n->item);
            if (same_name(shape->name, name)) return shape;
        }
    }
    for (const auto& [alias, shape] : cache_aliases) {
        if (same_name(alias.c_str(), name)) return shape;
    }
    return nullptr;
}

// The given name's drive, directory and base name with ".FSB".
void binary_name_of(const char* name, char (&out)[FILEIO_MAX_PATH]) {
    char drive[FILEIO_MAX_DRIVE], dir[FILEIO_MAX_DIR], fname[FILEIO_MAX_FNAME];
    fileio_split_path(name, drive, dir, fname, nullptr);
    fileio_make_path(out, drive, dir, fname, ".FSB");
}

ShapeLOD* read_either(const char* name) {
    char binary[FILEIO_MAX_PATH];
    binary_name_of(name, binary);
    if (std::strlen(binary) >= SHAPE_NAME_SIZE) shape_fault("Name too long");
    const bool nil = std::strcmp(name, "nil") == 0;
    // With the bit clear, "TREE.FSD" tries "TREE.FSB" and then "TREE.FSD". A first file that does
    // not open or has no levels leads on to the second, but a malformed one is fatal at once.
    const bool text_first = (fileio_lookup_mode & 2) != 0;
    const char* first = text_first ? name : binary;
    const char* second = text_first ? binary : name;
    ShapeLOD* shape = read_shape_file(first);
    if (shape == nullptr && !nil) shape = read_shape_file(second);
    return shape;
}

FilePath* new_shape_path(const char* dir) {
    if (fileio_is_absolute(dir)) return fileio_new_path(dir, nullptr);
    return fileio_new_path(dir, fileio_current_root);
}

// Sizes of what a copy owns, for freeing it.
void free_level(ShapeLOD* lod, int free_polygons) {
    ViewShape* g = lod->geometry;
    if (g != nullptr) {
        const auto count = static_cast<size_t>(g->polygon_count);
        // Must be nonzero only for a copy that has its own polygon records; otherwise the table
        // here is the source's. Point indices and texture records are left alone in both cases, as
        // copies share them.
        if (free_polygons && g->polygons != nullptr) {
            if (count > 0) block_free(g->polygons[0], sizeof(ShapePolygon) * count);
            block_free(g->polygons, sizeof(ShapePolygon*) * (count == 0 ? 1 : count));
        }
        block_free(g->points, sizeof(Vector) * static_cast<size_t>(g->point_count == 0 ? 1 : g->point_count));
        block_free(g, sizeof(ViewShape));
    }
    if (lod->textures != nullptr) list_free(lod->textures);
    block_free(lod, sizeof(ShapeLOD));
}

// A copy of one level; none (nothing kept) when memory runs out.
ShapeLOD* copy_level(const ShapeLOD* source, int copy_polygons) {
    const ViewShape* from = source->geometry;
    auto* lod = static_cast<ShapeLOD*>(block_alloc_zeroed(sizeof(ShapeLOD)));
    auto* g = static_cast<ViewShape*>(block_alloc_zeroed(sizeof(ViewShape)));
    const auto points = static_cast<size_t>(from->point_count == 0 ? 1 : from->point_count);
    auto* copied_points = static_cast<Vector*>(block_alloc(sizeof(Vector) * points));
    // The three allocations are tested together, so any of them may have succeeded and each is
    // given back separately.
    if (lod == nullptr || g == nullptr || copied_points == nullptr) {
        if (lod) block_free(lod, sizeof(ShapeLOD));
        if (g) block_free(g, sizeof(ViewShape));
        if (copied_points) block_free(copied_points, sizeof(Vector) * points);
        return nullptr;
    }
    *lod = *source;
    // The texture list belongs to the source. Kept here, it would be freed a second time by
    // free_level.
    lod->textures = nullptr;
    lod->next = nullptr;
    lod->geometry = g;
    *g = *from;
    std::memcpy(copied_points, from->points, sizeof(Vector) * static_cast<size_t>(from->point_count));
    g->points = copied_points;
    if (copy_polygons) {
        const auto count = static_cast<size_t>(from->polygon_count);
        auto* block = count > 0 ? static_cast<ShapePolygon*>(block_alloc(sizeof(ShapePolygon) * count)) : nullptr;
        auto* table = static_cast<ShapePolygon**>(block_alloc(sizeof(ShapePolygon*) * (count == 0 ? 1 : count)));
        if ((count > 0 && block == nullptr) || table == nullptr) {
            if (block) block_free(block, sizeof(ShapePolygon) * count);
            if (table) block_free(table, sizeof(ShapePolygon*) * (count == 0 ? 1 : count));
            // At this point the field still holds the source's table, copied with the rest of the
            // geometry, so it is cleared before the partial copy is freed.
            g->polygons = nullptr;
            free_level(lod, 0);
            return nullptr;
        }
        for (size_t i = 0; i < count; ++i) {
            // Copies the record but not what it points to, and table[i] follows the source's
            // order, so polygon numbers mean the same in both.
            block[i] = *from->polygons[i];
            table[i] = &block[i];
        }
        g->polygons = table;
    }
    return lod;
}

// A level as read from a file: every block it took (sizes as ReadBlocks
// took them).
void free_read_level(ShapeLOD* lod) {
    ViewShape* g = lod->geometry;
    const auto polygons = static_cast<size_t>(g->polygon_count);
    // Each polygon has at least one point, so its index array always exists; the texture record
    // exists only for textured polygons. These go first because the records that lead to them are
    // freed below.
    for (size_t i = 0; i < polygons; ++i) {
        ShapePolygon* p = g->polygons[i];
        block_free(p->point_indices, sizeof(int32_t) * static_cast<size_t>(p->point_count));
        if (p->texture != nullptr) block_free(p->texture, sizeof(ShapeTextureRecord));
    }
    if (polygons > 0) {
        block_free(g->polygons[0], sizeof(ShapePolygon) * polygons);
        block_free(g->polygons, sizeof(ShapePolygon*) * polygons);
    }
    if (g->point_count > 0) block_free(g->points, sizeof(Vector) * static_cast<size_t>(g->point_count));
    block_free(g, sizeof(ViewShape));
    list_free(lod->textures);
    block_free(lod, sizeof(ShapeLOD));
}

}  // namespace

int32_t shift_to_fit(int32_t value, int32_t limit) {
    // A value of 500000 with a limit of 200000 goes to 250000 and then 125000, giving 2. A value
    // equal to the limit needs no shift.
    int32_t shifts = 0;
    // A value of 0 or -1 no longer changes when halved: stop there.
    while (value > limit && value != 0 && value != -1) {
        value >>= 1;
        ++shifts;
    }
    return shifts;
}

ShapeLOD* find_shape(const char* name, int, int use_cache) {
    if (name == nullptr) name = "nil";
    if (std::strlen(name) >= SHAPE_NAME_SIZE) {
        std::strncpy(current_name, name, SHAPE_NAME_SIZE - 1);
        shape_fault("Name too long");
    }
    ShapeLOD* shape = use_cache ? cache_lookup(name) : nullptr;
    if (shape == nullptr) {
        shape = read_either(name);
        if (shape == nullptr && std::strcmp(name, "nil") != 0) shape_fault("not in project directory");
        // A request for "tree" may be answered by "tree.FSB", cached as "tree.FSD". The alias lets
        // the next request for "tree" succeed without touching the disk.
        if (shape != nullptr && !same_name(shape->name, name)) cache_aliases.emplace_back(name, shape);
    }
    // Makes the next textured shape load its index afresh, even under the same name. It runs on
    // cache hits too.
    forget_texture_index();
    return shape;
}

ShapeLOD* cached_shape(const char* name) { return name != nullptr ? cache_lookup(name) : nullptr; }

ShapeLOD* get_shape(const char* name, int unused) {
    if (name != nullptr) {
        // Set before the search so that a fault raised before any file is opened names the shape
        // asked for; read_shape_file later replaces it with each name it tries.
        std::strncpy(current_name, name, SHAPE_NAME_SIZE - 1);
        current_name[SHAPE_NAME_SIZE - 1] = '\0';
    }
    return find_shape(name, unused, 1);
}

ShapeLOD* copy_shape(const ShapeLOD* shape, int all_levels, int copy_polygons) {
    if (shape == nullptr) return nullptr;
    ShapeLOD* first = nullptr;
    ShapeLOD* last = nullptr;
    for (const ShapeLOD* from = shape; from != nullptr; from = all_levels ? from->next : nullptr) {
        ShapeLOD* lod = copy_level(from, copy_polygons);
        if (lod == nullptr) {
            // Frees the levels copied so far; the chain is still empty when the first one fails.
            free_shape_lods(first, copy_polygons);
            return nullptr;
        }
        (last == nullptr ? first : last->next) = lod;
        last = lod;
    }
    first->name[0] = 'c';
    return first;
}

// Pass the same polygon choice as was given to copy_shape: nonzero for a copy without its own
// records would free those of the source.
void free_shape_lods(ShapeLOD* shape, int free_polygons) {
    while (shape != nullptr) {
        ShapeLOD* next = shape->next;
        free_level(shape, free_polygons);
        shape = next;
    }
}

void setup_shape(const char* directory) {
    // One byte more than SHAPE_DIR_SIZE, to leave room for the separator after a directory of the
    // full 260 characters.
    char dir[SHAPE_DIR_SIZE + 1] = "";
    std::strncpy(dir, directory != nullptr ? directory : "", SHAPE_DIR_SIZE - 1);
    const size_t length = std::strlen(dir);
    if (length > 0 && dir[length - 1] != '\\' && dir[length - 1] != '/') std::strcat(dir, "\\");

    // The shapes already read stay allocated: objects may still hold them.
    list_free(shape_cache);
    shape_cache = list_new();
    // An alias left behind would bring back a shape from the previous directory.
    cache_aliases.clear();

    // Frees whichever path is installed now, including one handed over through set_shape_dir, so a
    // caller must not go on using it after this.
    fileio_free_path(shape_path);
    shape_path = new_shape_path(dir);
    if (shape_path == nullptr) stop("setup_shape(): failed to define shape_dir '%s'", dir);
    fileio_free_path(texture_path);
    texture_path = new_shape_path(dir);
    if (texture_path == nullptr) stop("setup_shape(): failed to define shape_texture_dir '%s'", dir);
}

FilePath* set_shape_dir(FilePath* path) {
    // Frees nothing: the previous path passes to the caller, who can use it to restore the
    // directory later.
    return std::exchange(shape_path, path);
}

FilePath* set_shape_texture_dir(FilePath* path) {
    return std::exchange(texture_path, path);
}

FilePath* shape_dir() {
    return shape_path;
}

FilePath* shape_texture_dir() {
    return texture_path;
}

void release_shapes() {
    if (shape_cache != nullptr) {
        for (ListNode* n = shape_cache->next; n != shape_cache; n = n->next) {
            for (auto* lod = reinterpret_cast<ShapeLOD*>(n->item); lod != nullptr;) {
                // Read before the level is freed, since the link lies inside it.
                ShapeLOD* next = lod->next;
                free_read_level(lod);
                lod = next;
            }
        }
        list_free(shape_cache);
        shape_cache = nullptr;
    }
    cache_aliases.clear();
    // Comes after the levels, whose texture lists hold the entries that this call frees.
    release_shape_textures();
}

int32_t shape_cache_count() {
    return shape_cache == nullptr ? 0 : list_count(shape_cache);
}
