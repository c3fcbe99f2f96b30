/*
 * Loads the sky's parameters and colours from two labelled text files into tables, then builds the
 * mission's sky from them. Both files have to be read, and the weather and moon phase chosen,
 * before vk_setup_sky, which picks the sky set that later lookups use. From then on
 * vortak_setup_fog applies the fog and, through setup_sky_layer, rebuilds the cloud layer and
 * horizon when the fog switch or the infrared view has changed. The readers accept one fixed order
 * of entries and stop with a fatal message on a value they cannot read.
 */
#include "sim/environment/sky_data.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/environment/horizon.h"
#include "sim/environment/moon.h"
#include "sim/environment/time_of_day.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/video/movie.h"
#include "sim/common/text_helpers.h"
#include "sim/common/readers.h"
#include "sim/common/user_config.h"

std::array<SkySetParams, SKY_SETS> sky_params{};
SkyColourTables sky_colours{};
SkyModule sky = {0, 3, 100, 1024000, 2048000, 0, 0, 0, -1, -1, 1, 0};
// Both length tables stay zero until read_sky_colours fills them.
std::array<int32_t, SKY_SETS> day_length{};
std::array<int32_t, SKY_SETS> night_length{};

namespace {

// The position of a name is its table index as well as its place in the file; vk_setup_sky relies
// on 0 and 1 in this order.
constexpr std::array<const char*, SKY_SETS> SET_NAMES = {"COLOMBIA", "RUSSIA"};
// Has to keep the order of the mission_weather values, which index the tables filled through these
// names.
constexpr std::array<const char*, WEATHER_TYPES> WEATHER_NAMES = {
    "CLEAR", "FINE", "OVERCAST", "RAIN", "STORM", "INCOMING STORM", "SNOW", "FOG"};
constexpr std::array<const char*, TIME_ROWS> ROW_NAMES = {"DAY", "NIGHT", "DAWN_DUSK"};
// Not the order of ROW_NAMES: index 1 is dawn and dusk here but night there, so an index for one
// table must not be used on the other.
constexpr std::array<const char*, LIGHT_TIMES> LIGHT_NAMES = {"DAY", "DAWN_DUSK", "NIGHT", "IR"};
constexpr std::array<const char*, MOON_PHASES> PHASE_NAMES = {"QUARTER_MOON", "HALF_MOON",
                                                              "THREE_QUARTER_MOON", "FULL_MOON"};

// One open data file with its name for the messages; closed when the
// reader goes, also when a fatal message unwinds past it.
struct SkyReader {
    FileHandle* file;
    const char* name;

    // Takes over the open handle; the caller must not close it.
    SkyReader(FileHandle* f, const char* n) : file(f), name(n) {}
    // A copy would close the same handle a second time.
    SkyReader(const SkyReader&) = delete;
    SkyReader& operator=(const SkyReader&) = delete;
    ~SkyReader() { sfclose(file); }

    void label(const char* expected) const { expect_word(file, expected, name); }
    // The argument only names the spot in the error message; the label itself must already have
    // been read.
    int32_t number(const char* after) const {
        int value = 0;
        if (!sfread_int(file, &value)) stop("Bad number after <%s> in file <%s>", after, name);
        return value;
    }
    // The number after a label, scaled; a value the scale takes out of
    // 32 bits is refused.
    int32_t labelled(const char* text, int32_t scale) const {
        label(text);
        // Multiplied in 64 bits so that an overflow can be seen before narrowing: at a scale of
        // 1024, 2097151 still fits and 2097152 is refused.
        const int64_t value = int64_t{number(text)} * scale;
        if (value < INT32_MIN || value > INT32_MAX) stop("Value out of range after <%s> in file <%s>", text, name);
        return static_cast<int32_t>(value);
    }
    // The buffer must hold SKY_NAME_SIZE bytes, the limit handed to the read.
    void texture(const char* after, char* out) const {
        if (!sfread_string(file, out, SKY_NAME_SIZE))
            stop("Bad texture name after <%s> in file <%s>", after, name);
    }
    uint32_t colour(const char* after) const {
        uint32_t value = 0;
        if (!read_colour(file, &value)) stop("Bad colour after <%s> in file <%s>", after, name);
        return value;
    }
};

// Stops when the file cannot be opened, so a SkyReader made from the result has a handle to close.
FileHandle* open_sky_file(const char* file_name, const FilePath* directory) {
    FileHandle* file = sfopen(directory, file_name, "r");
    if (file == nullptr) stop("cannot open file <%s>", file_name);
    return file;
}

// Fills one table in nested file order: set, then time row, then weather, with each name expected
// in front of its part. Reordering a name array therefore changes the file format too.
void read_set_table(const SkyReader& r, const char* title, SetColourTable& table) {
    r.label(title);
    for (int set = 0; set < SKY_SETS; ++set) {
        r.label(SET_NAMES[set]);
        for (int row = 0; row < TIME_ROWS; ++row) {
            r.label(ROW_NAMES[row]);
            for (int w = 0; w < WEATHER_TYPES; ++w) {
                r.label(WEATHER_NAMES[w]);
                table[set][row][w] = r.colour(WEATHER_NAMES[w]);
            }
        }
    }
}

// Matches the whole word in capitals only; "None" would count as a texture name.
bool is_none(const char* name) { return std::strcmp(name, "NONE") == 0; }

}  // namespace

// The sequence of calls is the file format: for each set the sun, then the moon phases, then the
// weather types. A new field needs its label at the same place in the data file. Lengths and
// angles are scaled on reading, so the tables hold world units and 16-bit angles.
void read_sky_params(const char* file_name, const FilePath* directory) {
    const SkyReader r{open_sky_file(file_name, directory), file_name};
    for (int set = 0; set < SKY_SETS; ++set) {
        SkySetParams& p = sky_params[set];
        r.label(SET_NAMES[set]);
        r.label("Sun");
        r.texture("Sun", p.sun_texture);
        p.sun_heading = r.labelled("Sun angle (in degrees)", DEGREES_TO_ANGLE);
        p.sun_size = r.labelled("Sun_size (in m)", METRES_TO_UNITS);
        p.sun_distance = r.labelled("Sun_height (in m)", METRES_TO_UNITS);
        for (int phase = 0; phase < MOON_PHASES; ++phase) {
            MoonParams& m = p.moons[phase];
            r.label(PHASE_NAMES[phase]);
            r.texture(PHASE_NAMES[phase], m.texture);
            m.size = r.labelled("Size:", METRES_TO_UNITS);
            m.distance = r.labelled("Height:", METRES_TO_UNITS);
            m.angle = r.labelled("Angle:", DEGREES_TO_ANGLE);
            m.azimuth = r.labelled("Azimuth:", DEGREES_TO_ANGLE);
            m.intensity = r.labelled("Moonlight Intensity(0-100):", 1);
            m.max_alpha = r.labelled("Max Alpha(0-255):", 1);
        }
        for (int w = 0; w < WEATHER_TYPES; ++w) {
            WeatherSky& s = p.weather[w];
            r.label(WEATHER_NAMES[w]);
            r.label("Sky texture");
            r.texture("Sky texture", s.sky_texture);
            r.label("Skytop texture");
            r.texture("Skytop texture", s.skytop_texture);
            s.tile_size = r.labelled("Tile size (in m)", METRES_TO_UNITS);
            s.tile_count = r.labelled("Num tiles along sky", 1);
            s.tile_factor = r.labelled("Tile factor", 1);
            s.cloud_top = r.labelled("Cloud top (in m)", METRES_TO_UNITS);
            s.cloud_bottom = r.labelled("Cloud bottom (in m)", METRES_TO_UNITS);
            s.horizon_offset = r.labelled("Horizon Offset (in m)", METRES_TO_UNITS);
        }
    }
}

void read_sky_colours(const char* file_name, const FilePath* directory) {
    const SkyReader r{open_sky_file(file_name, directory), file_name};
    SkyColourTables& c = sky_colours;
    r.label("Sunlight Colour");
    for (int t = 0; t < LIGHT_TIMES; ++t) {
        r.label(LIGHT_NAMES[t]);
        c.sunlight[t] = r.colour(LIGHT_NAMES[t]);
    }
    r.label("Moonlight Colour");
    // Moonlight has no IR entry, so this stops one short of the sunlight names.
    for (int t = 0; t < 3; ++t) {
        r.label(LIGHT_NAMES[t]);
        c.moonlight[t] = r.colour(LIGHT_NAMES[t]);
    }
    r.label("Background IR Colour");
    c.background_ir = r.colour("Background IR Colour");
    read_set_table(r, "Sky Colour", c.sky);
    read_set_table(r, "Sky Fog Colour", c.sky_fog);
    read_set_table(r, "Horizon Colour", c.horizon);
    read_set_table(r, "Ground Colour", c.ground);
    // Fog colours depend on time row and weather but not on the set, so read_set_table does not
    // fit here.
    r.label("Fog Colour");
    for (int row = 0; row < TIME_ROWS; ++row) {
        r.label(ROW_NAMES[row]);
        for (int w = 0; w < WEATHER_TYPES; ++w) {
            r.label(WEATHER_NAMES[w]);
            c.fog[row][w] = r.colour(WEATHER_NAMES[w]);
        }
    }
    // These come from the sunrise and sunset constants, not from the file; day and night of a set
    // add up to DAY_LENGTH_CS.
    for (int set = 0; set < SKY_SETS; ++set) {
        day_length[set] = SUNSET[set] - SUNRISE[set];
        night_length[set] = DAY_LENGTH_CS - day_length[set];
    }
}

// The weather is clamped into the table but the set is not, so sky.sky_set must already be a valid
// index. The reference points into sky_params and shows later changes to it.
const WeatherSky& current_weather_sky() {
    const int w = std::clamp(mission_weather, 0, WEATHER_TYPES - 1);
    return sky_params[static_cast<size_t>(sky.sky_set)].weather[static_cast<size_t>(w)];
}

int32_t renderer_fog_capability() {
    return graphics_state.capability_flags & (RENDERER_TABLE_FOG | RENDERER_VERTEX_FOG);
}

void select_random_moon() {
    // Splits the random range into four nearly equal parts: 16383 gives 0 and 16384 gives 1. The
    // value 65535 alone would give 4, hence the limit of 3.
    sky.moon_phase = std::min(4 * next_random_value() / 65535, 3);
}

void select_this_moon(int phase) {
    if (phase < 0 || phase >= MOON_PHASES) stop("select_this_moon: Incorrect moon value <%d>", phase);
    sky.moon_phase = phase;
}

int get_moon() { return sky.moon_phase; }

void vk_setup_sky(int area, int32_t start_time) {
    // The set is chosen first because setup_sky_layer and the sun and moon lookups below index by
    // it.
    if (area == 1 || area == 4) {
        sky.sky_set = 0;
    } else if (area == 3) {
        sky.sky_set = 1;
    } else {
        stop("Sent incorrect area type <%d> to vk_setup_sky", area);
    }
    vertex_lighting.vertex_routine = light_vertex;
    vertex_lighting.line_routine = light_line_vertices;
    // Forced, because a new mission can bring another set or weather while the fog and infrared
    // states are unchanged.
    setup_sky_layer(1);
    const SkySetParams& p = sky_params[static_cast<size_t>(sky.sky_set)];
    setup_sun(p.sun_size, p.sun_distance, p.sun_texture);
    const MoonParams& m = p.moons[static_cast<size_t>(sky.moon_phase)];
    setup_moon(m.size, m.distance, m.texture);
    sky.above_clouds = 0;
    show_sun_and_moon(mission_weather == WEATHER_CLEAR || mission_weather == WEATHER_FINE);
    set_ground_enabled(1);
    horizon.ground_band_distance = 16000;
    update_sky_time_of_day(start_time, 1);
}

void setup_sky_layer(int force) {
    // Only the fog switch and the infrared view are compared; after a change of weather or set the
    // caller has to pass force.
    if (!force && active_fog == sky.last_active_fog && ir_view == sky.last_ir_view) return;
    free_sky(1);
    // Cleared first, so each case that builds no clouds leaves it at 0 for
    // check_if_viewer_above_clouds.
    sky.cloud_layer_on = 0;
    const WeatherSky& s = current_weather_sky();
    // Clouds need active fog, the normal view and a texture other than NONE.
    if (!ir_view && active_fog && !is_none(s.sky_texture)) {
        if (!is_none(s.skytop_texture)) load_skytop_texture(s.skytop_texture);
        setup_sky(s.cloud_bottom, s.cloud_top, s.tile_size, s.tile_count, s.tile_factor, s.sky_texture,
                  100, 0);
        sky.cloud_layer_on = 1;
    }
    sky.last_active_fog = active_fog;
    sky.last_ir_view = ir_view;
    // Runs with or without clouds, since the horizon's flags depend on which of the two was built.
    setup_horizon(sky.cloud_layer_on ? HORIZON_FLAGS_CLOUD : HORIZON_FLAGS_CLEAR, s.horizon_offset);
}

void check_if_viewer_above_clouds() {
    if (!sky.cloud_layer_on) {
        sky.above_clouds = 0;
        return;
    }
    const int32_t id = viewer_object();
    // The object's data is read as 32-bit integers with the height at index 1, in the same units
    // as cloud_top.
    const auto* position = static_cast<const int32_t*>(object_data(id));
    if (position == nullptr) stop("Cannot access viewer id <%d> in check_if_viewer_above_clouds", id);
    // A viewer exactly at the cloud top still counts as not above.
    sky.above_clouds = position[1] > current_weather_sky().cloud_top ? 1 : 0;
}

void vortak_setup_fog() {
    const int32_t caps = renderer_fog_capability();
    if (active_fog) {
        setup_sky_layer(0);
        // Active fog on a renderer with neither fog capability is fatal.
        if (caps == 0) stop("Problem in vortak_setup_fog");
        // Table fog wins when the renderer offers both kinds.
        const int kind = (caps & RENDERER_TABLE_FOG) ? 1 : 2;
        if (!ir_view) {
            set_sky_fog(tod.sky_fog_colour, sky.fog_near, sky.fog_far, sky.fog_density, 1);
            set_fog(kind, tod.fog_colour, sky.fog_near, sky.fog_far, sky.fog_density);
        } else {
            // The infrared view keeps bits 8 to 15, the green of an ARGB colour, and sets full
            // alpha: 0xFF336699 becomes 0xFF006600.
            const uint32_t sky_fog = 0xFF000000u | (tod.sky_fog_colour & 0xFF00u);
            const uint32_t fog = 0xFF000000u | (tod.fog_colour & 0xFF00u);
            // Infrared uses fixed limits of 50 m and 1000 m in place of the configured ones.
            set_sky_fog(sky_fog, 51200, 1024000, 32, 1);
            set_fog(kind, fog, 51200, 1024000, 32);
        }
        return;
    }
    setup_sky_layer(0);
    if (ir_view) return;
    // Without fog the sky's limits move out to 7000 m and 8000 m.
    set_sky_fog(tod.sky_fog_colour, 7168000, 8192000, 0, 0);
    set_fog(0, tod.fog_colour, sky.fog_near, sky.fog_far, sky.fog_density);
}

void show_horizon_offset() {
    // Counts down by the frame time and stops at 0; the text shows only while time is left.
    sky.horizon_offset_timer = std::max(sky.horizon_offset_timer - frame_delta, 0);
    if (sky.horizon_offset_timer <= 0) return;
    char text[48];
    std::snprintf(text, sizeof text, "Horizon Offset %d Degrees", current_weather_sky().horizon_offset / 182);
    draw_hud_text(200, 10, text, nullptr);
}
