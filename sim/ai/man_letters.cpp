// Infantry in network play: letter 21 announces a man (his ghost is made
// from it, with his animation set), letter 22 moves the ghost and changes
// its animation. Both are outside input: lengths, names, sides, types and
// the animation number are checked before use, and the set is taken only as
// a plain name of a data-directory file.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/grunit_local.h"
#include "sim/ai/man_local.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/heli/matrix_angles.h"
#include "sim/network/letter_receivers.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/common.h"
#include "sim/objects/emitters.h"
#include "sim/objects/ghosts.h"
#include "sim/objects/letter_bytes.h"

namespace {

// Letter 21 (the first 103 bytes laid out as letter 10).
constexpr int POSITION = 10;
// The bytes from 70 up to SHAPE carry the ghost's sound, which ai_ghost_sound reads from the same
// letter.
constexpr int MATRIX = 22;
constexpr int SHAPE = 82;
constexpr int FLAGS = 95;
constexpr int RESERVED = 99;
constexpr int OBJECT_TYPE = 101;
constexpr int ANIM_SET = 103;
// Counts the closing zero, so a set name has at most 12 characters. 103 + 13 = 116 is where ANIM
// starts, and its four bytes end the letter at 120.
constexpr int ANIM_SET_SIZE = 13;
constexpr int ANIM = 116;
// Letter 22.
constexpr int ANGLES = 22;
// The three 16-bit angles end at 28. Bytes 28 and 29 stay zero, and the state word fills 30 to 33,
// the end of the 34-byte letter.
constexpr int STATE = 30;
// Three bits hold 0 to 7 while the animations run from 0 to 6, so a receiver still has to refuse
// 7.
constexpr uint32_t ANIM_BITS = 7u;
constexpr uint32_t TRANSIT_BIT = 8u;
constexpr int32_t SIDES = 3;
constexpr int32_t REFRESH = 1125;  // cs, plus the random table's next value / 1024

// Gives a man only on the machine that runs him. A ghost yields null, so a ghost's state is not
// sent on as if it were local.
ManData* own_man(int32_t id) {
    ManData* m = man_data(id);
    return m != nullptr && !m->grunit.animate.amobile.ghost ? m : nullptr;
}

// The set announced: the parameter file's base name, or "NONE".
const char* announced_set(const ManData& m) {
    // A stored name is not enough: man_read_parameter keeps one for whatever parameter file it
    // reads, while animated is set there by an FKF list.
    return m.grunit.animate.animated && m.anim_set != nullptr && !m.anim_set->empty() ? m.anim_set->c_str()
                                                                                       : MAN_NO_ANIM_SET;
}

// Narrows the angles to the 16 bits the letter carries, so the comparison with sent_angles sees
// just the changes a receiver could see.
void packed_angles(const ManData& m, int32_t* angles) {
    const WorldData& w = grunit_world(const_cast<GrunitData&>(m.grunit));
    matrix_to_angles(w.orientation != nullptr ? w.orientation : &w.matrix, angles);
    for (int i = 0; i < 3; ++i) angles[i] = static_cast<int16_t>(angles[i]);
}

// The ghost's animations from the set's parameter file, when the set is a
// plain name of a readable data file; else none.
void read_ghost_set(int32_t id, const char* set) {
    // Tested first because "NONE" would itself pass as a plain name and be looked for as NONE.dat.
    if (std::strcmp(set, MAN_NO_ANIM_SET) == 0) return;
    const std::string file = std::string(set) + ".dat";
    // The name came from another machine. It is checked before the open because a slash or dots in
    // it could lead out of the data directory.
    if (!man_plain_set_name(set)) {
        debug_trace("NETWARN", "man letter: set <%s> is no plain name; no animations", set);
        return;
    }
    // A trial open, so that an absent file costs the ghost its animations and nothing else. The
    // handle closes when the function returns, and unique_ptr skips sfclose for a null one.
    const std::unique_ptr<FileHandle, int (*)(FileHandle*)> probe(sfopen(data_path, file.c_str(), "r"), sfclose);
    if (probe == nullptr) {
        debug_trace("NETWARN", "man letter: no set file <%s>; no animations", file.c_str());
        return;
    }
    grall_read_param_file(id, file.c_str());
}

}  // namespace

bool man_plain_set_name(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    // One bad character refuses the whole name: "man1" passes, "man1.dat" fails at the dot. The
    // cast to unsigned char keeps isalnum defined for bytes above 127.
    for (const char* c = name; *c != '\0'; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_' && *c != '-') return false;
    return true;
}

// The buffer must hold MAN_GHOST_LETTER_LENGTH bytes. The set's length is checked before the first
// write, so a name too long leaves the buffer as it was.
bool fill_man_letter(int32_t id, uint8_t* letter) {
    const ManData* m = own_man(id);
    if (m == nullptr || letter == nullptr) return false;
    const char* set = announced_set(*m);
    if (std::strlen(set) >= static_cast<size_t>(ANIM_SET_SIZE)) {
        debug_trace("NETWARN", "man %d: set <%s> too long to announce", id, set);
        return false;
    }
    std::memset(letter, 0, MAN_GHOST_LETTER_LENGTH);
    if (!fill_new_ghost_letter(id, letter)) return false;
    // Has to follow fill_new_ghost_letter, which fills the part shared with letter 10; the number
    // and the reserved field are then overwritten for a man.
    put32(letter, MAN_GHOST_LETTER);
    put16(letter + RESERVED, 0);
    put_name(letter + ANIM_SET, ANIM_SET_SIZE, set);
    put32(letter + ANIM, static_cast<uint32_t>(m->anim) & ANIM_BITS);
    return true;
}

bool fill_man_update_letter(int32_t id, uint8_t* letter) {
    const ManData* m = own_man(id);
    if (m == nullptr || letter == nullptr) return false;
    const WorldData& w = grunit_world(const_cast<GrunitData&>(m->grunit));
    std::memset(letter, 0, MAN_UPDATE_LETTER_LENGTH);
    put_letter_header(letter, MAN_UPDATE_LETTER, local_player_id, id);
    // Reads x, y and z as three adjacent 32-bit values, so base must keep them together and in
    // this order.
    for (int i = 0; i < 3; ++i) put32(letter + POSITION + 4 * i, static_cast<uint32_t>((&w.base.x)[i]));
    int32_t angles[3];
    packed_angles(*m, angles);
    // Going through uint16_t drops the sign extension: -1 is sent as 65535, and get16s turns it
    // back into -1 at the receiver.
    for (int i = 0; i < 3; ++i) put16(letter + ANGLES + 2 * i, static_cast<uint32_t>(static_cast<uint16_t>(angles[i])));
    // A running man (3) in transit is sent as 3 | 8 = 11.
    put32(letter + STATE, (static_cast<uint32_t>(m->anim) & ANIM_BITS) | (m->in_transit ? TRANSIT_BIT : 0u));
    return true;
}

// Every refusal comes before new_object, so a bad letter leaves no half-made object behind.
// Failing to create the object is treated differently and ends in stop.
int32_t new_man_ghost(const uint8_t* letter, int32_t length) {
    if (letter == nullptr || length < MAN_GHOST_LETTER_LENGTH || get32(letter) != MAN_GHOST_LETTER) {
        debug_trace("NETWARN", "man letter of %d bytes refused", length);
        return 0;
    }
    const int32_t side = letter[FLAGS] & 3;
    const auto type = static_cast<int32_t>(get16(letter + OBJECT_TYPE));
    const auto anim = static_cast<int32_t>(static_cast<uint32_t>(get32(letter + ANIM)) & ANIM_BITS);
    char shape[GHOST_SHAPE_NAME_SIZE], set[ANIM_SET_SIZE];
    // The order matters: shape is looked at only after get_name has filled it. The trace prints
    // numbers alone, since the names may not have been read. Side 3 fits the two flag bits but
    // names no side.
    if (side >= SIDES || type >= OBTYPE_COUNT || anim >= MAN_ANIM_COUNT ||
        !get_name(letter + SHAPE, GHOST_SHAPE_NAME_SIZE, shape) || !get_name(letter + ANIM_SET, ANIM_SET_SIZE, set) ||
        shape[0] == '\0' || !letter_shape_exists(shape)) {
        debug_trace("NETWARN", "man letter: no ghost (side %d, type %d, anim %d)", side, type, anim);
        return 0;
    }
    const int32_t id = class_man != nullptr ? new_object(class_man) : 0;
    ManData* m = man_data(id);
    if (m == nullptr) stop("Failed to create new man object in new_man_ghost");
    AMobileData& a = m->grunit.animate.amobile;
    a.ghost = 1;
    a.owning_player = get32(letter + 4);
    a.remote_id = static_cast<int32_t>(get16(letter + 8));
    WorldData& w = a.mobile.world;
    for (int i = 0; i < 3; ++i) (&w.base.x)[i] = get32(letter + POSITION + 4 * i);
    for (size_t i = 0; i < w.matrix.m.size(); ++i) w.matrix.m[i] = get32(letter + MATRIX + 4 * static_cast<int>(i));
    w.orientation = &w.matrix;
    w.shape = get_shape(shape);
    // The links are read before change_anim is sent, so the announced animation has its set to
    // draw on.
    read_ghost_set(id, set);
    send4(id, grunit_msg.change_anim, anim, 2, 0);
    m = man_data(id);
    CommonRecord& common = m->grunit.animate.amobile.common;
    // Set after the parameter file has been read, so the letter's side and type are the ones that
    // stand.
    common.side = side;
    common.type = type;
    set_object_extents(id);
    attach_object(id);
    video_record_object(id);
    // Allows 45 seconds for the first update to arrive; each update then sets the count to 35
    // seconds.
    m->grunit.animate.amobile.silence_time = MAN_GHOST_SILENCE;
    if (ObjectSound* sound = ai_ghost_sound(id, letter)) common.ambient = sound;
    // Bound last, so an update letter that finds this ghost by its owner's number finds it
    // complete.
    bind_remote_id(a.remote_id, a.owning_player, id);
    return id;
}

int32_t man_update_letter(const uint8_t* letter, int32_t length) {
    if (letter == nullptr || length < MAN_UPDATE_LETTER_LENGTH) return 0;
    return update_letter_to_object(letter, length);
}

// Applies one update and returns the id, or 0 when nothing was applied. The length and number are
// tested again here, since the handler can be reached by message without man_update_letter.
intptr_t man_update_letter_handler(int32_t id, intptr_t letter_arg, intptr_t length, intptr_t, intptr_t) {
    const auto* letter = reinterpret_cast<const uint8_t*>(letter_arg);
    ManData* m = man_data(id);
    if (m == nullptr || letter == nullptr || length < MAN_UPDATE_LETTER_LENGTH || get32(letter) != MAN_UPDATE_LETTER)
        return 0;
    AMobileData& a = m->grunit.animate.amobile;
    if (!a.ghost) return 0;
    ++received_update_count;
    // Renewed even when the letter changes nothing, which is how the forced updates of a
    // motionless man keep his ghost alive.
    a.silence_time = MAN_UPDATE_SILENCE;
    WorldData& w = a.mobile.world;
    for (int i = 0; i < 3; ++i) (&w.base.x)[i] = get32(letter + POSITION + 4 * i);
    matrix_from_angles(&w.matrix, Angles{get16s(letter + ANGLES), get16s(letter + ANGLES + 2),
                                         get16s(letter + ANGLES + 4)});
    w.orientation = &w.matrix;
    const auto state = static_cast<uint32_t>(get32(letter + STATE));
    m->in_transit = (state & TRANSIT_BIT) != 0 ? 1 : 0;
    const auto anim = static_cast<int32_t>(state & ANIM_BITS);
    // Sent only on a change, so repeated letters do not restart the animation. A value of 7 is
    // ignored, while the position and transit state of that letter still apply.
    if (anim < MAN_ANIM_COUNT && anim != m->anim) send4(id, grunit_msg.change_anim, anim, 2, 0);
    return id;
}

intptr_t man_update_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ManData* m = man_data(id);
    if (m == nullptr || !m->grunit.animate.amobile.ghost) return 0;
    AMobileData& a = m->grunit.animate.amobile;
    a.silence_time -= frame_delta;
    // Returns at once, because the object may no longer exist after kill_ghost.
    if (a.silence_time <= 0) return send1(id, man_msg.kill_ghost);
    WorldData& w = a.mobile.world;
    // The height from the letter is replaced each frame: a man in transit is held far below, and
    // others stand on this machine's own ground, or at 0 where no height is found.
    if (m->in_transit) {
        w.base.y = MAN_TRANSIT_HEIGHT;
    } else {
        const int32_t ground = grunit_ground_height(w.base.x, w.base.z, 0);
        w.base.y = ground == GRUNIT_NO_HEIGHT ? 0 : ground;
    }
    // Goes straight to the animate class, so the ghost's animation runs without the man's or the
    // ground unit's own update.
    class_send1(class_animate, id, man_msg.update);
    m = man_data(id);
    if (m == nullptr) return 0;
    WorldData& now = grunit_world(m->grunit);
    if (now.instance != nullptr)
        move_view_element(now.instance, Vector{now.base.x, now.base.y, now.base.z}, now.orientation);
    // True once in 16 successive frames, spread by id: object 37 has low bits 5, so its turn comes
    // when the counter is 5, 21, 37 and so on.
    if (((static_cast<uint32_t>(id) ^ graphics_state.frame_counter) & 15u) == 0) send1(id, man_msg.terr_block_update);
    return id;
}

intptr_t man_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t) {
    uint8_t letter[MAN_GHOST_LETTER_LENGTH];
    if (!fill_man_letter(id, letter)) return 0;
    send_ghost_letter(static_cast<int32_t>(player), letter, MAN_GHOST_LETTER_LENGTH, GHOST_LETTER_FLAGS, ANNOUNCE_SHARE);
    return 1;
}

// Sends when something changed or the countdown ran out. The sent_ fields and the countdown are
// renewed only after a successful send, so a refused letter is tried again on the next call.
intptr_t man_broadcast_ghost_update(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t) {
    ManData* m = own_man(id);
    if (m == nullptr) return 0;
    m->update_countdown -= frame_delta;
    const WorldData& w = grunit_world(m->grunit);
    int32_t angles[3];
    packed_angles(*m, angles);
    const bool same = std::equal(angles, angles + 3, m->sent_angles) &&
                      std::equal(&w.base.x, &w.base.x + 3, m->sent_position) && m->anim == m->sent_anim &&
                      m->in_transit == m->sent_in_transit;
    if (m->update_countdown > 0 && same) return 0;
    uint8_t letter[MAN_UPDATE_LETTER_LENGTH];
    if (!fill_man_update_letter(id, letter)) return 0;
    if (send_ghost_letter(static_cast<int32_t>(player), letter, MAN_UPDATE_LETTER_LENGTH, GHOST_LETTER_FLAGS,
                          UPDATE_SHARE) == 0)
        return 0;
    m = own_man(id);
    std::copy(angles, angles + 3, m->sent_angles);
    std::copy(&w.base.x, &w.base.x + 3, m->sent_position);
    m->sent_anim = m->anim;
    m->sent_in_transit = m->in_transit;
    // The random part keeps men who were updated together from all falling due in the same frame.
    // A random value of 2048 gives 2 + 1125 = 1127 cs.
    m->update_countdown = next_random_value() / 1024 + REFRESH;
    return 1;
}
