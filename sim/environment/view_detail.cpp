/*
 * Reads the table of view distances and fog, and picks from it how much terrain the 3D view shows.
 * read_view_detail_file replaces the built-in table, whose sections are one without fog followed
 * by one per weather type. update_view_detail uses the first section: it takes a record by terrain
 * detail and the viewer's height above ground, and passes its ring sizes and far clip on only when
 * something has changed. weather_fog serves the fog values of the other sections, and
 * get_terrain_levels reports the rings last chosen.
 */
#include "sim/environment/view_detail.h"

#include <cstddef>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/world/world.h"
#include "sim/common/mode_state.h"
#include "sim/common/readers.h"
#include "sim/common/user_config.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/terrain.h"

namespace {

constexpr int64_t METRE = 1024;

// Labels expected in the file, in this order. After the first entry they follow the Weather
// values, which is why weather_fog adds 1 to its index.
constexpr std::array<const char*, VIEW_DETAIL_SECTIONS> SECTION_NAMES = {
    "NonFogCapable", "CLEAR", "FINE", "OVERCAST", "RAIN", "STORM", "INCOMING STORM", "SNOW", "FOG"};
constexpr std::array<const char*, VIEW_DETAIL_LEVELS> LEVEL_NAMES = {"Low_Detail", "Medium_Detail",
                                                                     "High_Detail"};
constexpr std::array<const char*, VIEW_DETAIL_BANDS> BAND_NAMES = {"Ground", "Low_Height", "Medium_Height",
                                                                   "High_Height"};
constexpr std::array<const char*, 4> RING_LABELS = {"A:", "B:", "C:", "D:"};

// The fog each weather type has until the file is read (tests and tools
// that never read it).
constexpr std::array<WeatherFog, VIEW_DETAIL_SECTIONS> FOG_START = {{
    {0, 0, 0},
    {3072000, 6144000, 0},
    {2048000, 5120000, 0},
    {1024000, 3072000, 0},
    {512000, 2048000, 0},
    {256000, 1536000, 0},
    {1024000, 3072000, 0},
    {256000, 1024000, 0},
    {51200, 512000, 0},
}};

// Only the fog has starting values; ring sizes, ceilings and far clips stay 0 until a file is
// read.
std::array<ViewDetailSection, VIEW_DETAIL_SECTIONS> start_table() {
    std::array<ViewDetailSection, VIEW_DETAIL_SECTIONS> t{};
    for (std::size_t s = 0; s < t.size(); ++s) t[s].fog = FOG_START[s];
    return t;
}

// One open file with its name for the messages; closed also when a fatal
// message unwinds past it.
struct DetailReader {
    FileHandle* file;
    const char* name;

    DetailReader(FileHandle* f, const char* n) : file(f), name(n) {}
    // Copying is ruled out because two readers would close the same file twice.
    DetailReader(const DetailReader&) = delete;
    DetailReader& operator=(const DetailReader&) = delete;
    ~DetailReader() { sfclose(file); }

    void label(const char* expected) const { expect_word(file, expected, name); }
    // The unsigned number after a label, times `scale`, at most `limit`.
    int64_t labelled(const char* text, int64_t scale, int64_t limit) const {
        label(text);
        unsigned value = 0;
        if (!sfread_uint(file, &value)) stop("Bad number after <%s> in file <%s>", text, name);
        // Scaled in 64 bits before the check, so a large number is refused instead of wrapping.
        // With the far clip's limit of INT32_MAX, 2097151 metres still fits and 2097152 stops the
        // program.
        const int64_t scaled = int64_t{value} * scale;
        if (scaled > limit) stop("Value out of range after <%s> in file <%s>", text, name);
        return scaled;
    }
};

// The calls consume the file as they run, so their order is the file's order and can't be
// rearranged.
ViewDetailBand read_band(const DetailReader& r) {
    ViewDetailBand b{};
    b.ceiling = static_cast<uint32_t>(r.labelled("Ht_ceiling:", METRE, UINT32_MAX));
    r.label("Terrain_Levels:");
    for (std::size_t k = 0; k < RING_LABELS.size(); ++k)
        b.rings[k] = static_cast<int32_t>(r.labelled(RING_LABELS[k], 1, VIEW_DETAIL_RING_LIMIT));
    b.far_clip = static_cast<int32_t>(r.labelled("Far_Clip:", METRE, INT32_MAX));
    return b;
}

// The object whose height above the ground picks the band: the player's
// helicopter, else the object the viewpoint follows, whichever has
// instance data first.
BaseData* viewer_record() {
    for (const int32_t id : {player_helicopter(), viewer_object()}) {
        BaseData* w = id != 0 ? base_data(id) : nullptr;
        if (w != nullptr) return w;
    }
    stop("cannot access view id <viewer>");
    return nullptr;
}

// A ceiling belongs to the band below it: with ceilings of 100, 500 and 2000 metres, exactly 500
// is band 1 and anything higher is band 2. The last band takes everything above the third ceiling.
// Testing from the top relies on ascending ceilings.
int choose_band(const std::array<ViewDetailBand, VIEW_DETAIL_BANDS>& bands, uint32_t h) {
    if (h > bands[2].ceiling) return 3;
    if (h > bands[1].ceiling) return 2;
    if (h > bands[0].ceiling) return 1;
    return 0;
}

}  // namespace

std::array<ViewDetailSection, VIEW_DETAIL_SECTIONS> view_detail_table = start_table();
ViewDetailState view_detail{};

void read_view_detail_file(const char* file_name, FilePath* directory) {
    FileHandle* file = sfopen(directory, file_name, "r");
    // This check comes before the reader is made, so its destructor never gets a null file.
    if (file == nullptr) stop("cannot open file <%s>", file_name);
    const DetailReader r{file, file_name};
    // Read into a copy: a table is never left half filled.
    std::array<ViewDetailSection, VIEW_DETAIL_SECTIONS> table{};
    for (std::size_t s = 0; s < table.size(); ++s) {
        ViewDetailSection& section = table[s];
        r.label(SECTION_NAMES[s]);
        // The first section has no fog lines in the file, so its fog stays zero; weather_fog never
        // returns that entry.
        if (s > 0) {
            section.fog.far_distance =
                static_cast<int32_t>(r.labelled("MaxFogDistance:", METRE, VIEW_DETAIL_FOG_LIMIT));
            section.fog.near_distance =
                static_cast<int32_t>(r.labelled("MinFogDistance:", METRE, VIEW_DETAIL_FOG_LIMIT));
            section.fog.density = static_cast<int32_t>(r.labelled("Fog Density (0 max, 255 min):", 1, 255));
        }
        for (std::size_t d = 0; d < LEVEL_NAMES.size(); ++d) {
            r.label(LEVEL_NAMES[d]);
            for (std::size_t b = 0; b < BAND_NAMES.size(); ++b) {
                r.label(BAND_NAMES[b]);
                section.levels[d][b] = read_band(r);
            }
        }
    }
    // Reached only when the whole file was well formed; until then the previous table stays in
    // use.
    view_detail_table = table;
}

// Compares detail, fog setting, IR view and height band with the values of the last call. The
// changes are collected first, so several at once cause a single update of the terrain.
void update_view_detail(int32_t reset) {
    ViewDetailState& v = view_detail;
    if (reset) {
        v.detail = 1;
        // No real band is -1, so the band test below sees a change and the levels are set again.
        v.band = -1;
        v.ir = 0;
    }
    const BaseData* viewer = viewer_record();
    const ViewDetailSection& section = view_detail_table[0];
    bool changed = false;
    // A detail setting out of range counts as the highest level, 2.
    const int32_t detail = terrain_detail >= 0 && terrain_detail < VIEW_DETAIL_LEVELS ? terrain_detail : 2;
    if (detail != v.detail) {
        v.detail = detail;
        changed = true;
    }
    if (user_settings[CFG_FOG] != v.fog) {
        v.fog = user_settings[CFG_FOG];
        changed = true;
    }
    if (ir_view != v.ir) {
        v.ir = ir_view;
        changed = true;
    }
    const int32_t ground = get_terrain_height(viewer->x, viewer->z);
    // Without a ground height the current rings and clip stay. Band -1 makes the next call with a
    // valid height apply its record, so a fog or IR change noticed in this call isn't lost.
    if (ground == NO_HEIGHT) {
        v.detail = 1;
        v.band = -1;
        return;
    }
    // Below the surface the difference wraps to a large number: band 3.
    const auto h = static_cast<uint32_t>(static_cast<int64_t>(viewer->y) - ground);
    const auto& bands = section.levels[static_cast<std::size_t>(v.detail)];
    const int band = choose_band(bands, h);
    if (band != v.band) {
        v.band = band;
        changed = true;
    }
    if (!changed) return;
    const ViewDetailBand& record = bands[static_cast<std::size_t>(band)];
    // Kept so that get_terrain_levels can report the sizes requested here.
    for (int k = 0; k < 4; ++k) v.rings[k] = record.rings[k];
    set_terrain_levels(record.rings[0], record.rings[1], record.rings[2], record.rings[3], 1);
    set_far_clip(record.far_clip);
}

WeatherFog weather_fog(int weather) {
    // An unknown weather gets the fog of CLEAR. The + 1 skips the section without fog, so weather
    // 7 reads section 8.
    if (weather < 0 || weather >= VIEW_DETAIL_SECTIONS - 1) weather = 0;
    return view_detail_table[static_cast<std::size_t>(weather) + 1].fog;
}

void get_terrain_levels(int32_t* a, int32_t* b, int32_t* c, int32_t* d) {
    int32_t* const out[4] = {a, b, c, d};
    for (int k = 0; k < 4; ++k)
        if (out[k] != nullptr) *out[k] = view_detail.rings[k];
}

// sizes must have room for four values; the result is always 1.
int get_terrain_levels(int* sizes) {
    get_terrain_levels(&sizes[0], &sizes[1], &sizes[2], &sizes[3]);
    return 1;
}
