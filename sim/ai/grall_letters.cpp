// The armed vehicles' network letters: 15 announces a vehicle with its
// turret and barrel (its ghost is made from it), 16 moves a ghost and its
// parts. Both are outside input: lengths, names, sides and types are
// checked before use; a part whose shape is not there is left unmade.
#include <algorithm>
#include <cstring>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/grall_local.h"
#include "sim/ai/grunit_local.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/matrix_angles.h"
#include "sim/network/letter_receivers.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/common.h"
#include "sim/objects/emitters.h"
#include "sim/objects/ghosts.h"
#include "sim/objects/letter_bytes.h"

namespace {

// Letter 15.
constexpr int POSITION = 10;
// Offsets are in bytes. The letter number is read at 0, the player at 4 and the sender's id at 8;
// three 32-bit coordinates from 10 end just before this field.
constexpr int MATRIX = 22;
constexpr int SOUND_A = 70;
constexpr int SOUND_B = 72;
constexpr int SAMPLE = 74;
constexpr int SHAPE = 82;
// Width of each shape name field: 82 + 13 reaches the side at 95, and the turret's name at 103
// runs up to the barrel's at 116. Changing it moves every later field.
constexpr int NAME_SIZE = 13;
constexpr int SIDE = 95;
constexpr int OBJECT_TYPE = 101;
constexpr int TURRET_SHAPE = 103;
constexpr int BARREL_SHAPE = 116;
constexpr int TURRET_OFFSET = 129;
constexpr int BARREL_OFFSET = 135;
constexpr int TURRET_ANGLE = 141;
// The last field: 143 plus two bytes makes the letter length of 145, which the receiver demands
// before reading anything.
constexpr int ELEVATION = 143;
// The side is sent in two bits, so a letter can carry 3, which the receiver refuses.
constexpr int32_t SIDES = 3;
// Stands in the name field for a part the vehicle does not have; ghost_part takes it as nothing to
// make and gives no warning.
constexpr const char* NO_PART = "NULL";
constexpr float GHOST_VOLUME = 0.2f;
// Letter 16.
constexpr int ANGLES = 22;
// The three angles end at 28, and the two bytes before this field stay zero from the fill's
// memset.
constexpr int UPDATE_TURRET = 30;
constexpr int UPDATE_ELEVATION = 32;

// Limits rather than wraps, so 40000 is sent as 32767, while -5 goes out as 65531 and is read back
// as -5 by get16s.
uint32_t as_int16(int32_t v) { return static_cast<uint32_t>(static_cast<uint16_t>(std::clamp(v, -32768, 32767))); }

const char* part_shape_name(int32_t part) {
    const WorldData* w = part != 0 ? world_data(part) : nullptr;
    return w != nullptr && w->shape != nullptr ? w->shape->name : NO_PART;
}

void angles_of(const WorldData& w, int32_t* angles) {
    matrix_to_angles(w.orientation != nullptr ? w.orientation : &w.matrix, angles);
}

// Returns 0 both for an absent part and for a shape not found here, so the vehicle's ghost still
// exists without that part.
int32_t ghost_part(int32_t host, const char* shape, int32_t a, int32_t b, int32_t c, int32_t follows_hull) {
    if (std::strcmp(shape, NO_PART) == 0) return 0;
    if (!letter_shape_exists(shape)) {
        debug_trace("NETWARN", "armed vehicle ghost %d: part shape %s not there", host, shape);
        return 0;
    }
    const int32_t angles[3] = {a, b, c};
    return new_grartic(host, shape, angles, follows_hull);
}

void ghost_sound(int32_t id, GrallData& g, const uint8_t* letter) {
    char sample[GHOST_SAMPLE_NAME_SIZE + 5] = {};
    // A name that fills its field has no terminating zero, so the search is bounded by the field
    // size and that size serves as the length. An empty name means no sound.
    const auto* end = static_cast<const uint8_t*>(std::memchr(letter + SAMPLE, 0, GHOST_SAMPLE_NAME_SIZE));
    const size_t length = end != nullptr ? static_cast<size_t>(end - (letter + SAMPLE)) : GHOST_SAMPLE_NAME_SIZE;
    if (length == 0) return;
    std::memcpy(sample, letter + SAMPLE, length);
    // Five bytes, so the terminating zero is copied too; the buffer's five extra bytes hold
    // exactly this after a name of full length.
    std::memcpy(sample + length, ".wav", 5);
    // The distances travel in units of 1024, so a field of 50 becomes 51200. Even 65535 shifted
    // this way fits in 32 bits. Index 0 means the sample was not found, and no sound is attached.
    if (const int index = get_sound_sample(sample); index != 0)
        g.grunit.animate.amobile.sound =
            new_ambient_sound(id, index, GHOST_VOLUME, static_cast<int32_t>(get16(letter + SOUND_A)) << 10,
                              static_cast<int32_t>(get16(letter + SOUND_B)) << 10);
}

// Compares exactly, without a tolerance, so a difference of one unit in position or angle is
// enough to send.
bool changed_since_sent(const GrallData& g, const WorldData& w, const int32_t* angles) {
    for (int i = 0; i < 3; ++i)
        if ((&w.base.x)[i] != g.sent_position[i] || angles[i] != g.sent_angles[i]) return true;
    return g.turret_angle != g.sent_turret_angle || g.elevation != g.sent_elevation;
}

}  // namespace

// Names go in first because they are the only step that can fail after the opening checks; a false
// result means the buffer is not a usable letter. Clearing it beforehand keeps unused bytes at
// zero.
bool fill_grall_letter(int32_t id, uint8_t* letter) {
    const GrallData* g = grall_data(id);
    if (g == nullptr || letter == nullptr || g->grunit.animate.amobile.ghost) return false;
    const AMobileData& a = g->grunit.animate.amobile;
    const WorldData& w = a.mobile.world;
    std::memset(letter, 0, GRALL_NEW_GHOST_LETTER_LENGTH);
    // A vehicle without a shape is announced with an empty name, which new_grall_ghost refuses.
    const char* shape = w.shape != nullptr ? w.shape->name : "";
    if (!put_name(letter + SHAPE, NAME_SIZE, shape) ||
        !put_name(letter + TURRET_SHAPE, NAME_SIZE, part_shape_name(g->turret_part)) ||
        !put_name(letter + BARREL_SHAPE, NAME_SIZE, part_shape_name(g->barrel_part))) {
        debug_trace("NETWARN", "armed vehicle %d: shape names too long to announce", id);
        return false;
    }
    put_letter_header(letter, GRALL_NEW_GHOST_LETTER, local_player_id, id);
    for (int i = 0; i < 3; ++i) put32(letter + POSITION + 4 * i, static_cast<uint32_t>((&w.base.x)[i]));
    const Matrix& m = w.orientation != nullptr ? *w.orientation : w.matrix;
    for (size_t i = 0; i < m.m.size(); ++i) put32(letter + MATRIX + 4 * static_cast<int>(i), static_cast<uint32_t>(m.m[i]));
    if (const ObjectSound* sound = a.sound) {
        // Dropping ten bits loses anything below 1024 units: 51200 is sent as 50, and so is 52000.
        put16(letter + SOUND_A, static_cast<uint32_t>(std::clamp(sound->attenuation_start >> 10, 0, 65535)));
        put16(letter + SOUND_B, static_cast<uint32_t>(std::clamp(sound->attenuation_end >> 10, 0, 65535)));
        char base[SAMPLE_BASE_NAME_MAX + 1] = {};
        sound_sample_base_name(sound->sample, base);
        // No terminator is written when the name fills the field; ghost_sound reads it with that
        // in mind.
        std::memcpy(letter + SAMPLE, base, std::min<size_t>(std::strlen(base), GHOST_SAMPLE_NAME_SIZE));
    }
    letter[SIDE] = static_cast<uint8_t>(a.common.side & 3);
    put16(letter + OBJECT_TYPE, static_cast<uint32_t>(a.common.type));
    for (int i = 0; i < 3; ++i) {
        put16(letter + TURRET_OFFSET + 2 * i, as_int16(g->turret_offset[i]));
        put16(letter + BARREL_OFFSET + 2 * i, as_int16(g->barrel_offset[i]));
    }
    put16(letter + TURRET_ANGLE, as_int16(g->turret_angle));
    put16(letter + ELEVATION, as_int16(g->elevation));
    return true;
}

// Every check on the letter comes before the object is created, so a refused letter leaves nothing
// behind to clean up.
int32_t new_grall_ghost(const uint8_t* letter, int32_t length) {
    if (letter == nullptr || length < GRALL_NEW_GHOST_LETTER_LENGTH || get32(letter) != GRALL_NEW_GHOST_LETTER) {
        debug_trace("NETWARN", "armed vehicle letter of %d bytes refused", length);
        return 0;
    }
    const int32_t side = letter[SIDE] & 3;
    const auto type = static_cast<int32_t>(get16(letter + OBJECT_TYPE));
    char shape[NAME_SIZE], turret[NAME_SIZE], barrel[NAME_SIZE];
    if (side >= SIDES || type >= OBTYPE_COUNT || !get_name(letter + SHAPE, NAME_SIZE, shape) ||
        !get_name(letter + TURRET_SHAPE, NAME_SIZE, turret) || !get_name(letter + BARREL_SHAPE, NAME_SIZE, barrel) ||
        shape[0] == '\0' || !letter_shape_exists(shape)) {
        debug_trace("NETWARN", "armed vehicle letter: no ghost (side %d, type %d)", side, type);
        return 0;
    }
    const int32_t id = class_grall != nullptr ? new_object(class_grall) : 0;
    GrallData* g = grall_data(id);
    if (g == nullptr) return 0;
    AMobileData& a = g->grunit.animate.amobile;
    WorldData& w = a.mobile.world;
    // Set before the object is attached. The fill functions refuse ghosts, so this copy is not
    // announced or updated from here as if it were a local vehicle.
    a.ghost = 1;
    a.owning_player = get32(letter + 4);
    a.remote_id = static_cast<int32_t>(get16(letter + 8));
    for (int i = 0; i < 3; ++i) (&w.base.x)[i] = get32(letter + POSITION + 4 * i);
    for (size_t i = 0; i < w.matrix.m.size(); ++i) w.matrix.m[i] = get32(letter + MATRIX + 4 * static_cast<int>(i));
    // Points at the ghost's own matrix, which the letter has just filled.
    w.orientation = &w.matrix;
    w.shape = get_shape(shape);
    a.common.side = side;
    a.common.type = type;
    for (int i = 0; i < 3; ++i) {
        g->turret_offset[i] = get16s(letter + TURRET_OFFSET + 2 * i);
        g->barrel_offset[i] = get16s(letter + BARREL_OFFSET + 2 * i);
    }
    g->turret_angle = get16s(letter + TURRET_ANGLE);
    g->elevation = get16s(letter + ELEVATION);
    // grartic_special_update kills a part whose host has no strength left, so the ghost needs a
    // value above zero to keep its turret and barrel.
    object_strength(w) = 1;
    // 4500 cs is 45 seconds; the update handler sets it back to this value with each letter it
    // accepts.
    a.silence_time = GRALL_GHOST_SILENCE;
    ghost_sound(id, *g, letter);
    set_object_extents(id);
    attach_object(id);
    video_record_object(id);
    // Ties the sender's player and id to the local id, as the two machines number their objects
    // separately.
    bind_remote_id(a.remote_id, a.owning_player, id);
    // Parts come last, once the host has its offsets, angles and strength, which they take their
    // pose from.
    const int32_t turret_part = ghost_part(id, turret, 0, g->turret_angle, 0, 1);
    // The data is looked up again after each part is made instead of reusing a pointer from before
    // a call that creates objects.
    if ((g = grall_data(id)) != nullptr) g->turret_part = turret_part;
    const int32_t barrel_part = ghost_part(id, barrel, 0, g->barrel_offset[1], g->barrel_offset[2], 0);
    if ((g = grall_data(id)) != nullptr) g->barrel_part = barrel_part;
    return id;
}

bool fill_grall_update_letter(int32_t id, uint8_t* letter) {
    const GrallData* g = grall_data(id);
    if (g == nullptr || letter == nullptr || g->grunit.animate.amobile.ghost) return false;
    const WorldData& w = g->grunit.animate.amobile.mobile.world;
    std::memset(letter, 0, GRALL_UPDATE_LETTER_LENGTH);
    put_letter_header(letter, GRALL_UPDATE_LETTER, local_player_id, id);
    for (int i = 0; i < 3; ++i) put32(letter + POSITION + 4 * i, static_cast<uint32_t>((&w.base.x)[i]));
    int32_t angles[3] = {};
    angles_of(w, angles);
    // Wrapped rather than limited, because these are full-circle angles: 40000 is read back as
    // -25536, which is the same direction. Limiting it to 32767 would turn the ghost.
    for (int i = 0; i < 3; ++i) put16(letter + ANGLES + 2 * i, static_cast<uint32_t>(static_cast<uint16_t>(angles[i])));
    put16(letter + UPDATE_TURRET, as_int16(g->turret_angle));
    put16(letter + UPDATE_ELEVATION, as_int16(g->elevation));
    return true;
}

// Only the length is checked before the letter is passed on; grall_update_letter_handler checks
// the letter number and that the object is a ghost.
int32_t grall_update_letter(const uint8_t* letter, int32_t length) {
    if (letter == nullptr || length < GRALL_UPDATE_LETTER_LENGTH) return 0;
    return update_letter_to_object(letter, length);
}

intptr_t grall_update_letter_handler(int32_t id, intptr_t letter_arg, intptr_t length, intptr_t, intptr_t) {
    const auto* letter = reinterpret_cast<const uint8_t*>(letter_arg);
    GrallData* g = grall_data(id);
    if (g == nullptr || letter == nullptr || length < GRALL_UPDATE_LETTER_LENGTH ||
        get32(letter) != GRALL_UPDATE_LETTER)
        return 0;
    AMobileData& a = g->grunit.animate.amobile;
    // A vehicle that is not a ghost is left untouched, so a letter cannot move one run on this
    // machine.
    if (!a.ghost) return 0;
    ++received_update_count;
    a.silence_time = GRALL_GHOST_SILENCE;
    WorldData& w = a.mobile.world;
    for (int i = 0; i < 3; ++i) (&w.base.x)[i] = get32(letter + POSITION + 4 * i);
    matrix_from_angles(&w.matrix, Angles{get16s(letter + ANGLES), get16s(letter + ANGLES + 2), get16s(letter + ANGLES + 4)});
    w.orientation = &w.matrix;
    // Only the host's angles are stored. The turret and barrel are placed from them when
    // grartic_special_update next runs, so the letter needs no positions for the parts.
    g->turret_angle = get16s(letter + UPDATE_TURRET);
    g->elevation = get16s(letter + UPDATE_ELEVATION);
    return id;
}

// Returns 1 when the letter was built and handed over for sending, and 0 for a ghost or for names
// that did not fit.
intptr_t grall_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t) {
    uint8_t letter[GRALL_NEW_GHOST_LETTER_LENGTH];
    if (!fill_grall_letter(id, letter)) return 0;
    send_ghost_letter(static_cast<int32_t>(player), letter, GRALL_NEW_GHOST_LETTER_LENGTH, GHOST_LETTER_FLAGS,
                      ANNOUNCE_SHARE);
    return 1;
}

intptr_t grall_broadcast_ghost_update(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t) {
    GrallData* g = grall_data(id);
    if (g == nullptr || g->grunit.animate.amobile.ghost) return 0;
    const WorldData& w = g->grunit.animate.amobile.mobile.world;
    int32_t angles[3] = {};
    angles_of(w, angles);
    g->update_countdown -= frame_delta;
    // A changed vehicle is sent at once; an unchanged one only when the countdown has run out, so
    // a ghost standing still is refreshed too.
    if (g->update_countdown > 0 && !changed_since_sent(*g, w, angles)) return 0;
    uint8_t letter[GRALL_UPDATE_LETTER_LENGTH];
    if (!fill_grall_update_letter(id, letter)) return 0;
    if (!send_ghost_letter(static_cast<int32_t>(player), letter, GRALL_UPDATE_LETTER_LENGTH, GHOST_LETTER_FLAGS,
                           UPDATE_SHARE))
        return 0;
    // Recorded only after a successful send. After a failed one the old values and the expired
    // countdown remain, so the next call tries again.
    for (int i = 0; i < 3; ++i) {
        g->sent_position[i] = (&w.base.x)[i];
        g->sent_angles[i] = angles[i];
    }
    g->sent_turret_angle = g->turret_angle;
    g->sent_elevation = g->elevation;
    // The random share keeps vehicles from refreshing in step: a value of 10240 adds 10 and gives
    // 1135 cs.
    g->update_countdown = next_random_value() / 1024 + GRALL_REFRESH_TIME;
    return 1;
}
