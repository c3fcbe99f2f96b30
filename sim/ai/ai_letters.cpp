// The AI helicopters' network letters: 19 announces an enemy helicopter and
// 18 an allied one (its ghost is made from it), 60 moves an AI helicopter's
// ghost. All are outside input: every length, name, side and type is
// checked before use.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/allyheli_local.h"
#include "sim/ai/eniheli_local.h"
#include "sim/ai/grall.h"
#include "sim/ai/man_local.h"
#include "sim/common/mode_state.h"
#include "sim/heli/matrix_angles.h"
#include "sim/network/letter_receivers.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/emitters.h"
#include "sim/objects/ghosts.h"
#include "sim/objects/letter_bytes.h"

namespace {

// Letter 19.
constexpr int POSITION = 10;
// The offsets follow from the field sizes: three 32-bit coordinates from byte 10 end at 22, and
// the matrix of 32-bit words from 22 ends where the sound fields begin at 70. Changing one field
// moves those behind it, for sender and receiver alike.
constexpr int MATRIX = 22;
constexpr int SOUND_A = 70;
constexpr int SOUND_B = 72;
constexpr int SAMPLE = 74;
constexpr int SHAPE = 82;
constexpr int SHAPE_SIZE = 13;
constexpr int SIDE = 95;
constexpr int OBJECT_TYPE = 101;
constexpr int TYPE_NAME = 103;
constexpr int TYPE_NAME_SIZE = ENIHELI_GHOST_LETTER_LENGTH - TYPE_NAME;  // 13
// Letter 18: a shorter type name, then the downed flag.
constexpr int DOWNED = 112;
// Byte 112 lies inside the 13 bytes letter 19 uses for its type name, so an allied type name has 9
// bytes, terminator included: at most 8 characters.
constexpr int ALLY_TYPE_NAME_SIZE = DOWNED - TYPE_NAME;  // 9
// The side travels in two bits, which can hold 0 to 3; the value 3 is refused on reading.
constexpr int32_t SIDES = 3;
// Letter 60.
constexpr int ANGLES = 22;
constexpr int VELOCITY = 30;
// Compared with silence_time, which a letter sets high and which then counts down, so the ghost
// moves on its own only for a limited time after the last letter.
constexpr int32_t GHOST_REFRESH = 5600;  // dead reckoning runs while the silence timer is above
constexpr int32_t SLOW = 10;             // letter velocity below this: snap

int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// Clamps before narrowing, so a velocity of 40000 is sent as 32767 and does not turn negative. The
// result is the bit pattern: -5 becomes 65531.
uint32_t as_int16(int32_t v) { return static_cast<uint32_t>(static_cast<uint16_t>(std::clamp(v, -32768, 32767))); }

void store_angles(int32_t* words, const int32_t* angles) {
    for (int i = 0; i < 3; ++i) words[MOBILE_ANGLE_WORD + i] = angles[i];
}

void send_ai_letter(int32_t player, const uint8_t* letter, int32_t length, int32_t share) {
    send_ghost_letter(player, letter, length, GHOST_LETTER_FLAGS, share);
}

}  // namespace

ObjectSound* ai_ghost_sound(int32_t id, const uint8_t* letter) {
    char sample[GHOST_SAMPLE_NAME_SIZE + 5] = {};
    // A name that fills the whole field has no terminator, so the search is limited to the field
    // and a miss means full length. The buffer's 5 extra bytes take ".wav" and its terminator.
    const auto* end = static_cast<const uint8_t*>(std::memchr(letter + SAMPLE, 0, GHOST_SAMPLE_NAME_SIZE));
    const size_t length = end != nullptr ? static_cast<size_t>(end - (letter + SAMPLE)) : GHOST_SAMPLE_NAME_SIZE;
    // No name or an unknown sample gives null, and finish_aiheli_ghost then keeps the rotor sound
    // the ghost already has.
    if (length == 0) return nullptr;
    std::memcpy(sample, letter + SAMPLE, length);
    std::memcpy(sample + length, ".wav", 5);
    const int index = get_sound_sample(sample);
    if (index == 0) return nullptr;
    // The distances travel in units of 1024, so the low 10 bits are lost: 2000000 is sent as 1953
    // and comes back as 1999872.
    return new_ambient_sound(id, index, 1.0f, static_cast<int32_t>(get16(letter + SOUND_A)) << 10,
                             static_cast<int32_t>(get16(letter + SOUND_B)) << 10);
}

namespace {

// What letters 18 and 19 share: position, orientation, engine sound,
// shape, side and object type; the type name at byte 103 in `name_size`
// bytes. False (nothing sent) when a name does not fit.
bool fill_aiheli_letter(int32_t id, const AMobileData& a, const ObjectSound* sound, const char* type_name,
                        int32_t letter_type, int32_t length, size_t name_size, uint8_t* letter) {
    const WorldData& w = a.mobile.world;
    const char* shape = w.shape != nullptr ? w.shape->name : "";
    // Both names need room for a terminator, hence >=: a shape name of 12 characters fits the 13
    // bytes, one of 13 does not. The check comes before the letter is touched.
    if (std::strlen(shape) >= static_cast<size_t>(SHAPE_SIZE) || std::strlen(type_name) >= name_size) {
        debug_trace("NETWARN", "AI helicopter %d: names too long to announce", id);
        return false;
    }
    // Zeroing first supplies the terminators of the names copied below and leaves the sound fields
    // empty for a helicopter without a sound.
    std::memset(letter, 0, static_cast<size_t>(length));
    put_letter_header(letter, letter_type, local_player_id, id);
    for (int i = 0; i < 3; ++i) put32(letter + POSITION + 4 * i, static_cast<uint32_t>((&w.base.x)[i]));
    // The orientation may point at a matrix kept elsewhere; the object's own matrix is sent only
    // when it is null.
    const Matrix& m = w.orientation != nullptr ? *w.orientation : w.matrix;
    for (size_t i = 0; i < m.m.size(); ++i) put32(letter + MATRIX + 4 * static_cast<int>(i), static_cast<uint32_t>(m.m[i]));
    if (sound != nullptr) {
        // Clamped to what 16 bits hold; without this a far distance would wrap round to a near
        // one.
        put16(letter + SOUND_A, static_cast<uint32_t>(std::clamp(sound->attenuation_start >> 10, 0, 65535)));
        put16(letter + SOUND_B, static_cast<uint32_t>(std::clamp(sound->attenuation_end >> 10, 0, 65535)));
        char base[SAMPLE_BASE_NAME_MAX + 1] = {};
        sound_sample_base_name(sound->sample, base);
        // A base name as long as the field is copied without a terminator, which ai_ghost_sound
        // allows for.
        std::memcpy(letter + SAMPLE, base, std::min<size_t>(std::strlen(base), GHOST_SAMPLE_NAME_SIZE));
    }
    std::memcpy(letter + SHAPE, shape, std::strlen(shape));
    letter[SIDE] = static_cast<uint8_t>(a.common.side & 3);
    put16(letter + OBJECT_TYPE, static_cast<uint32_t>(a.common.type));
    std::memcpy(letter + TYPE_NAME, type_name, std::strlen(type_name));
    return true;
}

// The checked names and numbers of letter 18 or 19.
struct AiHeliAnnounce {
    int32_t side = 0, type = 0;
    char shape[SHAPE_SIZE] = {}, type_name[TYPE_NAME_SIZE] = {};
};

// False (no ghost) for a short letter, side 3, an object type outside the
// table, a name without its terminator, an unknown type or a missing shape.
bool read_aiheli_letter(const uint8_t* letter, int32_t length, int32_t letter_type, int32_t name_size,
                        bool (*known)(const char*), AiHeliAnnounce& out) {
    // The length is tested before any byte is read. Letter 18 can share the limit of letter 19
    // because announce_aiheli asserts that both lengths are equal.
    if (letter == nullptr || length < ENIHELI_GHOST_LETTER_LENGTH || get32(letter) != letter_type) {
        debug_trace("NETWARN", "AI helicopter letter %d of %d bytes refused", letter_type, length);
        return false;
    }
    out.side = letter[SIDE] & 3;
    out.type = static_cast<int32_t>(get16(letter + OBJECT_TYPE));
    // The order matters: the type is looked up only after get_name has accepted its bytes. An
    // empty shape name is valid and leaves the shape to the type.
    if (out.side >= SIDES || out.type >= OBTYPE_COUNT || !get_name(letter + SHAPE, SHAPE_SIZE, out.shape) ||
        !get_name(letter + TYPE_NAME, name_size, out.type_name) || !known(out.type_name) ||
        (out.shape[0] != '\0' && !letter_shape_exists(out.shape))) {
        debug_trace("NETWARN", "AI helicopter letter %d: no ghost (side %d, type %d)", letter_type, out.side, out.type);
        return false;
    }
    return true;
}

// The ghost's owner, place, orientation, side and type from the letter.
void place_aiheli_ghost(AMobileData& a, const uint8_t* letter, const AiHeliAnnounce& announce) {
    WorldData& w = a.mobile.world;
    a.ghost = 1;
    a.owning_player = get32(letter + 4);
    a.remote_id = static_cast<int32_t>(get16(letter + 8));
    // Relies on x, y and z lying next to each other in the base vector, as the sending side does.
    for (int i = 0; i < 3; ++i) (&w.base.x)[i] = get32(letter + POSITION + 4 * i);
    for (size_t i = 0; i < w.matrix.m.size(); ++i) w.matrix.m[i] = get32(letter + MATRIX + 4 * static_cast<int>(i));
    // The ghost turns by its own matrix, just filled from the letter. The angle words are derived
    // from it too, so that both describe the same attitude.
    w.orientation = &w.matrix;
    int32_t angles[3];
    matrix_to_angles(&w.matrix, angles);
    store_angles(a.mobile.words, angles);
    a.common.side = announce.side;
    a.common.type = announce.type;
}

// After the type is applied: the letter's shape and sound, then attached,
// silent for a while and bound to the owner's id.
int32_t finish_aiheli_ghost(int32_t id, AMobileData& a, AiHeliBody& body, const uint8_t* letter,
                            const AiHeliAnnounce& announce) {
    WorldData& w = a.mobile.world;
    // Comes after the type so that the letter's shape replaces the type's, and before
    // set_object_extents so that the extents are set with the final shape in place.
    if (announce.shape[0] != '\0') w.shape = get_shape(announce.shape);
    if (ObjectSound* sound = ai_ghost_sound(id, letter)) body.rotor_sound = sound;
    set_object_extents(id);
    // Moved by update_ghost from network play; its own update leaves a ghost alone.
    attach_object(id);
    video_record_object(id);
    a.silence_time = ENIHELI_GHOST_SILENCE;
    // Bound last, when the ghost is complete, so that the owner's later letters can be matched to
    // this object by player and remote id.
    bind_remote_id(a.remote_id, a.owning_player, id);
    return id;
}

bool eniheli_known(const char* name) { return find_eniheli_type(name) != nullptr; }
bool allyheli_known(const char* name) { return find_allyheli_type(name) != nullptr; }

}  // namespace

bool fill_eniheli_letter(int32_t id, uint8_t* letter) {
    EniheliData* e = eniheli_data(id);
    // Only the helicopter's owner announces it; a ghost is refused, or it would be announced again
    // by players who merely received it.
    if (e == nullptr || letter == nullptr || e->amobile.ghost) return false;
    return fill_aiheli_letter(id, e->amobile, e->body.rotor_sound, e->type_name, ENIHELI_GHOST_LETTER,
                              ENIHELI_GHOST_LETTER_LENGTH, TYPE_NAME_SIZE, letter);
}

int32_t new_eniheli_ghost(const uint8_t* letter, int32_t length) {
    AiHeliAnnounce announce;
    // The whole letter is checked before an object is made, so a refused letter creates nothing
    // and returns 0.
    if (!read_aiheli_letter(letter, length, ENIHELI_GHOST_LETTER, TYPE_NAME_SIZE, eniheli_known, announce)) return 0;
    const int32_t id = class_eniheli != nullptr ? new_object(class_eniheli) : 0;
    EniheliData* e = eniheli_data(id);
    if (e == nullptr) return 0;
    place_aiheli_ghost(e->amobile, letter, announce);
    std::memset(e->type_name, 0, sizeof e->type_name);
    std::memcpy(e->type_name, announce.type_name, std::min(sizeof e->type_name - 1, std::strlen(announce.type_name)));
    e->group = -1;
    // Needs the type name, so it follows the copy above and precedes finish_aiheli_ghost, which
    // puts the letter's shape and sound over the type's.
    eniheli_apply_type(id);
    return finish_aiheli_ghost(id, e->amobile, e->body, letter, announce);
}

bool fill_allyheli_letter(int32_t id, uint8_t* letter) {
    AllyheliData* a = allyheli_data(id);
    if (a == nullptr || letter == nullptr || a->amobile.ghost) return false;
    if (!fill_aiheli_letter(id, a->amobile, a->body.rotor_sound, a->type_name, ALLYHELI_GHOST_LETTER,
                            ALLYHELI_GHOST_LETTER_LENGTH, ALLY_TYPE_NAME_SIZE, letter))
        return false;
    // Written after the common part, whose memset would otherwise clear it.
    letter[DOWNED] = static_cast<uint8_t>(a->crew.downed & 1);
    return true;
}

int32_t new_allyheli_ghost(const uint8_t* letter, int32_t length) {
    AiHeliAnnounce announce;
    if (!read_aiheli_letter(letter, length, ALLYHELI_GHOST_LETTER, ALLY_TYPE_NAME_SIZE, allyheli_known, announce))
        return 0;
    const int32_t id = class_allyheli != nullptr ? new_object(class_allyheli) : 0;
    AllyheliData* a = allyheli_data(id);
    if (a == nullptr) return 0;
    place_aiheli_ghost(a->amobile, letter, announce);
    std::memset(a->type_name, 0, sizeof a->type_name);
    std::memcpy(a->type_name, announce.type_name, std::strlen(announce.type_name));
    apply_allyheli_type(id);
    // Set a second time so that the letter's side stands, whatever applying the type does to it.
    a->amobile.common.side = announce.side;
    a->crew.downed = letter[DOWNED] & 1;
    return finish_aiheli_ghost(id, a->amobile, a->body, letter, announce);
}

bool fill_ai_heli_update_letter(int32_t id, uint8_t* letter) {
    AMobileData* a = amobile_data(id);
    if (a == nullptr || letter == nullptr || a->ghost) return false;
    const WorldData& w = a->mobile.world;
    std::memset(letter, 0, AI_HELI_UPDATE_LETTER_LENGTH);
    put_letter_header(letter, AI_HELI_UPDATE_LETTER, local_player_id, id);
    for (int i = 0; i < 3; ++i) put32(letter + POSITION + 4 * i, static_cast<uint32_t>((&w.base.x)[i]));
    int32_t angles[3] = {};
    matrix_to_angles(w.orientation != nullptr ? w.orientation : &w.matrix, angles);
    // Angles keep their low 16 bits and so wrap, 40000 being read back as -25536, whereas
    // velocities are clamped.
    for (int i = 0; i < 3; ++i) put16(letter + ANGLES + 2 * i, static_cast<uint32_t>(static_cast<uint16_t>(angles[i])));
    for (int i = 0; i < 3; ++i) put16(letter + VELOCITY + 2 * i, as_int16(a->mobile.words[MOBILE_VELOCITY_WORD + i]));
    return true;
}

int32_t apply_ai_heli_update(int32_t id, const uint8_t* letter, int32_t length) {
    // Only ghosts follow letters: an update naming a helicopter this player owns returns 0 and
    // changes nothing, as does a short letter or one of another type.
    AMobileData* a = amobile_data(id);
    if (a == nullptr || !a->ghost || letter == nullptr || length < AI_HELI_UPDATE_LETTER_LENGTH ||
        get32(letter) != AI_HELI_UPDATE_LETTER)
        return 0;
    ++received_update_count;
    a->silence_time = AI_HELI_UPDATE_SILENCE;
    WorldData& w = a->mobile.world;
    int32_t position[3], velocity[3], angles[3];
    for (int i = 0; i < 3; ++i) {
        position[i] = get32(letter + POSITION + 4 * i);
        velocity[i] = get16s(letter + VELOCITY + 2 * i);
        angles[i] = get16s(letter + ANGLES + 2 * i);
    }
    int64_t offset[3];
    // The difference of two 32-bit positions can need 33 bits, so it is widened before the
    // subtraction.
    for (int i = 0; i < 3; ++i) offset[i] = int64_t{position[i]} - (&w.base.x)[i];
    // The approximate distance in metres, in 64 bits: positions may lie far apart.
    int64_t big = 0, rest = 0;
    for (const int64_t o : offset) {
        const int64_t m = std::llabs(o);
        // Keeps the largest component in big and adds the others to rest. Offsets of 3072, 1024
        // and 0 give big 3072 and rest 1024; then 3072 + 256 = 3328, and shifted by 10 that is 3
        // metres.
        if (m > big) rest += big, big = m;
        else rest += m;
    }
    const int64_t metres = (big + rest / 4) >> 10;
    const int32_t speed = approx_length_3d({velocity[0], velocity[1], velocity[2]});
    // A ghost far off is put in place at once. So is one over 2 metres off whose helicopter hardly
    // moves, since sliding there would show as drift; smaller errors are always smoothed out.
    const bool snap = metres > AI_HELI_SNAP_METRES || (metres > 2 && speed < SLOW);
    for (int i = 0; i < 3; ++i) {
        if (snap) {
            (&w.base.x)[i] = position[i];
            a->velocity[i] = velocity[i];
        } else {
            // Meets the letter's track where it will be in 200 cs.
            a->velocity[i] = saturate((int64_t{position[i]} + int64_t{AI_HELI_MEET_TIME} * velocity[i] -
                                       (&w.base.x)[i]) / AI_HELI_MEET_TIME);
        }
        // The velocity is kept twice: eniheli_update_ghost moves the ghost by a->velocity, while
        // the mobile words hold the same value for code that reads it there.
        a->mobile.words[MOBILE_VELOCITY_WORD + i] = a->velocity[i];
    }
    // Orientation is not smoothed: the matrix, the pointer and the angle words take the letter's
    // attitude at once.
    matrix_from_angles(&w.matrix, Angles{angles[0], angles[1], angles[2]});
    w.orientation = &w.matrix;
    store_angles(a->mobile.words, angles);
    return id;
}

int32_t ai_heli_update_letter(const uint8_t* letter, int32_t length) {
    // Rejects a short letter before it is passed on; the letter's type and the ghost itself are
    // checked in apply_ai_heli_update.
    if (length < AI_HELI_UPDATE_LETTER_LENGTH) return 0;
    return update_letter_to_object(letter, length);
}

namespace {

intptr_t announce_aiheli(int32_t id, intptr_t player, bool (*fill)(int32_t, uint8_t*)) {
    static_assert(ENIHELI_GHOST_LETTER_LENGTH == ALLYHELI_GHOST_LETTER_LENGTH);
    uint8_t letter[ENIHELI_GHOST_LETTER_LENGTH];
    // The fill function decides whether there is anything to announce. On failure nothing is sent
    // and the update count stays as it was; on success the count of updates restarts at 0.
    if (!fill(id, letter)) return 0;
    if (AMobileData* a = amobile_data(id)) a->update_count = 0;
    send_ai_letter(static_cast<int32_t>(player), letter, ENIHELI_GHOST_LETTER_LENGTH, ANNOUNCE_SHARE);
    return 1;
}

}  // namespace

intptr_t eniheli_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t) {
    return announce_aiheli(id, player, fill_eniheli_letter);
}

intptr_t allyheli_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t) {
    return announce_aiheli(id, player, fill_allyheli_letter);
}

intptr_t eniheli_broadcast_ghost_update(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t) {
    uint8_t letter[AI_HELI_UPDATE_LETTER_LENGTH];
    // Works from the common mobile data and not from the enemy's own, so it serves any mobile
    // object that is not a ghost.
    if (!fill_ai_heli_update_letter(id, letter)) return 0;
    send_ai_letter(static_cast<int32_t>(player), letter, AI_HELI_UPDATE_LETTER_LENGTH, UPDATE_SHARE);
    if (AMobileData* a = amobile_data(id)) ++a->update_count;
    return 1;
}

intptr_t eniheli_update_letter(int32_t id, intptr_t letter, intptr_t length, intptr_t, intptr_t) {
    return apply_ai_heli_update(id, reinterpret_cast<const uint8_t*>(letter), static_cast<int32_t>(length));
}

intptr_t eniheli_update_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AMobileData* a = amobile_data(id);
    if (a == nullptr || !a->ghost) return 0;
    WorldData& w = a->mobile.world;
    // Position grows by velocity times the frame's time, in 64 bits and then saturated, so a ghost
    // at the edge of the range stops there instead of wrapping to the far side. Once silence_time
    // falls to GHOST_REFRESH the ghost stands still until a new letter raises it.
    if (a->silence_time > GHOST_REFRESH)
        for (int i = 0; i < 3; ++i) (&w.base.x)[i] = saturate((&w.base.x)[i] + int64_t{a->velocity[i]} * frame_delta);
    // The parent only counts the silence down and moves the element: the
    // motion is done here.
    a->fresh_letter = 1;
    return class_chain_send1(class_a_mobile, id);
}

// Links each letter type to the function that takes its bytes and length. Until this has run, the
// letters have no receiver from here; the grall and man letters are registered along with the
// helicopters'.
void register_ai_letter_receivers() {
    register_letter_receiver(ENIHELI_GHOST_LETTER, new_eniheli_ghost);
    register_letter_receiver(ALLYHELI_GHOST_LETTER, new_allyheli_ghost);
    register_letter_receiver(AI_HELI_UPDATE_LETTER, ai_heli_update_letter);
    register_letter_receiver(GRALL_NEW_GHOST_LETTER, new_grall_ghost);
    register_letter_receiver(GRALL_UPDATE_LETTER, grall_update_letter);
    register_letter_receiver(MAN_GHOST_LETTER, new_man_ghost);
    register_letter_receiver(MAN_UPDATE_LETTER, man_update_letter);
}
