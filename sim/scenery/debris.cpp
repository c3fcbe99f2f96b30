// Debris: pieces thrown out by explosions and breaking helicopters. They
// fly, tumble, bounce on the ground and float on water, then settle into
// wrecks. Announced pieces go to the other players as a debris letter.
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/heli/matrix_angles.h"
#include "sim/heli/vortak.h"
#include "sim/heli/clip_drawer.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/letter_bytes.h"
#include "sim/scenery/wrecks_local.h"
#include "sim/terrain/terrain.h"

// Null until init_debris_class has run. new_debris returns 0 while it is null, and debris_data
// compares against it to turn away ids of other classes.
ClassRecord* class_debris = nullptr;

namespace {

// Bits of the flags word at byte 60 of the letter, written by fill_debris_letter and read back by
// debris_object_handler.
constexpr int32_t LETTER_FLAG_KIND = 1;
constexpr int32_t LETTER_FLAG_DISAPPEAR = 2;
constexpr int32_t LETTER_FLAG_SPARE = 4;
constexpr int32_t LETTER_SEND_FLAGS = 4;
constexpr int32_t LETTER_SHARE = 2;

// Sums of position and velocity are formed in 64 bits and held to the 32-bit range here, so a
// runaway piece stops at the limit instead of wrapping to the opposite side.
int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Velocity, spin and speed live in the mobile's general word array at the DEBRIS_*_WORD indices,
// not in named fields.
int32_t* words(DebrisData& data) { return data.amobile.mobile.words; }
WorldData& world_of(DebrisData& data) { return data.amobile.mobile.world; }

// Points without terrain count as height 0, so a piece that leaves the terrain still has a floor
// to land on.
int32_t ground_height(int32_t x, int32_t z) {
    const int32_t h = get_terrain_height(x, z);
    return h == NO_HEIGHT ? 0 : h;
}

// Four words describing a level plane; the height goes in negated. A surface at 300 gives 0, 4096,
// 0, -300.
void set_water_plane(int32_t* plane, int32_t height) {
    plane[0] = 0;
    plane[1] = 4096;
    plane[2] = 0;
    plane[3] = -height;
}

// Matches one shape name, ignoring case. debris_update never lets such a piece float, so its
// contacts go through touch_ground; a piece without a shape does not match.
bool sinks_anyway(const WorldData& world) {
    return world.shape != nullptr && strcasecmp(world.shape->name, DEBRIS_SINKING_SHAPE) == 0;
}

// A contact with the water surface; true when the piece ends there.
bool touch_water(DebrisData& data, int32_t previous_y, int32_t h) {
    // Only a crossing from above counts as a contact. A piece that was already at or under the
    // surface last frame is left alone, otherwise floating would use up its contacts frame by
    // frame.
    if (previous_y <= h) return false;
    int32_t* w = words(data);
    ++data.bounce_count;
    for (int i = 0; i < 3; ++i) {
        w[DEBRIS_SPIN_WORD + i] /= 2;
        w[DEBRIS_VELOCITY_WORD + i] /= 2;
    }
    // debris_update refreshes the speed word only after this call, so the test sees the speed from
    // before the halving above. The count is raised first, so contact number DEBRIS_MAX_CONTACTS +
    // 1 ends the piece at any speed.
    return w[DEBRIS_SPEED_WORD] < DEBRIS_REST_SPEED || data.bounce_count > DEBRIS_MAX_CONTACTS;
}

// A contact with the ground; true when the piece comes to rest there.
bool touch_ground(DebrisData& data, int32_t h, int32_t ft) {
    int32_t* w = words(data);
    int32_t* v = w + DEBRIS_VELOCITY_WORD;
    BaseData& base = world_of(data).base;
    ++data.bounce_count;
    if (v[1] < 0) {
        // Mirrors the depth below ground to the same distance above it: with h 100 and y 90 the
        // piece goes to 110. The vertical velocity is turned round and halved, so -40 becomes 20;
        // the 64-bit negation also copes with INT32_MIN.
        base.y = static_cast<int32_t>(std::clamp<int64_t>(2 * int64_t{h} - base.y, INT32_MIN, INT32_MAX));
        v[0] /= 2;
        v[1] = static_cast<int32_t>(-int64_t{v[1]} / 2);
        v[2] /= 2;
    } else {
        // The piece is at or under the ground but not descending, so it slides: it is put on the
        // surface and loses ft/200 of its horizontal velocity. With ft 20, a velocity of 1000
        // drops by 100 to 900.
        base.y = h;
        v[0] -= static_cast<int32_t>(int64_t{v[0]} * ft / 200);
        v[2] -= static_cast<int32_t>(int64_t{v[2]} * ft / 200);
    }
    for (int i = 0; i < 3; ++i) w[DEBRIS_SPIN_WORD + i] /= 2;
    if (w[DEBRIS_SPEED_WORD] < DEBRIS_REST_SPEED || data.bounce_count > DEBRIS_MAX_CONTACTS) {
        // Undoes the mirrored height, so that the wreck made by debris_kill lies on the ground and
        // not above it.
        base.y = h;
        return true;
    }
    return false;
}

// Moves and turns the piece by one frame. Velocity and spin are amounts per unit of ft, so they
// are multiplied by it in 64 bits before being narrowed.
void fly(DebrisData& data, int32_t ft) {
    int32_t* w = words(data);
    WorldData& world = world_of(data);
    // Must come before the move: debris_update passes the old y to touch_water, which needs it to
    // recognise a crossing. The indexing relies on x, y and z lying next to each other.
    for (int i = 0; i < 3; ++i) data.amobile.last_position[i] = (&world.base.x)[i];
    world.base.x = saturate(int64_t{world.base.x} + int64_t{w[DEBRIS_VELOCITY_WORD]} * ft);
    world.base.y = saturate(int64_t{world.base.y} + int64_t{w[DEBRIS_VELOCITY_WORD + 1]} * ft);
    world.base.z = saturate(int64_t{world.base.z} + int64_t{w[DEBRIS_VELOCITY_WORD + 2]} * ft);
    // Angles wrap at 16 bits, so a negative turn becomes its positive equivalent: spin -10 with ft
    // 20 gives -200, masked to 65336.
    const Angles turn{static_cast<int32_t>(int64_t{w[DEBRIS_SPIN_WORD]} * ft & 0xFFFF),
                      static_cast<int32_t>(int64_t{w[DEBRIS_SPIN_WORD + 1]} * ft & 0xFFFF),
                      static_cast<int32_t>(int64_t{w[DEBRIS_SPIN_WORD + 2]} * ft & 0xFFFF)};
    matrix_rotate_angles(&world.matrix, turn);
}

// One frame of a piece: move it, find the surface below, settle water clipping and floating,
// handle a contact, then apply vertical acceleration and refresh the speed for the next frame's
// contact test.
intptr_t debris_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DebrisData* data = debris_data(id);
    if (data == nullptr) stop("unsafe data at %s:%d\n", "Sim\\Debris", __LINE__);
    const int32_t ft = frame_delta;
    WorldData& world = world_of(*data);
    int32_t* w = words(*data);
    fly(*data, ft);
    const int32_t h = ground_height(world.base.x, world.base.z);
    // Decided afresh each frame, so a piece that leaves the water or rises out of the band is
    // drawn whole again.
    data->water_clip = 0;
    bool floating = false;
    // Smaller pieces, and those without a view instance, are neither clipped nor floated; over
    // water they meet the surface as if it were ground.
    if (world.instance != nullptr && world.instance->radius > DEBRIS_FLOAT_SIZE &&
        get_terrain_class(world.base.x, world.base.z) == TERRAIN_CLASS_WATER) {
        floating = world.base.y <= h && !sinks_anyway(world);
        // Clipping starts slightly above the surface, while floating needs the piece at or below
        // it. The sum is 64-bit so that a large height cannot overflow.
        if (int64_t{world.base.y} <= int64_t{h} + DEBRIS_WATER_BAND) {
            data->water_clip = 1;
            set_water_plane(data->clip_plane, h);
        }
    }
    if (world.base.y <= h) {
        const bool ends = floating ? touch_water(*data, data->amobile.last_position[1], h) : touch_ground(*data, h, ft);
        // A floating piece is pushed upwards by ft each frame in place of the downward 2 * ft
        // below. With ft 20 that is +20 against -40.
        if (floating) w[DEBRIS_VELOCITY_WORD + 1] = saturate(int64_t{w[DEBRIS_VELOCITY_WORD + 1]} + ft);
        if (ends) send1(id, world_messages.kill);
    }
    if (!floating) w[DEBRIS_VELOCITY_WORD + 1] = saturate(int64_t{w[DEBRIS_VELOCITY_WORD + 1]} - 2 * ft);
    // Stored for the rest tests in touch_water and touch_ground, which read it on the next frame.
    // The length may exceed 32 bits, hence the cap.
    w[DEBRIS_SPEED_WORD] = static_cast<int32_t>(std::min<int64_t>(
        view_approx_length(w[DEBRIS_VELOCITY_WORD], w[DEBRIS_VELOCITY_WORD + 1], w[DEBRIS_VELOCITY_WORD + 2]),
        INT32_MAX));
    if (world.instance != nullptr)
        move_view_element(world.instance, Vector{world.base.x, world.base.y, world.base.z}, world.orientation);
    return 1;
}

intptr_t debris_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DebrisData* data = debris_data(id);
    // A piece killed again in the frame it died leaves one wreck.
    if (data == nullptr || (world_of(*data).base.flags & OBJ_DYING) != 0) return 0;
    // The parent class handles the kill first; the wreck is then built from this object's
    // orientation and shape name, before kill_object is called on it.
    class_chain_send1(class_a_mobile, id);
    if (!data->disappear) {
        WorldData& world = world_of(*data);
        const int32_t wreck = new_dead(id, world.orientation, world.shape != nullptr ? world.shape->name : nullptr);
        if (DeadData* dead = dead_data(wreck)) {
            // The wreck takes over the piece's clip state, so it is cut at the same water plane.
            dead->water_clip = data->water_clip;
            std::memcpy(dead->clip_plane, data->clip_plane, sizeof dead->clip_plane);
        }
    }
    video_record_removal(id);
    kill_object(id);
    return id;
}

intptr_t debris_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DebrisData* data = debris_data(id);
    if (data == nullptr) return 0;
    draw_wreck_shape(id, world_of(*data), data->water_clip);
    return 0;
}

// The water plane the piece is drawn cut at, while it is.
intptr_t debris_get_clip_plane(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DebrisData* data = debris_data(id);
    // The result points into the object's own data, so it is no copy and must not be kept beyond
    // the object.
    return data != nullptr && data->water_clip ? reinterpret_cast<intptr_t>(data->clip_plane) : 0;
}

// The parent's part is written first, then four numbers, one a line. debris_load_state must read
// them in the same order. The water clip is left out, as debris_update works it out again.
intptr_t debris_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    DebrisData* data = debris_data(id);
    if (data == nullptr || class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    return world_printf(out, "%ld\n%ld\n%ld\n%ld\n", long{data->kind}, long{data->disappear}, long{data->spare},
                        long{data->bounce_count})
               ? id
               : 0;
}

intptr_t debris_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    DebrisData* data = debris_data(id);
    if (data == nullptr || class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    int values[4] = {};
    // All four are read before any is stored, so a short file leaves this class's fields as they
    // were.
    for (int& value : values)
        if (!sfread_int(in, &value)) return 0;
    data->kind = values[0];
    data->disappear = values[1];
    data->spare = values[2];
    data->bounce_count = values[3];
    return id;
}

void announce(int32_t id) {
    uint8_t letter[DEBRIS_LETTER_LENGTH] = {};
    // A piece whose shape name does not fit the letter stays local and nothing is sent.
    if (!fill_debris_letter(id, letter)) return;
    send_ghost_letter(0, letter, DEBRIS_LETTER_LENGTH, LETTER_SEND_FLAGS, LETTER_SHARE);  // batched when batching
}

}  // namespace

// Null for an id without an instance and for objects of other classes; the methods here rely on
// that check before touching the data.
DebrisData* debris_data(int32_t id) {
    DebrisData* data = instance_as<DebrisData>(id);
    return data != nullptr && is_of_class(id, class_debris) ? data : nullptr;
}

// Layout in bytes: tag 0, player 4, object id 8, position 10, velocity 22, angles 34, spin 40,
// shape name 46, flags 60. debris_object_handler reads the same offsets, so both must change
// together.
bool fill_debris_letter(int32_t id, uint8_t* letter) {
    DebrisData* data = debris_data(id);
    if (data == nullptr || letter == nullptr) return false;
    WorldData& world = world_of(*data);
    const char* name = world.shape != nullptr ? world.shape->name : "";
    const size_t length = std::strlen(name);
    // Equal length is refused too, because the terminating zero must fit; the memset below
    // supplies it.
    if (length >= DEBRIS_LETTER_NAME_SIZE) return false;
    std::memset(letter, 0, DEBRIS_LETTER_LENGTH);
    put32(letter, DEBRIS_LETTER);
    put32(letter + 4, static_cast<uint32_t>(local_player_id));
    put16(letter + 8, static_cast<uint32_t>(id));
    const int32_t* w = words(*data);
    for (int i = 0; i < 3; ++i) {
        put32(letter + 10 + 4 * i, static_cast<uint32_t>((&world.base.x)[i]));
        put32(letter + 22 + 4 * i, static_cast<uint32_t>(w[DEBRIS_VELOCITY_WORD + i]));
    }
    int32_t angles[3] = {};
    matrix_to_angles(world.orientation, angles);
    for (int i = 0; i < 3; ++i) {
        put16(letter + 34 + 2 * i, static_cast<uint32_t>(angles[i]));
        // Spin travels in 16 bits and the handler extends its sign: -300 is sent as 65236 and read
        // back as -300. Only values from -32768 to 32767 survive the trip.
        put16(letter + 40 + 2 * i, static_cast<uint32_t>(w[DEBRIS_SPIN_WORD + i]));
    }
    std::memcpy(letter + 46, name, length);
    // The disappear bit is set whatever the piece's own setting, so a receiver's copy leaves no
    // wreck when it is killed.
    const int32_t flags = (data->kind ? LETTER_FLAG_KIND : 0) | LETTER_FLAG_DISAPPEAR | (data->spare ? LETTER_FLAG_SPARE : 0);
    put32(letter + 60, static_cast<uint32_t>(flags));
    return true;
}

// Creates a piece and returns its id, or 0 when no object could be made. Velocity and spin may be
// null for zero, a null matrix means unrotated, and a null position leaves the coordinates as
// new_object set them.
int32_t new_debris(const char* shape_name, const int32_t* position, const Matrix* matrix, const int32_t* velocity,
                   const int32_t* spin, int32_t kind, int32_t disappear, int32_t spare, int32_t announce_it) {
    if (class_debris == nullptr) return 0;
    const int32_t id = new_object(class_debris);
    DebrisData* data = debris_data(id);
    if (data == nullptr) return 0;
    WorldData& world = world_of(*data);
    int32_t* w = words(*data);
    if (position != nullptr) {
        world.base.x = position[0];
        world.base.y = position[1];
        world.base.z = position[2];
    }
    world.matrix = matrix != nullptr ? *matrix : identity_matrix;
    // Orientation points at the object's own matrix, so the turns made by fly show in drawing and
    // in the wreck.
    world.orientation = &world.matrix;
    for (int i = 0; i < 3; ++i) {
        w[DEBRIS_VELOCITY_WORD + i] = velocity != nullptr ? velocity[i] : 0;
        w[DEBRIS_SPIN_WORD + i] = spin != nullptr ? spin[i] : 0;
    }
    data->kind = kind;
    data->disappear = disappear;
    data->spare = spare;
    world.shape = shape_name != nullptr ? get_shape(shape_name) : nullptr;
    set_object_extents(id);
    video_record_object(id);
    attach_object(id);
    const int32_t h = ground_height(world.base.x, world.base.z);
    // Sets the clip plane already at creation, so a piece starting in water is cut correctly even
    // if drawn before its first update.
    if (get_terrain_class(world.base.x, world.base.z) == TERRAIN_CLASS_WATER &&
        int64_t{world.base.y} <= int64_t{h} + DEBRIS_WATER_BAND) {
        data->water_clip = 1;
        set_water_plane(data->clip_plane, h);
    }
    // Comes last because the letter is filled from the finished object.
    if (announce_it) announce(id);
    return id;
}

// Returns 1 in every case, also for letters it ignores. The length is checked before the tag is
// read, and again before the fields are.
int debris_object_handler(const uint8_t* letter, int32_t length) {
    if (letter == nullptr || length < 4 || get32(letter) != DEBRIS_LETTER) return 1;
    if (length < DEBRIS_LETTER_LENGTH) {
        debug_trace("NETWARN", "debris letter of %d bytes ignored", length);
        return 1;
    }
    char name[DEBRIS_LETTER_NAME_SIZE];
    std::memcpy(name, letter + 46, sizeof name);
    // The name comes from another machine, so a terminator must be found inside the field before
    // it is used as text. Empty names are dropped as well, which includes letters for pieces
    // without a shape.
    if (std::memchr(name, '\0', sizeof name) == nullptr || name[0] == '\0' || !letter_shape_exists(name)) {
        debug_trace("NETWARN", "debris letter with an unknown shape ignored");
        return 1;
    }
    int32_t position[3], velocity[3], spin[3];
    for (int i = 0; i < 3; ++i) {
        position[i] = get32(letter + 10 + 4 * i);
        velocity[i] = get32(letter + 22 + 4 * i);
        spin[i] = static_cast<int16_t>(get16(letter + 40 + 2 * i));
    }
    const Angles angles{static_cast<int16_t>(get16(letter + 34)), static_cast<int32_t>(get16(letter + 36)),
                        static_cast<int32_t>(get16(letter + 38))};
    Matrix matrix = identity_matrix;
    matrix_set_angles(&matrix, angles);
    const int32_t flags = get32(letter + 60);
    // The final 0 keeps the received piece from being announced again, which would send it back
    // and forth between players.
    new_debris(name, position, &matrix, velocity, spin, flags & LETTER_FLAG_KIND ? 1 : 0,
               flags & LETTER_FLAG_DISAPPEAR ? 1 : 0, flags & LETTER_FLAG_SPARE ? 1 : 0, 0);
    return 1;
}

// The class inherits from class_a_mobile, so that class must have been created first.
int init_debris_class() {
    class_debris = create_class(sizeof(ClassRecord), "Debris", sizeof(DebrisData), class_a_mobile);
    ClassRecord* c = class_debris;
    declare_method(c, "update", 1, debris_update);
    declare_method(c, "save_state", 2, debris_save_state);
    declare_method(c, "load_state", 2, debris_load_state);
    declare_method(c, "kill", 1, debris_kill);
    declare_method(c, "remove", 1, recycling_remove);
    declare_method(c, "draw", 1, debris_draw);
    declare_method(c, "get_clip_plane", 1, debris_get_clip_plane);
    declare_method(c, "update_ghost", 1, nullptr);
    declare_method(c, "update_letter", 3, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    return 1;
}
