// Runway_Lights, Citylite with the city light, Clearing, Target and Colt.
#include "sim/scenery/scenery_lights.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_normals.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/los.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/user_config.h"
#include "sim/environment/time_of_day.h"
#include "sim/environment/view_detail.h"
#include "sim/scenery/repeat.h"
#include "sim/scenery/scenery_words.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/terrain.h"

// Runs placed scenery as message handlers of five object classes, plus one light shared by all
// cities. The fd_read handlers set objects up, then the update and draw handlers place their
// shapes in the view. Citylite objects just enter a shared list; update_city_light walks it, moves
// the single light and writes city_light_zone. The init functions have to run first, because the
// data accessors compare an object's class with the records created there and answer null until
// then.
ClassRecord* class_runway_lights = nullptr;
ClassRecord* class_citylite = nullptr;
ClassRecord* class_clearing = nullptr;
ClassRecord* class_target = nullptr;
ClassRecord* class_colt = nullptr;
CityLightZone city_light_zone{};

namespace {

// One more than the body's capacity, which leaves a place for the terminating zero even if one
// word filled the whole body.
constexpr int BODY_WORD_SIZE = RECORD_BODY_CAPACITY + 1;
constexpr int RUNWAY_NAME_SIZE = 256;
constexpr int32_t WEATHER_FINE = 1;

// 0 while no light stands in the view. The list below is allocated by the first Citylite and
// deleted with the last one, so a null list means the same as an empty one.
int city_handle = 0;
std::vector<int32_t>* city_list = nullptr;

// The class has to match exactly; parents are not searched, so an object of a derived class gets
// null here. The test for a null class makes the accessors answer null before the init functions
// have run.
template <typename T>
T* data_of(int32_t id, ClassRecord* c) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || c == nullptr || record->object_class != c) return nullptr;
    return instance_as<T>(id);
}

const char* name_of(int32_t id) {
    // Used while composing fatal messages, so each pointer on the way to the name is tested and an
    // object without a symbol still yields a printable word.
    const BaseData* base = base_data(id);
    return base != nullptr && base->symbolic_name != nullptr && base->symbolic_name->name != nullptr ? base->symbolic_name->name : "Nothing";
}

// ---- Runway_Lights ------------------------------------------------------------------

void free_runway_lights(RunwayLightsData& data) {
    // View elements go before the vector, since its entries hold the pointers to them. The null
    // left behind makes a second call do nothing, which lets both a repeated read and the destroy
    // handler call this.
    if (data.lights == nullptr) return;
    for (runway_el& el : *data.lights)
        if (el.instance != nullptr) remove_view_element(el.instance);
    delete data.lights;
    data.lights = nullptr;
}

// One entry: x and z metres, then the quoted shape name. False at the end.
bool read_runway_entry(FileHandle* file, int64_t& x, int64_t& z) {
    char word[64];
    // The tests stop at the first failure. A file that ends and a word that is no number both give
    // false, so either one ends the list of lights without an error.
    return sfread_token(file, word, sizeof word) && parse_whole_number(word, x) &&
           sfread_token(file, word, sizeof word) && parse_whole_number(word, z);
}

intptr_t load_runway_file(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    // The parent reads first because the base position and orientation used below have to be in
    // place by then.
    class_chain_send2(class_a_mobile, id, reader);
    RunwayLightsData* data = runway_lights_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (data == nullptr || body == nullptr) return 0;
    WorldData& world = data->amobile.mobile.world;
    // An object read a second time drops its earlier lights here; otherwise their view elements
    // would stay behind with nothing pointing to them.
    free_runway_lights(*data);
    data->lights = new std::vector<runway_el>;
    world.render_flags |= RUNWAY_RENDER_FLAGS;
    char name[BODY_WORD_SIZE];
    if (!reader_find_key(body, ":LightDataFile") || !body_next_word(body, name, sizeof name))
        stop("No (:LightDataFile ??] in fd_read for Runway_Lights <%s>", name_of(id));
    Vector forward{};
    // The heading is taken from the x and z of the turned forward axis. Its y is left out, so a
    // pitched object still gets a level layout of lights.
    vector_times_matrix(Vector{0, 0, 4096}, forward, world.orientation != nullptr ? world.orientation : &world.matrix);
    const int32_t heading = atan2_angle(-int64_t{forward.x}, forward.z);
    FileHandle* file = sfopen(runway_path, name, "r");
    // The loop below uses the file without another test, so it relies on stop not returning.
    if (file == nullptr) stop("Unable to load runway file <%s>", name);
    int64_t x = 0, z = 0;
    while (read_runway_entry(file, x, z)) {
        int32_t ux = 0, uz = 0;
        // Both coordinates have to fit as world units before they are turned. The file is closed
        // before the fatal message, as it is for a missing shape name.
        if (!metres_fit(x, ux) || !metres_fit(z, uz)) {
            sfclose(file);
            stop("Runway file <%s>: entry (%lld, %lld) m out of range", name, static_cast<long long>(x),
                 static_cast<long long>(z));
        }
        char shape_name[RUNWAY_NAME_SIZE];
        // A missing x or z ends the list, but once both are read the name is required and its
        // absence is fatal.
        if (!sfread_string(file, shape_name, sizeof shape_name)) {
            sfclose(file);
            stop("Error reading runway file <%s>", name);
        }
        // The offset is turned about the object's own origin and then added to its base. With base
        // x 1024000 and a turned offset of 51200 (50 m) the light lies at 1075200; a sum beyond 32
        // bits stops at the limit instead of wrapping to the other side of the world.
        std::array<int32_t, 2> turned{};
        rotate_2d({ux, uz}, turned, heading);
        // The empty braces leave instance null, which marks an entry that has no view element yet.
        runway_el el{};
        el.x = saturating_add(world.base.x, turned[0]);
        // The file gives no height. It stays 0 until runway_height_change delivers one.
        el.y = 0;
        el.z = saturating_add(world.base.z, turned[1]);
        el.matrix = identity_matrix;
        el.shape = get_shape(shape_name);
        data->lights->push_back(el);
    }
    sfclose(file);
    // Registered after the vector is filled; runway_destroy holds the matching removal.
    add_height_update_object(id);
    return 1;
}

intptr_t runway_height_change(int32_t id, intptr_t height, intptr_t, intptr_t, intptr_t) {
    RunwayLightsData* data = runway_lights_data(id);
    if (data == nullptr || data->lights == nullptr) return 0;
    // One height serves the whole runway, so the lights lie level. A reported 5120 (5 m) gives
    // 5320, about 20 cm higher.
    const int32_t y = saturating_add(static_cast<int32_t>(height), RUNWAY_LIGHT_RAISE);
    for (runway_el& el : *data->lights) el.y = y;
    return id;
}

intptr_t runway_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RunwayLightsData* data = runway_lights_data(id);
    if (data == nullptr || data->lights == nullptr) return 0;
    // Switching the lights off removes the elements but keeps the entries, so switching on again
    // needs no file. The pointers must be cleared, or a later update or free would use a removed
    // element.
    if (render_switches.runway_lights == 0) {
        for (runway_el& el : *data->lights) {
            if (el.instance != nullptr) remove_view_element(el.instance);
            el.instance = nullptr;
        }
        return id;
    }
    Angles angles{};
    // The lights face along the viewer's own axes, with roll taken out so that they stay upright
    // when the viewer banks. One matrix is worked out per update and copied to each entry.
    angles_from_matrix(&view_state.viewer_matrix, angles);
    angles.roll = 0;
    Matrix facing{};
    matrix_from_angles(&facing, angles);
    const uint32_t flags = data->amobile.mobile.world.render_flags;
    for (runway_el& el : *data->lights) {
        el.matrix = facing;
        if (el.shape == nullptr) continue;
        // The old element goes in and the one to keep comes back, so the result has to be stored.
        // The matrix address points into the vector; entries are added in load_runway_file alone,
        // after the old ones have been freed.
        el.instance = update_shape_instance(el.shape, Vector{el.x, el.y, el.z}, &el.matrix, el.instance);
        if (el.instance != nullptr) el.instance->flags = flags;
    }
    return id;
}

intptr_t runway_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // The lights are freed while the object's data can still be reached, which is why the parent's
    // destroy comes last.
    if (RunwayLightsData* data = runway_lights_data(id)) free_runway_lights(*data);
    remove_height_update_object(id);
    // What the bases hold (sound, widget) goes with the parent's destroy.
    return class_chain_send1(class_a_mobile, id);
}

// ---- Citylite -----------------------------------------------------------------------

intptr_t citylite_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_a_world, id, reader);
    CityliteData* data = citylite_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (data == nullptr || body == nullptr) return 0;
    int64_t metres = 0;
    // Metres in the file become world units: 5 is stored as 5120. Negative values are refused,
    // since the range is the radius of a circle.
    if (!reader_find_key(body, ":MovementRange") || !body_next_number(body, metres))
        stop("No (:MovementRange(M) ??] in citylite_fd_read <%s>", name_of(id));
    if (metres < 0 || !metres_fit(metres, data->movement_range))
        stop("citylite_fd_read: MovementRange <%lld> out of range", static_cast<long long>(metres));
    int64_t shift = 0;
    if (!reader_find_key(body, ":IlluminationRange") || !body_next_number(body, shift))
        stop("No (:IlluminationRange ??] in citylite_fd_read <%s>", name_of(id));
    // The range is a shift of 255: beyond 23 it no longer fits.
    if (shift < 0 || shift > 23) stop("citylite_fd_read: IlluminationRange <%lld> out of range", static_cast<long long>(shift));
    // 255 shifted by 23 is 2139095040, still below the 32-bit limit of 2147483647; shifted by 24
    // it would be 4278190080.
    data->illumination_range = static_cast<int32_t>(shift);
    if (city_list == nullptr) city_list = new std::vector<int32_t>;
    // The search keeps an object that is read twice from entering twice. Reading order is kept,
    // and update_city_light settles equal distances by it.
    if (std::find(city_list->begin(), city_list->end(), id) == city_list->end()) city_list->push_back(id);
    return id;
}

intptr_t citylite_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (city_list != nullptr) {
        // The light itself is left alone. The next update_city_light moves it to another city or,
        // when none is left, removes it.
        city_list->erase(std::remove(city_list->begin(), city_list->end(), id), city_list->end());
        if (city_list->empty()) {
            delete city_list;
            city_list = nullptr;
        }
    }
    return class_chain_send1(class_a_world, id);
}

void remove_city_light() {
    if (city_handle != 0) remove_light(city_handle);
    city_handle = 0;
}

int32_t ground_or_zero(int32_t x, int32_t z) {
    // NO_HEIGHT is a marker and not a height, so it must be replaced before a caller adds to it or
    // clamps against it.
    const int32_t h = get_terrain_height(x, z);
    return h == NO_HEIGHT ? 0 : h;
}

// ---- Clearing -----------------------------------------------------------------------

// Each vertex takes the colour of the ground mesh cell under it (the finest
// ring that has one there), so the clearing carries the ground's shading
// and the cloud shadows; a vertex over no cell keeps its colour.
void take_ground_colours(const WorldData& world, ViewElement& e) {
    const ViewInstance* instance = e.instance;
    if (instance == nullptr || instance->point_table == nullptr) return;
    for (int32_t i = 0; i < instance->point_count; ++i) {
        ViewPoint* point = instance->point_table[i];
        if (point == nullptr) continue;
        // The element's shift scales local points up to world units: a local x of 100 with shift 3
        // lies 800 units from the base. The sum is made in 64 bits and clamped, so a point near
        // the edge of the world cannot wrap.
        const int32_t x = saturate_int32(int64_t{world.base.x} + (int64_t{point->local.x} << e.shift));
        const int32_t z = saturate_int32(int64_t{world.base.z} + (int64_t{point->local.z} << e.shift));
        // Level 0 is asked first and the first cell found ends the search.
        for (int level = 0; level < 4; ++level) {
            if (const ViewPoint* cell = get_ground_cell(level, x, z)) {
                point->colour = cell->colour;
                // The cell's own alpha is not carried over; the clearing stays opaque.
                point->colour.alpha = 255;
                break;
            }
        }
    }
}

intptr_t clearing_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    WorldData* world = world_data(id);
    if (world == nullptr || world->shape == nullptr) return 0;
    // Kept from before the update so that a change of the detail level's source can be noticed
    // further down.
    const ShapeLOD* before = world->instance != nullptr ? world->instance->source : nullptr;
    // take_ground_colours writes into the vertices, so this element is asked for with points of
    // its own.
    world->instance = update_shape_instance_own_points(world->shape, Vector{world->base.x, world->base.y, world->base.z},
                                                       world->orientation, world->instance);
    ViewElement* e = world->instance;
    if (e == nullptr) return 0;
    // Infrared comes before the other choices. The tinted light needs cloud shadows, active fog
    // and fine weather together; if one is missing the plain light is used.
    if (ir_view != 0)
        e->vertex_light = ir_poly_colour;
    else if (render_switches.cloud_shadows != 0 && active_fog != 0 && mission_weather == WEATHER_FINE)
        e->vertex_light = light_vertex_tinted;
    else
        e->vertex_light = light_vertex;
    e->owner = id;
    // The low byte comes from the object and the higher bits stay as the element had them: 0x1234
    // with object flags 0x0A becomes 0x120A.
    e->flags = (e->flags & ~0xFFu) | (world->render_flags & 0xFFu);
    // Normals depend on the source shape, so they are renewed when it changes. The first draw
    // counts as a change because before is null.
    if (e->source != before && world->render_flags != 0) refresh_element_normals(e);
    if (tod.pending_cloud_shadows != 0 && ir_view == 0) take_ground_colours(*world, *e);
    return id;
}

intptr_t clearing_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    WorldData* world = world_data(id);
    if (world == nullptr) return 0;
    TerrainNormal normal{};
    // The lookup serves as a test for terrain. Where there is none the clearing keeps its place
    // and the tilt handler is not called.
    if (get_terrain_height_normal(world->base.x, world->base.z, 1, &normal) == NO_HEIGHT) return id;
    return ground_tilt_height_change(id, 0, 0, 0, 0);
}

// ---- Target -------------------------------------------------------------------------

// Where the source's forward axis, walked down in steps, reaches height 0.
void place_below_source(WorldData& target, const WorldData& source) {
    Vector f{};
    vector_times_matrix(Vector{0, 0, 1024000}, f, source.orientation != nullptr ? source.orientation : &source.matrix);
    // Heights and offsets are counted here in steps of 128 world units, an eighth of a metre, in
    // 64 bits.
    int64_t h = source.base.y / 128;
    int64_t ox = 0, oz = 0;
    int steps = 0;
    // The step limit ends the walk for an axis that is level, points upward or descends too
    // slowly. Height is then still above 0 and the target takes the source's own x and z.
    while (h > 0 && steps < TARGET_STEPS) {
        h += f.y;
        ox += f.x;
        oz += f.z;
        ++steps;
    }
    if (h > 0) {
        target.base.x = source.base.x;
        target.base.z = source.base.z;
        return;
    }
    // The last step usually overshoots, and this takes the excess back in proportion. From h 1000
    // with f.y -400 and f.x 300, three steps give h -200 and ox 900; the correction is 150,
    // leaving 750. f.y can be 0 here if the source started at or below height 0, and then there is
    // nothing to divide by.
    if (f.y != 0) {
        ox -= h * f.x / f.y;
        oz -= h * f.z / f.y;
    }
    target.base.x = saturate_int32(int64_t{source.base.x} + 128 * ox);
    target.base.z = saturate_int32(int64_t{source.base.z} + 128 * oz);
}

intptr_t target_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    TargetData* data = target_data(id);
    if (data == nullptr) return 0;
    WorldData& world = data->aworld.world;
    if (data->source != 0) {
        const WorldData* source = world_data(data->source);
        if (source != nullptr) {
            place_below_source(world, *source);
            // place_below_source sets x and z alone; the marker's height is fixed.
            world.base.y = TARGET_HEIGHT;
        } else {
            // A source that no longer exists is forgotten, and the target stays where it was last
            // put.
            data->source = 0;
        }
    }
    // Built from the target's own angles, so the source moves the marker but does not turn it. It
    // also brings the matrix in line with angles restored by target_load_state.
    matrix_from_angles(&world.matrix, Angles{data->pitch, data->heading, data->roll});
    world.orientation = &world.matrix;
    if (world.instance != nullptr) move_view_element(world.instance, Vector{world.base.x, world.base.y, world.base.z},
                                                     world.orientation);
    return 1;
}

// A Target of a world file joins the world; its body is not read.
intptr_t target_fd_read(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    send1(id, world_messages.attach);
    return id;
}

intptr_t target_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    TargetData* data = target_data(id);
    if (data == nullptr) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    // The order of these four numbers is the file format: target_load_state reads them back in the
    // same order, after the parent's part.
    world_printf(out, "%ld\n%ld %ld %ld\n", long{data->source}, long{data->pitch}, long{data->heading},
                 long{data->roll});
    return id;
}

intptr_t target_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    TargetData* data = target_data(id);
    if (data == nullptr) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    int v[4] = {};
    // All four are read before one is stored, so a file that ends early leaves these fields
    // unchanged.
    for (int& value : v)
        if (!sfread_int(in, &value)) return 0;
    // A negative id is taken as no source.
    data->source = v[0] > 0 ? v[0] : 0;
    data->pitch = v[1];
    data->heading = v[2];
    data->roll = v[3];
    return id;
}

// ---- Colt ---------------------------------------------------------------------------

intptr_t colt_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_a_mobile, id, reader);
    ColtData* data = colt_data(id);
    if (data == nullptr) return 0;
    set_object_extents(id);
    // 0 means idle, and colt_update does not raise the timer from 0; other code has to start it.
    data->lase_timer = 0;
    // Told last, when the object's data is ready to be looked at.
    inform_mission_god_of_colt(id);
    return id;
}

intptr_t colt_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ColtData* data = colt_data(id);
    if (data == nullptr) return 0;
    WorldData& world = data->amobile.mobile.world;
    // The observer is put on the ground at each update, even while idle, and at height 0 where
    // there is no terrain.
    world.base.y = ground_or_zero(world.base.x, world.base.z);
    if (data->lase_timer == 0) return id;
    Matrix look{};
    matrix_from_angles(&look, Angles{data->look[0], data->look[1], data->look[2]});
    const int32_t position[3] = {world.base.x, world.base.y, world.base.z};
    const int32_t seen = new_los(position, &look, id);
    // Sight makes the timer grow by the frame's time and loss of sight makes it shrink. With 30
    // and a frame of 4 it becomes 34 or 26; from 3 it falls to 0 and the observer is idle again.
    // last_seen keeps the latest object after sight is lost.
    if (seen != 0) {
        data->last_seen = seen;
        data->lase_timer = saturating_add(data->lase_timer, frame_delta);
    } else {
        data->lase_timer = std::max(data->lase_timer - frame_delta, 0);
    }
    return id;
}

}  // namespace

RunwayLightsData* runway_lights_data(int32_t id) { return data_of<RunwayLightsData>(id, class_runway_lights); }
CityliteData* citylite_data(int32_t id) { return data_of<CityliteData>(id, class_citylite); }
TargetData* target_data(int32_t id) { return data_of<TargetData>(id, class_target); }
ColtData* colt_data(int32_t id) { return data_of<ColtData>(id, class_colt); }

int city_light_handle() { return city_handle; }

const std::vector<int32_t>& city_lights() {
    // Gives callers an empty list to refer to when there is none. The other reference dies with
    // the last Citylite, so it should not be kept across a destroy.
    static const std::vector<int32_t> none;
    return city_list != nullptr ? *city_list : none;
}

void update_city_light() {
    if (render_switches.city_lights == 0) {
        remove_city_light();
        return;
    }
    const Vector viewer = view_state.viewer_position;
    CityliteData* nearest = nullptr;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (int32_t id : city_lights()) {
        CityliteData* data = citylite_data(id);
        if (data == nullptr) continue;
        const BaseData& base = data->aworld.world.base;
        // Dividing by 128 first keeps the differences small for the distance estimate. Height is
        // left out, so a city's range is a flat circle.
        const Vector d{saturate_int32((int64_t{viewer.x} - base.x) / 128), 0,
                       saturate_int32((int64_t{viewer.z} - base.z) / 128)};
        const int64_t distance = int64_t{approx_distance_xz(d)} * 128;
        // On equal distances the city read first wins.
        if (distance < best) {
            best = distance;
            nearest = data;
        }
    }
    if (nearest == nullptr) {
        if (city_handle != 0) {
            remove_city_light();
            city_light_zone.active = 0;
        }
        return;
    }
    const BaseData& city = nearest->aworld.world.base;
    const int32_t range = nearest->movement_range;
    Vector at{};
    // Inside the range the light goes along with the viewer, 10 to 150 m above the ground. Over
    // ground at 20480 a viewer at 21000 gets a light at 30720, and one at 204800 gets it at
    // 174080.
    if (best < range) {
        const int64_t ground = ground_or_zero(viewer.x, viewer.z);
        at = Vector{viewer.x,
                    saturate_int32(std::clamp<int64_t>(viewer.y, ground + CITY_LIGHT_LOW, ground + CITY_LIGHT_HIGH)),
                    viewer.z};
    } else {
        // Outside, the light waits on the circle at the point nearest the viewer. A normalised
        // direction has length 4096, so due east with range 1024000 it stands 1024000 units east
        // of the city.
        Vector direction{saturate_int32(int64_t{viewer.x} - city.x), 0, saturate_int32(int64_t{viewer.z} - city.z)};
        vector_normalise(direction);
        at.x = saturate_int32(int64_t{city.x} + int64_t{direction.x} * range / 4096);
        at.z = saturate_int32(int64_t{city.z} + int64_t{direction.z} * range / 4096);
        const int32_t ground = get_terrain_height(at.x, at.z);
        at.y = ground == NO_HEIGHT ? CITY_LIGHT_EDGE : saturate_int32(int64_t{ground} + CITY_LIGHT_EDGE);
    }
    // The same light is reused when another city becomes the nearest, so its range is set again
    // along with its place.
    if (city_handle != 0) {
        move_light(city_handle, at);
        set_light_range(city_handle, nearest->illumination_range);
    } else {
        city_handle = add_light(at, 0xFFFFFFFFu, nearest->illumination_range, nullptr);
    }
    // The zone is centred on the light, not on the city, and its half size is twice the movement
    // range.
    city_light_zone = CityLightZone{1, at.x, at.y, at.z, saturating_scale(range, 2)};
}

int init_runway_lights_class() {
    class_runway_lights =
        create_class(sizeof(ClassRecord), "Runway_Lights", sizeof(RunwayLightsData), class_a_mobile);
    ClassRecord* c = class_runway_lights;
    // The number counts the object itself and the arguments its handler uses: 1 for update, 2 for
    // height_change with its height.
    declare_method(c, "update", 1, runway_update);
    declare_method(c, "remove", 1, recycling_remove);
    declare_method(c, "destroy", 1, runway_destroy);
    declare_method(c, "fd_read", 2, load_runway_file);
    declare_method(c, "height_change", 2, runway_height_change);
    return 1;
}

int init_citylite_class() {
    class_citylite = create_class(sizeof(ClassRecord), "Citylite", sizeof(CityliteData), class_a_world);
    ClassRecord* c = class_citylite;
    // No update per object: update_city_light moves the one light for all cities.
    declare_method(c, "update", 1, nullptr);
    declare_method(c, "vk_hit", 4, nullptr);
    declare_method(c, "hit", 3, nullptr);
    declare_method(c, "draw", 1, nullptr);
    declare_method(c, "load_state", 2, nullptr);
    declare_method(c, "save_state", 2, nullptr);
    declare_method(c, "fd_read", 2, citylite_fd_read);
    declare_method(c, "destroy", 1, citylite_destroy);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    // Forgets the handle without removing a light, so this has to run while no city light stands
    // in the view.
    city_handle = 0;
    city_light_zone = CityLightZone{};
    return 1;
}

int init_clearing_class() {
    // Clearing has no fields of its own, so it uses the parent's data size and its handlers go
    // through world_data.
    class_clearing = create_class(sizeof(ClassRecord), "Clearing", sizeof(AWorldData), class_a_world);
    ClassRecord* c = class_clearing;
    declare_method(c, "draw", 1, clearing_draw);
    declare_method(c, "update", 1, clearing_update);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    return 1;
}

int init_target_class() {
    class_target = create_class(sizeof(ClassRecord), "Target", sizeof(TargetData), class_a_world);
    ClassRecord* c = class_target;
    declare_method(c, "update", 1, target_update);
    declare_method(c, "kill", 1, nullptr);
    declare_method(c, "fd_read", 2, target_fd_read);
    declare_method(c, "save_state", 2, target_save_state);
    declare_method(c, "load_state", 2, target_load_state);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    return 1;
}

int init_colt_class() {
    class_colt = create_class(sizeof(ClassRecord), "Colt", sizeof(ColtData), class_a_mobile);
    ClassRecord* c = class_colt;
    declare_method(c, "fd_read", 2, colt_fd_read);
    declare_method(c, "update", 1, colt_update);
    return 1;
}
