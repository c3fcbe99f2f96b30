// Ghosts of both game bases: the letters that announce, update and mirror
// objects between players, and the ghost step with dead reckoning.
#include "sim/objects/ghosts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/matrix_angles.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/common.h"
#include "sim/objects/emitters.h"
#include "sim/objects/letter_bytes.h"
#include "sim/terrain/terrain.h"

namespace {

// Offsets in letters 10 and 11.
constexpr int NEW_POSITION = 10;
// Three 4-byte coordinates fill bytes 10 to 21, and the 48 bytes from here to the attenuation
// fields leave room for twelve 32-bit words.
constexpr int NEW_MATRIX = 22;
constexpr int NEW_ATTENUATION_START = 70;
constexpr int NEW_ATTENUATION_END = 72;
constexpr int NEW_SAMPLE = 74;
constexpr int NEW_SHAPE = 82;
// The 13-byte shape field pushes this to an odd offset, so the value must go through get32 and
// put32, not an aligned pointer.
constexpr int NEW_FLAGS = 95;
constexpr int NEW_STAMP = 99;
constexpr int NEW_TYPE = 101;
// Offsets in letter 12.
constexpr int UPDATE_POSITION = 10;
constexpr int UPDATE_ANGLES = 22;
constexpr int UPDATE_STAMP = 28;
// Offsets in letter 33.
constexpr int HIT_DAMAGE = 10;
constexpr int HIT_WEAPON = 14;
constexpr int HIT_KILLER = 16;
constexpr int HIT_FLAGS = 18;

// Two bits can hold 0 to 3, but only 0 to 2 are sides, so read_new_ghost still has to refuse 3
// after masking.
constexpr int32_t SIDE_MASK = 3;
constexpr int32_t SIDE_COUNT = 3;
constexpr int32_t BULLET_FIRST_UPDATES = 5;
constexpr int32_t BULLET_LATER_SHARE = 12;
constexpr int32_t TERRAIN_BLOCK_FRAMES = 15;  // low four bits

int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The shortest way between two 16-bit angles, either way round.
int32_t angle_step(int32_t to, int32_t from) { return static_cast<int16_t>(static_cast<uint16_t>(to - from)); }

// A position and its angles read at one moment, so that two readings can be subtracted to give
// rates.
struct Motion {
    int32_t position[3];
    int32_t angles[3];  // pitch, heading, roll as 16-bit angles
};

// Uses the matrix that orientation points to, or the object's own when there is none. The angles
// are cut to 0..65535, so -1 becomes 65535 and compares equal to the 16-bit values in the letters.
Motion current_motion(const WorldData& world) {
    Motion m{};
    m.position[0] = world.base.x;
    m.position[1] = world.base.y;
    m.position[2] = world.base.z;
    matrix_to_angles(world.orientation != nullptr ? world.orientation : &world.matrix, m.angles);
    for (int32_t& a : m.angles) a = static_cast<uint16_t>(a);
    return m;
}

// Orientation is pointed at the object's own matrix before that matrix is rebuilt, so afterwards
// the two always agree, whatever orientation pointed to before.
void set_orientation(WorldData& world, const int32_t* angles) {
    world.orientation = &world.matrix;
    matrix_from_angles(&world.matrix, Angles{static_cast<int16_t>(angles[0]), static_cast<uint16_t>(angles[1]),
                                             static_cast<uint16_t>(angles[2])});
}

// The Mobile part's angles: pitch signed, heading and roll unsigned.
void store_angles(int32_t* words, const int32_t* angles) {
    // The same 16 bits read differently by axis: 0xF000 is kept as -4096 for pitch but as 61440
    // for heading or roll.
    words[MOBILE_ANGLE_WORD] = static_cast<int16_t>(angles[0]);
    words[MOBILE_ANGLE_WORD + 1] = static_cast<uint16_t>(angles[1]);
    words[MOBILE_ANGLE_WORD + 2] = static_cast<uint16_t>(angles[2]);
}

// Below the ground a ghost is raised onto it.
void keep_above_terrain(BaseData& base) {
    const int32_t h = get_terrain_height(base.x, base.z);
    if (h != NO_HEIGHT && base.y < h) base.y = h;
}

// The elapsed time the senders share: frames since it was last computed
// times the frame time; 1 until first computed.
int32_t elapsed_cs = 1;
int32_t elapsed_frame = 0;
bool elapsed_known = false;

// The first call only notes the frame and returns 1. Later, the first call in a new frame
// recomputes the value and the other calls in that frame get the same one. Three frames at a
// frame_delta of 4 give 12. The result is at least 1, even if the frame counter went back, so
// callers can divide by it.
int32_t shared_elapsed() {
    if (!elapsed_known) {
        elapsed_known = true;
        elapsed_frame = clock_frames;
        return elapsed_cs;
    }
    if (clock_frames != elapsed_frame) {
        const int64_t frames = std::max<int64_t>(1, int64_t{clock_frames} - elapsed_frame);
        elapsed_cs = saturate(std::max<int64_t>(1, frames * std::max(frame_delta, 1)));
        elapsed_frame = clock_frames;
    }
    return elapsed_cs;
}

bool no_shape_name(const char* name) { return std::strcmp(name, GHOST_NO_SHAPE) == 0 || strcasecmp(name, "nil") == 0; }

// Climbs from the class through its parents, so a class derived from the named one matches too; a
// null class gives false.
bool class_named(const ClassRecord* c, const char* name) {
    for (; c != nullptr; c = c->parent)
        if (strcasecmp(c->name, name) == 0) return true;
    return false;
}

// What a creation letter holds once checked.
struct NewGhost {
    // The remote id is the sender's own number for the object. It means something only together
    // with the sender, as two players may use the same number.
    int32_t sender, remote_id;
    int32_t position[3];
    Matrix matrix;
    int32_t attenuation_start, attenuation_end;  // metres
    char sample[GHOST_SAMPLE_NAME_SIZE + 5];      // with ".wav"; empty for none
    char shape[GHOST_SHAPE_NAME_SIZE];            // empty for none
    int32_t side, type, stamp;
};

// Checks everything before an object is made, so a refused letter leaves nothing to undo. The
// contents of out may be half filled and must be used only when this returns true.
bool read_new_ghost(const uint8_t* letter, int32_t length, int32_t type, NewGhost& out) {
    if (letter == nullptr || length < NEW_GHOST_LETTER_LENGTH || get32(letter) != type) return false;
    out = NewGhost{};
    out.sender = get32(letter + 4);
    out.remote_id = static_cast<int32_t>(get16(letter + 8));
    for (int i = 0; i < 3; ++i) out.position[i] = get32(letter + NEW_POSITION + 4 * i);
    for (size_t i = 0; i < out.matrix.m.size(); ++i) out.matrix.m[i] = get32(letter + NEW_MATRIX + 4 * static_cast<int>(i));
    out.attenuation_start = static_cast<int32_t>(get16(letter + NEW_ATTENUATION_START));
    out.attenuation_end = static_cast<int32_t>(get16(letter + NEW_ATTENUATION_END));
    // A sample name may fill its whole field without a terminator; the length is then the field
    // size. The 5 extra bytes in NewGhost::sample hold ".wav" and its terminator even in that
    // case.
    const void* end = std::memchr(letter + NEW_SAMPLE, '\0', GHOST_SAMPLE_NAME_SIZE);
    const size_t sample_length =
        end != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(end) - (letter + NEW_SAMPLE)) : GHOST_SAMPLE_NAME_SIZE;
    if (sample_length > 0) {
        std::memcpy(out.sample, letter + NEW_SAMPLE, sample_length);
        std::memcpy(out.sample + sample_length, ".wav", 5);
    }
    // Unlike the sample, the shape must have its terminator inside the field, because the field is
    // copied whole and then used as a C string.
    if (std::memchr(letter + NEW_SHAPE, '\0', GHOST_SHAPE_NAME_SIZE) == nullptr) {
        debug_trace("NETWARN", "ghost letter %d: shape name without its end refused", type);
        return false;
    }
    std::memcpy(out.shape, letter + NEW_SHAPE, GHOST_SHAPE_NAME_SIZE);
    // The names for "no shape" have to be tested first: letter_shape_exists rejects "nil", so a
    // ghost without a shape would otherwise be refused.
    if (no_shape_name(out.shape)) {
        out.shape[0] = '\0';
    } else if (!letter_shape_exists(out.shape)) {
        debug_trace("NETWARN", "ghost letter %d: no shape \"%s\" here, no ghost", type, out.shape);
        return false;
    }
    const int32_t flags = get32(letter + NEW_FLAGS);
    out.side = flags & SIDE_MASK;
    if (out.side >= SIDE_COUNT) {
        debug_trace("NETWARN", "ghost letter %d: side %d refused", type, out.side);
        return false;
    }
    out.stamp = static_cast<int32_t>(get16(letter + NEW_STAMP));
    // Sign extension turns 0xFFFF into -1, which the range check below refuses.
    out.type = static_cast<int16_t>(get16(letter + NEW_TYPE));
    if (out.type < 0 || out.type >= OBTYPE_COUNT) {
        debug_trace("NETWARN", "ghost letter %d: object type %d refused", type, out.type);
        return false;
    }
    return true;
}

// The steps both creators share, up to attaching the object (its update
// count starts at 0 with the new instance).
void place_new_ghost(int32_t id, const NewGhost& g, WorldData& world, CommonRecord& common) {
    GhostFields fields{};
    if (ghost_fields(id, fields)) {
        *fields.ghost = 1;
        *fields.owning_player = g.sender;
        *fields.remote_id = g.remote_id;
    }
    // These values come straight from the letter; new_world_ghost then raises its object onto the
    // ground, while new_mobile_ghost keeps the height as sent.
    world.base.x = g.position[0];
    world.base.y = g.position[1];
    world.base.z = g.position[2];
    world.matrix = g.matrix;
    // Must point at the object's own copy of the matrix. The NewGhost is a local of the creator
    // and is gone once that returns.
    world.orientation = &world.matrix;
    world.shape = g.shape[0] != '\0' ? get_shape(g.shape) : nullptr;
    common.side = g.side;
    common.type = g.type;
}

// Runs after place_new_ghost, so position, matrix, shape and type are already set when the extents
// are worked out and the object is attached.
void attach_new_ghost(int32_t id, const NewGhost& g, CommonRecord& common) {
    set_object_extents(id);
    attach_object(id);
    video_record_object(id);
    // The letter carries metres and the emitter takes world units, 1024 to the metre: 500 m
    // becomes 512000. If no sample is found the ghost is still made, only without the sound.
    if (g.sample[0] != '\0') {
        const int sample = get_sound_sample(g.sample);
        if (sample != 0)
            common.ambient = new_ambient_sound(id, sample, 1.0f, saturate(int64_t{g.attenuation_start} * 1024),
                                               saturate(int64_t{g.attenuation_end} * 1024));
    }
    // Pairs the sender's number with the local id, the pair that apply_hit_letter later looks up
    // to find the weapon and killer on this machine.
    bind_remote_id(g.remote_id, g.sender, id);
}

bool is_bullet(int32_t id) {
    const ObjectRecord* record = object_record(id);
    return record != nullptr && class_named(record->object_class, "Bullet");
}

// The reverse of the scaling in attach_new_ghost. Part metres are dropped, so 1535 units travel as
// 1 m, and the clamp keeps the result within the letter's 16 bits.
uint32_t attenuation_metres(int32_t units) { return static_cast<uint32_t>(std::clamp(units / 1024, 0, 65535)); }

// Letter 12 of an A_mobile; updates the shared record of what was sent.
intptr_t broadcast_mobile(int32_t id, AMobileData& data, int32_t player) {
    WorldData& world = data.mobile.world;
    // Rates are taken over the shared elapsed time, not a time kept by each object. It is never 0,
    // so the divisions below are defined.
    const int32_t d = shared_elapsed();
    const Motion now = current_motion(world);
    int32_t rates[3], velocity[3];
    for (int i = 0; i < 3; ++i) {
        // angle_step takes the short way across the wrap: from 65000 to 200 is +736, which over 4
        // cs gives a rate of 184. Whole-number division drops any remainder.
        rates[i] = angle_step(now.angles[i], static_cast<uint16_t>(data.last_angles[i])) / d;
        velocity[i] = saturate((int64_t{now.position[i]} - data.last_position[i]) / d);
        // The last angles and position move on at every call, sent or not, so the rates describe
        // the motion since the previous call. The stored velocity and angle_rates change only
        // after a successful send, and so stay what the receivers were last told.
        data.last_angles[i] = static_cast<int16_t>(static_cast<uint16_t>(now.angles[i]));
        data.last_position[i] = now.position[i];
    }
    data.refresh_time = saturate(int64_t{data.refresh_time} - frame_delta);
    // Adds up the absolute differences over the three axes, so a gain on one axis cannot cancel a
    // loss on another.
    int64_t velocity_change = 0, rate_change = 0;
    for (int i = 0; i < 3; ++i) {
        velocity_change += std::llabs(int64_t{velocity[i]} - data.velocity[i]);
        rate_change += std::llabs(int64_t{static_cast<int16_t>(rates[i])} - data.angle_rates[i]);
    }
    // Receivers carry on with the last rates by dead reckoning, so steady motion needs no letter.
    // One goes out when the refresh time has run out or when either change exceeds its limit; a
    // change equal to the limit is still held back.
    if (data.refresh_time > 0 && 100 * velocity_change <= VELOCITY_CHANGE_LIMIT &&
        100 * rate_change <= TURN_CHANGE_LIMIT)
        return 0;
    uint8_t letter[GHOST_UPDATE_LETTER_LENGTH];
    fill_ghost_update_letter(id, letter);
    // A bullet's share grows with the updates already sent: counts 0 to 4 give 2, 4, 6, 8 and 10,
    // and from 5 on it stays at 12.
    int32_t share = UPDATE_SHARE;
    if (is_bullet(id))
        share = data.update_count < BULLET_FIRST_UPDATES ? 2 * std::max(data.update_count, 0) + 2 : BULLET_LATER_SHARE;
    // On failure the refresh time and the sent rates stay as they were, so a refresh that is due
    // is tried again at the next call.
    if (!send_ghost_letter(player, letter, GHOST_UPDATE_LETTER_LENGTH, GHOST_LETTER_FLAGS, share)) return 0;
    // The random part gives objects different intervals, so those announced together do not go on
    // refreshing in the same frame.
    data.refresh_time = MOBILE_REFRESH_TIME + next_random_value() / 1024;
    for (int i = 0; i < 3; ++i) {
        data.velocity[i] = velocity[i];
        data.angle_rates[i] = static_cast<int16_t>(rates[i]);
    }
    ++data.update_count;
    return 1;
}

// For objects that receivers do not dead reckon: any difference in position or angle, however
// small, calls for a letter, and otherwise only the refresh time does.
intptr_t broadcast_world(int32_t id, AWorldData& data, int32_t player) {
    const Motion now = current_motion(data.world);
    data.refresh_time = saturate(int64_t{data.refresh_time} - frame_delta);
    bool changed = false;
    for (int i = 0; i < 3; ++i)
        changed = changed || now.position[i] != data.last_position[i] ||
                  static_cast<uint16_t>(now.angles[i]) != static_cast<uint16_t>(data.last_angles[i]);
    if (data.refresh_time > 0 && !changed) return 0;
    uint8_t letter[GHOST_UPDATE_LETTER_LENGTH];
    fill_ghost_update_letter(id, letter);
    if (!send_ghost_letter(player, letter, GHOST_UPDATE_LETTER_LENGTH, GHOST_LETTER_FLAGS, UPDATE_SHARE)) return 0;
    // Stored only after a successful send, unlike in broadcast_mobile. They are what the receivers
    // last got, so a move whose letter failed still counts as a change next time.
    for (int i = 0; i < 3; ++i) {
        data.last_angles[i] = static_cast<int16_t>(static_cast<uint16_t>(now.angles[i]));
        data.last_position[i] = now.position[i];
    }
    data.refresh_time = WORLD_REFRESH_TIME + next_random_value() / 1024;
    ++data.update_count;
    return 1;
}

// The values of letter 12 as sent: angles 0..65535, and a 16-bit stamp that is 0 when the sender's
// object is an A_world.
struct UpdateLetter {
    int32_t position[3];
    int32_t angles[3];
    int32_t stamp;
};

UpdateLetter read_update(const uint8_t* letter) {
    UpdateLetter u{};
    for (int i = 0; i < 3; ++i) {
        u.position[i] = get32(letter + UPDATE_POSITION + 4 * i);
        u.angles[i] = static_cast<int32_t>(get16(letter + UPDATE_ANGLES + 2 * i));
    }
    u.stamp = static_cast<int32_t>(get16(letter + UPDATE_STAMP));
    return u;
}

// Puts the ghost where the letter says and works out its rates from this letter and the previous
// one, since the letter itself carries none. dead_reckon then uses those rates until the next
// letter.
void apply_mobile_update(AMobileData& data, const UpdateLetter& u) {
    WorldData& world = data.mobile.world;
    int32_t* words = data.mobile.words;
    data.silence_time = MOBILE_GHOST_SILENCE;
    // Tells the next ghost step to show this position as it is, without adding a frame of dead
    // reckoning.
    data.fresh_letter = 1;
    world.base.x = u.position[0];
    world.base.y = u.position[1];
    world.base.z = u.position[2];
    set_orientation(world, u.angles);
    store_angles(words, u.angles);
    // Both stamps are 16 bits. An equal stamp gives 0, and one that has wrapped past 65535 gives a
    // negative difference; in both cases the old rates are kept and nothing is divided by 0.
    const int32_t dt = u.stamp - static_cast<int32_t>(static_cast<uint16_t>(data.last_stamp));
    if (dt > 0) {
        for (int i = 0; i < 3; ++i) {
            // With stamps 20 apart and a move of 1000 units, the velocity becomes 50 units per
            // step of game time.
            data.angle_rates[i] = static_cast<int16_t>(angle_step(u.angles[i], static_cast<uint16_t>(data.last_angles[i])) / dt);
            data.velocity[i] = saturate((int64_t{u.position[i]} - data.last_position[i]) / dt);
            words[MOBILE_VELOCITY_WORD + i] = data.velocity[i];
        }
    }
    // These hold the last letter's values, not the dead reckoned ones, so the next rates are
    // measured from letter to letter and the ghost's own drift does not enter them.
    for (int i = 0; i < 3; ++i) {
        data.last_angles[i] = static_cast<int16_t>(static_cast<uint16_t>(u.angles[i]));
        data.last_position[i] = u.position[i];
    }
    data.last_stamp = u.stamp;
}

// Sets position and angles only. With no rates kept, the ghost stands still between letters, and
// the stamp is not used.
void apply_world_update(AWorldData& data, const UpdateLetter& u) {
    data.silence_time = WORLD_GHOST_SILENCE;
    data.world.base.x = u.position[0];
    data.world.base.y = u.position[1];
    data.world.base.z = u.position[2];
    keep_above_terrain(data.world.base);
    set_orientation(data.world, u.angles);
}

// Moves the ghost one frame on at its last known rates. The pointer steps from x to y and z, so
// these must stay adjacent 32-bit members in that order.
void dead_reckon(AMobileData& data) {
    WorldData& world = data.mobile.world;
    int32_t* position = &world.base.x;
    for (int i = 0; i < 3; ++i) position[i] = saturate(int64_t{position[i]} + int64_t{data.velocity[i]} * frame_delta);
    // From the angles kept with the matrix: read back from the matrix they
    // would lose small turns (its arc cosines are coarse near 0 and 180
    // degrees) and a slowly turning ghost would stop turning.
    int32_t angles[3];
    // The cast wraps the sum to 16 bits: 65500 at a rate of 20 over a frame_delta of 3 comes to
    // 65560, which is kept as 24.
    for (int i = 0; i < 3; ++i)
        angles[i] = static_cast<uint16_t>(int64_t{data.mobile.words[MOBILE_ANGLE_WORD + i]} +
                                          int64_t{data.angle_rates[i]} * frame_delta);
    set_orientation(world, angles);
    store_angles(data.mobile.words, angles);
    // The raised height is written back to the position, so the next step starts from the ground
    // and not from below it.
    keep_above_terrain(world.base);
}

// True on one frame in 16, when the low four bits of the id and the frame counter match. Object 5
// has its turn on frames 5, 21 and 37, which spreads the terrain block updates over the frames.
bool terrain_block_turn(int32_t id) { return ((static_cast<uint32_t>(id) ^ static_cast<uint32_t>(clock_frames)) & TERRAIN_BLOCK_FRAMES) == 0; }

// Silence counts down; false once the ghost has been killed for it.
bool still_heard(int32_t id, int32_t& silence_time) {
    // The kill message may remove the object that holds silence_time. After a false result the
    // caller must return without touching the object's data again.
    silence_time = saturate(int64_t{silence_time} - frame_delta);
    if (silence_time > 0) return true;
    send1(id, amobile_messages.kill_ghost);
    return false;
}

}  // namespace

// After this, the next call of shared_elapsed returns 1 and counts from the frame it is made in.
void reset_ghost_timing() {
    elapsed_cs = 1;
    elapsed_frame = 0;
    elapsed_known = false;
}

// Reads the type from the first four bytes, so the header must be filled in before the call.
// Callers take a result of 0 as not sent.
int send_ghost_letter(int32_t player, const uint8_t* letter, int32_t length, int32_t flags, int32_t share) {
    const int32_t type = get32(letter);
    if (batch_ghost_letters) return add_letter_to_batch(player, type, letter, length, flags, share);
    return send_letter(player, type, letter, length, flags, share);
}

// Returns the new local id, or 0 when the letter is refused or no object could be made. The letter
// is checked before new_object is called.
int32_t new_mobile_ghost(const uint8_t* letter, int32_t length) {
    NewGhost g{};
    if (!read_new_ghost(letter, length, NEW_MOBILE_GHOST_LETTER, g)) return 0;
    const int32_t id = class_a_mobile != nullptr ? new_object(class_a_mobile) : 0;
    AMobileData* data = amobile_data(id);
    if (data == nullptr) return 0;
    place_new_ghost(id, g, data->mobile.world, data->common);
    attach_new_ghost(id, g, data->common);
    // The angle words are filled from the matrix because dead_reckon turns the ghost from these
    // words and never reads the matrix.
    int32_t angles[3];
    matrix_to_angles(&data->mobile.world.matrix, angles);
    store_angles(data->mobile.words, angles);
    for (int i = 0; i < 3; ++i) {
        // Together with the stamp below, these make the creation letter count as the previous one,
        // so the first update already yields a proper velocity.
        data->last_angles[i] = static_cast<int16_t>(static_cast<uint16_t>(angles[i]));
        data->last_position[i] = g.position[i];
    }
    data->silence_time = MOBILE_GHOST_SILENCE;
    data->last_stamp = g.stamp;
    return id;
}

int32_t new_world_ghost(const uint8_t* letter, int32_t length) {
    NewGhost g{};
    if (!read_new_ghost(letter, length, NEW_WORLD_GHOST_LETTER, g)) return 0;
    const int32_t id = class_a_world != nullptr ? new_object(class_a_world) : 0;
    AWorldData* data = aworld_data(id);
    if (data == nullptr) return 0;
    place_new_ghost(id, g, data->world, data->common);
    // Comes before attaching, so that the object is attached at its raised height.
    keep_above_terrain(data->world.base);
    attach_new_ghost(id, g, data->common);
    data->silence_time = WORLD_GHOST_SILENCE;
    return id;
}

// Fills letter 10 or 11 according to the object's base. Ghosts are refused: only the machine that
// owns an object announces it.
bool fill_new_ghost_letter(int32_t id, uint8_t* letter) {
    AMobileData* mobile = amobile_data(id);
    AWorldData* world_base = mobile == nullptr ? aworld_data(id) : nullptr;
    if ((mobile == nullptr && world_base == nullptr) || letter == nullptr) return false;
    if (mobile != nullptr ? mobile->ghost : world_base->ghost) return false;
    WorldData& world = mobile != nullptr ? mobile->mobile.world : world_base->world;
    const CommonRecord& common = mobile != nullptr ? mobile->common : world_base->common;
    const char* shape = world.shape != nullptr ? world.shape->name : GHOST_NO_SHAPE;
    const size_t shape_length = std::strlen(shape);
    // A name as long as the field is refused too, since its last byte is needed for the terminator
    // that read_new_ghost insists on.
    if (shape_length >= static_cast<size_t>(GHOST_SHAPE_NAME_SIZE)) {
        debug_trace("NETWARN", "object %d: shape name \"%s\" too long to announce", id, shape);
        return false;
    }
    // Clearing first gives the shape name its terminator and leaves the sound fields at 0 when
    // there is no ambient sound.
    std::memset(letter, 0, NEW_GHOST_LETTER_LENGTH);
    put_letter_header(letter, mobile != nullptr ? NEW_MOBILE_GHOST_LETTER : NEW_WORLD_GHOST_LETTER, local_player_id, id);
    for (int i = 0; i < 3; ++i) put32(letter + NEW_POSITION + 4 * i, static_cast<uint32_t>((&world.base.x)[i]));
    const Matrix& matrix = world.orientation != nullptr ? *world.orientation : world.matrix;
    for (size_t i = 0; i < matrix.m.size(); ++i) put32(letter + NEW_MATRIX + 4 * static_cast<int>(i), static_cast<uint32_t>(matrix.m[i]));
    if (const ObjectSound* ambient = common.ambient) {
        put16(letter + NEW_ATTENUATION_START, attenuation_metres(ambient->attenuation_start));
        put16(letter + NEW_ATTENUATION_END, attenuation_metres(ambient->attenuation_end));
        // The name is sent without its extension; the receiver adds ".wav" again.
        char base[SAMPLE_BASE_NAME_MAX + 1];
        sound_sample_base_name(ambient->sample, base);
        std::memcpy(letter + NEW_SAMPLE, base, std::strlen(base));
    }
    std::memcpy(letter + NEW_SHAPE, shape, shape_length);
    put32(letter + NEW_FLAGS, static_cast<uint32_t>(common.side & SIDE_MASK));
    put16(letter + NEW_STAMP, mobile != nullptr ? static_cast<uint32_t>(game_time) : 0u);
    put16(letter + NEW_TYPE, static_cast<uint32_t>(common.type));
    return true;
}

// Sends angles in place of the matrix of a creation letter, which keeps this frequent letter
// short. It does not look at the ghost flag; ghost_broadcast_update has done so before its senders
// get here.
bool fill_ghost_update_letter(int32_t id, uint8_t* letter) {
    const bool mobile = amobile_data(id) != nullptr;
    WorldData* world = world_data(id);
    if (world == nullptr || letter == nullptr || (!mobile && aworld_data(id) == nullptr)) return false;
    const Motion now = current_motion(*world);
    std::memset(letter, 0, GHOST_UPDATE_LETTER_LENGTH);
    put_letter_header(letter, GHOST_UPDATE_LETTER, local_player_id, id);
    for (int i = 0; i < 3; ++i) {
        put32(letter + UPDATE_POSITION + 4 * i, static_cast<uint32_t>(now.position[i]));
        put16(letter + UPDATE_ANGLES + 2 * i, static_cast<uint32_t>(now.angles[i]));
    }
    put16(letter + UPDATE_STAMP, mobile ? static_cast<uint32_t>(game_time) : 0u);
    return true;
}

// The update count starts again at 0 with each announcement, so a bullet's share begins again at
// 2. It is reset even if the send then fails.
intptr_t ghost_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t) {
    uint8_t letter[NEW_GHOST_LETTER_LENGTH];
    if (!fill_new_ghost_letter(id, letter)) return 0;
    if (AMobileData* m = amobile_data(id)) m->update_count = 0;
    else if (AWorldData* w = aworld_data(id)) w->update_count = 0;
    return send_ghost_letter(static_cast<int32_t>(player), letter, NEW_GHOST_LETTER_LENGTH, GHOST_LETTER_FLAGS,
                             ANNOUNCE_SHARE);
}

// A ghost sends nothing, so a mirrored object is not broadcast back by the machines that only show
// it.
intptr_t ghost_broadcast_update(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t) {
    if (AMobileData* m = amobile_data(id)) return m->ghost ? 0 : broadcast_mobile(id, *m, static_cast<int32_t>(player));
    if (AWorldData* w = aworld_data(id)) return w->ghost ? 0 : broadcast_world(id, *w, static_cast<int32_t>(player));
    return 0;
}

// The letter arrives as an address in an integer argument, so type and length are checked before
// anything is read from it. Returns the id if the update was applied and 0 if not; an object owned
// here ignores it, and only applied updates are counted.
intptr_t ghost_update_letter(int32_t id, intptr_t letter, intptr_t length, intptr_t, intptr_t) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(letter);
    if (bytes == nullptr || length < GHOST_UPDATE_LETTER_LENGTH || get32(bytes) != GHOST_UPDATE_LETTER) return 0;
    if (AMobileData* m = amobile_data(id)) {
        if (!m->ghost) return 0;
        apply_mobile_update(*m, read_update(bytes));
        ++received_update_count;
        return id;
    }
    if (AWorldData* w = aworld_data(id)) {
        if (!w->ghost) return 0;
        apply_world_update(*w, read_update(bytes));
        ++received_update_count;
        return id;
    }
    return 0;
}

// One step of a ghost. Silence is checked first, since the object may be gone after that; then it
// is moved, and the view gets the new place in the same step.
intptr_t ghost_update_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (AMobileData* m = amobile_data(id)) {
        if (!m->ghost) return 0;
        ++m->update_count;
        if (!still_heard(id, m->silence_time)) return id;
        WorldData& world = m->mobile.world;
        if (!m->fresh_letter) dead_reckon(*m);
        if (world.instance != nullptr)
            move_view_element(world.instance, Vector{world.base.x, world.base.y, world.base.z}, world.orientation);
        if (terrain_block_turn(id)) send1(id, amobile_messages.terr_block_update);
        // Cleared at the end, so a letter holds back dead reckoning for exactly one step.
        m->fresh_letter = 0;
        return id;
    }
    if (AWorldData* w = aworld_data(id)) {
        if (!w->ghost) return 0;
        ++w->update_count;
        if (!still_heard(id, w->silence_time)) return id;
        if (terrain_block_turn(id)) send1(id, amobile_messages.terr_block_update);
        return id;
    }
    return 0;
}

// Acts on ghosts only; the message leaves an object owned by this machine alone.
intptr_t ghost_kill_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GhostFields fields{};
    if (!ghost_fields(id, fields) || !*fields.ghost) return 0;
    kill_object(id);
    return id;
}

// Damage to a ghost is not applied here but sent to the player who owns the object. The header
// carries the owner's id for the target, while weapon and killer go as this machine's ids.
void send_hit_letter(int32_t id, int32_t damage, int32_t weapon, int32_t penetrating) {
    GhostFields ghost{};
    if (!ghost_fields(id, ghost)) return;
    uint8_t letter[HIT_LETTER_LENGTH] = {};
    put_letter_header(letter, HIT_LETTER_TYPE, local_player_id, *ghost.remote_id);
    put32(letter + HIT_DAMAGE, static_cast<uint32_t>(damage));
    put16(letter + HIT_WEAPON, static_cast<uint32_t>(weapon));
    // The weapon is asked who is behind it; with no weapon the killer is sent as 0.
    put16(letter + HIT_KILLER, static_cast<uint32_t>(weapon != 0 ? send1(weapon, amobile_messages.who_killed_me) : 0));
    put32(letter + HIT_FLAGS, penetrating ? 1u : 0u);
    send_ghost_letter(*ghost.owning_player, letter, HIT_LETTER_LENGTH, OWNER_LETTER_FLAGS, OWNER_LETTER_SHARE);
}

// The target's id in the header says everything, so nothing follows it.
void send_rotor_letter(int32_t id) {
    GhostFields ghost{};
    if (!ghost_fields(id, ghost)) return;
    uint8_t letter[ROTOR_LETTER_LENGTH] = {};
    put_letter_header(letter, ROTOR_LETTER_TYPE, local_player_id, *ghost.remote_id);
    send_ghost_letter(*ghost.owning_player, letter, ROTOR_LETTER_LENGTH, OWNER_LETTER_FLAGS, OWNER_LETTER_SHARE);
}

namespace {

// The local object a letter 33 or 34 names: one of this machine's own.
int32_t owned_target(const uint8_t* letter) {
    const auto target = static_cast<int32_t>(get16(letter + 8));
    GhostFields fields{};
    // A ghost is refused as a target, so a hit or strike takes effect only on the owner's machine
    // and is not passed on to a third.
    if (!ghost_fields(target, fields) || *fields.ghost) return 0;
    return target;
}

}  // namespace

int32_t apply_hit_letter(const uint8_t* letter, int32_t length) {
    if (letter == nullptr || length < HIT_LETTER_LENGTH || get32(letter) != HIT_LETTER_TYPE) return 0;
    const int32_t target = owned_target(letter);
    if (target == 0) return 0;
    const int32_t sender = get32(letter + 4);
    // Both ids are the sender's numbers and must be turned into local ones before they are used in
    // messages here.
    const int32_t weapon = remote_object(static_cast<int32_t>(get16(letter + HIT_WEAPON)), sender);
    const int32_t killer = remote_object(static_cast<int32_t>(get16(letter + HIT_KILLER)), sender);
    // The target learns which player hit it before the damage arrives, so this is already known if
    // the hit destroys it.
    send2(target, getsym("hit_by"), sender);
    // When the weapon has no object here, the killer is named as the source instead.
    send4(target, amobile_messages.vk_hit, weapon != 0 ? weapon : killer, get32(letter + HIT_DAMAGE),
          get32(letter + HIT_FLAGS) & 1);
    return target;
}

// The same checks as for a hit, but the target gets only the rotor strike message, with no damage
// value or source.
int32_t apply_rotor_letter(const uint8_t* letter, int32_t length) {
    if (letter == nullptr || length < ROTOR_LETTER_LENGTH || get32(letter) != ROTOR_LETTER_TYPE) return 0;
    const int32_t target = owned_target(letter);
    if (target == 0) return 0;
    send1(target, amobile_messages.rotor_strike);
    return target;
}

// The name comes from another player, so separators, drive colons and ".." are refused before it
// is joined to the shape folder.
bool letter_shape_exists(const char* name) {
    if (name == nullptr || name[0] == '\0' || strcasecmp(name, "nil") == 0 || std::strpbrk(name, "/\\:") != nullptr ||
        std::strstr(name, "..") != nullptr)
        return false;
    if (!has_extension(name, ".fsd") && !has_extension(name, ".fsb")) return false;
    // Either form of the shape will do: for "hut.fsd" both "hut.fsd" and "hut.FSB" are tried. The
    // file is opened only to see that it is there and is closed at once.
    std::string binary = name;
    const size_t dot = binary.rfind('.');
    binary = (dot == std::string::npos ? binary : binary.substr(0, dot)) + ".FSB";
    for (const std::string& candidate : {std::string(name), binary}) {
        if (FileHandle* file = sfopen(shape_dir(), candidate.c_str(), "rb")) {
            sfclose(file);
            return true;
        }
    }
    return false;
}
