// Anim2d: atlas sprites held at an offset from another object, facing the
// viewer; the definitions come from the "anim2d" directory.
#include "sim/objects/anim2d.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/game_setup.h"
#include "sim/weapons/weapons_placeholder.h"

// Creates sprites that hang on a parent object and plays their frames. new_anim2d looks up a
// definition, reading its file on first use, copies the values into a new object, places it and
// attaches it. From then on the update handler steps the frames and the smoke, and recalc_position
// puts the sprite back at its offset from the parent. A sprite dies when its parent's data is
// gone, or after its last frame unless the parent answers is_cultural. init_anim2d_class must run
// first, since new_anim2d answers 0 without the class.
ClassRecord* class_anim2d = nullptr;

namespace {

constexpr int NAME_BUFFER = 1024;
// Sixteen frames of this and a frame's milliseconds stay within 32 bits.
constexpr int32_t ANIM2D_LONGEST_FRAME_MS = 100000000;
Symbol* is_cultural_message = nullptr;

// Holds pointers, not values, so a definition already handed out stays put when the vector grows.
std::vector<std::unique_ptr<Anim2dDef>>& anim2d_defs() {
    static std::vector<std::unique_ptr<Anim2dDef>> defs;
    return defs;
}

[[noreturn]] void wrong_format(const char* name) { stop("Wrong format in anim2d file <%s>", name); }

std::string read_quoted(FileHandle* file, const char* name) {
    char word[NAME_BUFFER];
    if (!sfread_string(file, word, sizeof word)) wrong_format(name);
    return word;
}

int32_t read_number(FileHandle* file, const char* name) {
    int value = 0;
    if (!sfread_int(file, &value)) wrong_format(name);
    return value;
}

float read_real(FileHandle* file, const char* name) {
    float value = 0;
    if (!sfread_float(file, &value)) wrong_format(name);
    return value;
}

// Reads by position: shape name, three offsets, frame time, scale, then optionally the smoker word
// with its five values. A missing required value is fatal. If the optional word is absent or
// different, the zeroed definition simply keeps smoker at 0.
std::unique_ptr<Anim2dDef> read_anim2d_def(const char* name) {
    // Closed on every way out, a fatal stop included.
    const std::unique_ptr<FileHandle, int (*)(FileHandle*)> handle(sfopen(anim2d_path, name, "r"), sfclose);
    FileHandle* file = handle.get();
    if (file == nullptr) stop("Unable to load anim2d file %s", name);
    auto def = std::make_unique<Anim2dDef>();
    def->file_name = name;
    def->shape_name = read_quoted(file, name);
    for (int32_t& axis : def->offset) axis = read_number(file, name);
    def->frame_time = read_number(file, name);
    // A frame time below 0 would play the frames backwards for ever.
    if (def->frame_time < 0) stop("Negative frame time in anim2d file <%s>", name);
    def->scale = read_real(file, name);
    char word[NAME_BUFFER] = {};
    if (sfread_string(file, word, sizeof word) && std::strcmp(word, ANIM2D_SMOKER) == 0) {
        def->smoker = 1;
        def->smoke_name = read_quoted(file, name);
        def->smoke_value1 = read_number(file, name);
        def->smoke_interval = read_number(file, name);
        def->smoke_value2 = read_real(file, name);
        def->smoke_duration = read_number(file, name);
    }
    return def;
}

// Position of the parent plus the offset turned by the parent's matrix.
void place_at_parent(Anim2dData& data, const WorldData& parent) {
    // A parent without an orientation pointer is turned by its own matrix instead.
    const Matrix* matrix = parent.orientation != nullptr ? parent.orientation : &parent.matrix;
    Vector turned{};
    vector_times_matrix(Vector{data.offset[0], data.offset[1], data.offset[2]}, turned, matrix);
    BaseData& base = data.explode.amobile.mobile.world.base;
    base.x = parent.base.x + turned.x;
    base.y = parent.base.y + turned.y;
    base.z = parent.base.z + turned.z;
}

// Sprites face the viewer: its pitch and heading, no roll.
void face_viewer(WorldData& world) {
    Angles viewer{};
    angles_from_matrix(&view_state.viewer_matrix, viewer);
    matrix_set_angles(&world.matrix, Angles{viewer.pitch, viewer.heading, 0});
    // The pointer must lead to this object's own matrix, or the angles just set would not be the
    // ones passed on to the view.
    world.orientation = &world.matrix;
}

// Steps the atlas frame; false when the sprite has ended.
bool step_frames(int32_t id, Anim2dData& data) {
    ExplodeData& explode = data.explode;
    WorldData& world = explode.amobile.mobile.world;
    // Guards the divisions below against a zero frame time.
    if (explode.frame_time <= 0) explode.frame_time = ANIM2D_DEFAULT_FRAME_MS;
    explode.frame_time = std::min(explode.frame_time, ANIM2D_LONGEST_FRAME_MS);
    // A loaded state may hold any time: keep it to the frames it can show.
    if (explode.elapsed < 0 || explode.elapsed > EXPLODE_FRAMES * explode.frame_time) explode.elapsed = 0;
    // The frame number is elapsed time divided by frame time. At 50 ms a frame, 40 ms elapsed plus
    // a 20 ms tick goes from frame 0 to frame 1. While the number stays the same, the sprite is
    // neither turned nor moved in the view.
    const int32_t before = explode.elapsed / explode.frame_time;
    explode.elapsed += frame_ms;
    int32_t frame = explode.elapsed / explode.frame_time;
    if (frame == before) return true;
    if (frame >= EXPLODE_FRAMES) {
        // Asked only once the frames have run out; anim2d_update has already checked that the
        // parent still has data.
        if (send1(data.parent, is_cultural_message) == 0) {
            kill_object(id);
            // Tells anim2d_update to leave at once, so the killed sprite's data is not used for
            // smoke.
            return false;
        }
        // Cultural parents keep their sprite: frames 0..15 over again.
        explode.elapsed %= EXPLODE_FRAMES * explode.frame_time;
        // The remainder carries over: at 50 ms a frame, 810 ms becomes 10 ms and frame 0.
        frame = explode.elapsed / explode.frame_time;
    }
    set_explode_frame(id, frame);
    face_viewer(world);
    move_view_element(world.instance, Vector{world.base.x, world.base.y, world.base.z}, world.orientation);
    return true;
}

void step_smoke(int32_t id, Anim2dData& data) {
    data.smoke_countdown -= frame_delta;
    if (data.smoke_countdown > 0) return;
    // The countdown restarts at the full interval and drops the overshoot, so one update gives at
    // most one puff. With an interval of 20, a countdown of 5 and a tick of 8, it reaches -3,
    // emits and returns to 20.
    data.smoke_countdown = data.smoke_interval;
    const BaseData& base = data.explode.amobile.mobile.world.base;
    const int32_t position[3] = {base.x, base.y, base.z};
    // The duration is kept in tenths of a second and passed on ten times larger: 5 becomes 50.
    new_bsmoke(position, ANIM2D_SMOKE_SIZE, 10 * data.smoke_duration, id, nullptr, 1, 0);
}

intptr_t anim2d_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    Anim2dData* data = anim2d_data(id);
    if (data == nullptr) stop("unsafe data at %s:%d\n", "Sim\\Anim2d", __LINE__);
    // Checked before the frames and the smoke, because step_frames sends a message to the parent.
    if (world_data(data->parent) == nullptr) {
        kill_object(id);
        return 0;
    }
    // A sprite without a shape instance skips its frames but can still emit smoke.
    if (data->explode.amobile.mobile.world.instance != nullptr && !step_frames(id, *data)) return 0;
    if (data->smoker) step_smoke(id, *data);
    return 1;
}

// Moves only the stored position; the view element follows at the next frame change in
// step_frames.
intptr_t anim2d_recalc_position(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    Anim2dData* data = anim2d_data(id);
    const WorldData* parent = data != nullptr ? world_data(data->parent) : nullptr;
    if (parent == nullptr) return 0;
    place_at_parent(*data, *parent);
    return id;
}

}  // namespace

// Walks up the class chain, so objects of derived classes are accepted too, and an object of
// another class gives null.
Anim2dData* anim2d_data(int32_t id) {
    Anim2dData* data = instance_as<Anim2dData>(id);
    if (data == nullptr) return nullptr;
    for (const ClassRecord* c = object_record(id)->object_class; c != nullptr; c = c->parent)
        if (c == class_anim2d) return data;
    return nullptr;
}

// The pointer stays valid until free_anim2d_defs empties the cache. Sprites are unaffected by
// that, since new_anim2d copies the values they need.
const Anim2dDef* find_anim2d_def(const char* file_name) {
    if (file_name == nullptr) return nullptr;
    for (const auto& def : anim2d_defs())
        if (def->file_name == file_name) return def.get();
    anim2d_defs().push_back(read_anim2d_def(file_name));
    return anim2d_defs().back().get();
}

void free_anim2d_defs() { anim2d_defs().clear(); }

int32_t new_anim2d(int32_t object, const char* file_name) {
    const WorldData* parent = world_data(object);
    if (parent == nullptr || class_anim2d == nullptr) return 0;
    const Anim2dDef* def = find_anim2d_def(file_name);
    const int32_t id = new_object(class_anim2d);
    Anim2dData* data = anim2d_data(id);
    if (data == nullptr) return 0;
    ExplodeData& explode = data->explode;
    WorldData& world = explode.amobile.mobile.world;
    // Starts with the viewer's whole matrix; face_viewer removes the roll at the first frame
    // change.
    world.matrix = view_state.viewer_matrix;
    world.orientation = &world.matrix;
    // Converts hundredths of a second to milliseconds, so 5 gives 50. The product is formed in 64
    // bits and capped before narrowing, so a huge value in the file cannot overflow.
    explode.frame_time = def->frame_time > 0
                             ? static_cast<int32_t>(std::min<int64_t>(10 * int64_t{def->frame_time}, ANIM2D_LONGEST_FRAME_MS))
                             : ANIM2D_DEFAULT_FRAME_MS;
    explode.elapsed = 0;
    explode.size = def->scale;
    for (int i = 0; i < 3; ++i) data->offset[i] = def->offset[i];
    data->smoker = def->smoker;
    // The definition keeps the whole name; the object's fixed buffer takes the first 31
    // characters.
    std::snprintf(data->smoke_name, sizeof data->smoke_name, "%s", def->smoke_name.c_str());
    data->smoke_value1 = def->smoke_value1;
    data->smoke_interval = def->smoke_interval;
    data->smoke_value2 = def->smoke_value2;
    data->smoke_duration = def->smoke_duration;
    data->parent = object;
    // Needs the offset copied above, and gives the sprite its position before it is attached.
    place_at_parent(*data, *parent);
    if (def->shape_name != ANIM2D_NO_SHAPE) world.shape = get_shape(def->shape_name.c_str());
    world.render_flags = ANIM2D_RENDER_FLAGS;
    attach_object(id);
    video_record_object(id);
    return id;
}

// class_explode must exist before this, as Anim2d takes its remaining behaviour from it.
int init_anim2d_class() {
    is_cultural_message = getsym("is_cultural");
    class_anim2d = create_class(sizeof(ClassRecord), "Anim2d", sizeof(Anim2dData), class_explode);
    declare_method(class_anim2d, "update", 1, anim2d_update);
    declare_method(class_anim2d, "recalc_position", 1, anim2d_recalc_position);
    return 1;
}
