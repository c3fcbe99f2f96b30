// Rearm sites in network play: the announcement and update letters, the
// ghost and its step.
#include <cstring>

#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/world_local.h"
#include "sim/ai/threat.h"
#include "sim/common/geometry.h"
#include "sim/heli/matrix_angles.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/common.h"
#include "sim/objects/letter_bytes.h"
#include "sim/scenery/rearm_site_local.h"

namespace {


constexpr int32_t ANNOUNCE_FLAGS = 4;
constexpr int32_t UPDATE_FLAGS = 4;
constexpr int32_t REFRESH_BASE = 875;  // cs, plus up to 63 from the random table
// Two bits can also carry 3, which is no mode; the receiver refuses it.
constexpr uint32_t MODE_BITS = 3;

// Both letters share the first 22 bytes: type, sender, id and position. The announcement then has
// 48 bytes of matrix up to 70, and its object type at 101 ends at its length of 103. The update
// has three angles at 22 and its mode at 30, ending at its length of 34.
enum Offset : int {
    AT_TYPE = 0, AT_SENDER = 4, AT_ID = 8, AT_POSITION = 10, AT_MATRIX = 22, AT_FLAGS = 95, AT_OBTYPE = 101,
    AT_ANGLES = 22, AT_MODE = 30,
};

void put_header(uint8_t* letter, int32_t type, int32_t id) {
    put32(letter + AT_TYPE, static_cast<uint32_t>(type));
    put32(letter + AT_SENDER, static_cast<uint32_t>(local_player_id));
    // Only the low 16 bits of the id travel, and the receiver binds its ghost to that value.
    put16(letter + AT_ID, static_cast<uint32_t>(id));
}

void put_position(uint8_t* letter, const BaseData& base) {
    const int32_t position[3] = {base.x, base.y, base.z};
    for (int i = 0; i < 3; ++i) put32(letter + AT_POSITION + 4 * i, static_cast<uint32_t>(position[i]));
}

// Uses the orientation pointer when set, otherwise the object's own matrix. The cut to 16 bits
// gives the same form as the letter and last_angles, so the comparison in unchanged is exact.
void current_angles(const WorldData& world, int16_t* out) {
    int32_t angles[3] = {};
    matrix_to_angles(world.orientation != nullptr ? world.orientation : &world.matrix, angles);
    for (int i = 0; i < 3; ++i) out[i] = static_cast<int16_t>(angles[i]);
}

// Compares with what was last sent successfully, not with the previous frame, so slow movement is
// not missed.
bool unchanged(const RearmSiteData& data, const int16_t* angles) {
    const AWorldData& a = data.aworld;
    const BaseData& base = a.world.base;
    return a.last_position[0] == base.x && a.last_position[1] == base.y && a.last_position[2] == base.z &&
           std::memcmp(a.last_angles, angles, sizeof a.last_angles) == 0 && data.last_sent_mode == data.mode;
}

// Only ghosts pass. This keeps a letter from overwriting a site that this machine owns.
RearmSiteData* ghost_site(int32_t id) {
    RearmSiteData* data = rearm_site_data(id);
    return data != nullptr && data->aworld.ghost ? data : nullptr;
}

}  // namespace

int fill_rearm_site_letter(int32_t id, uint8_t* letter) {
    const RearmSiteData* data = rearm_site_data(id);
    if (data == nullptr || letter == nullptr) return 0;
    const WorldData& world = data->aworld.world;
    // Clears the bytes that no field covers, such as 70 to 94, so that no stack contents go out
    // with the letter.
    std::memset(letter, 0, REARM_SITE_LETTER_LENGTH);
    put_header(letter, NEW_REARM_SITE_GHOST_LETTER, id);
    put_position(letter, world.base);
    const Matrix& matrix = world.orientation != nullptr ? *world.orientation : world.matrix;
    // Twelve numbers of four bytes each, filling bytes 22 to 69.
    for (int i = 0; i < 12; ++i) put32(letter + AT_MATRIX + 4 * i, static_cast<uint32_t>(matrix.m[static_cast<size_t>(i)]));
    put32(letter + AT_FLAGS, static_cast<uint32_t>(data->aworld.common.side) & 3u);
    put16(letter + AT_OBTYPE, static_cast<uint32_t>(data->aworld.common.type));
    return 1;
}

int fill_rearm_site_update(int32_t id, uint8_t* letter) {
    const RearmSiteData* data = rearm_site_data(id);
    if (data == nullptr || letter == nullptr) return 0;
    std::memset(letter, 0, REARM_SITE_UPDATE_LENGTH);
    put_header(letter, REARM_SITE_UPDATE_LETTER, id);
    put_position(letter, data->aworld.world.base);
    int16_t angles[3];
    current_angles(data->aworld.world, angles);
    for (int i = 0; i < 3; ++i) put16(letter + AT_ANGLES + 2 * i, static_cast<uint16_t>(angles[i]));
    // The mode takes the low two bits; the rest of the word stays zero.
    put32(letter + AT_MODE, static_cast<uint32_t>(data->mode) & MODE_BITS);
    return 1;
}

// Announces the site to one player, who makes a ghost from the letter. Returns 0 when the letter
// was not sent.
intptr_t rearm_site_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t) {
    RearmSiteData* data = rearm_site_data(id);
    if (data == nullptr) return 0;
    // Only the owner may announce a site. A ghost doing so would give others a second owner for
    // it.
    if (data->aworld.ghost) stop("rearm_site_inform_new_object: object <%d> is already a ghost", id);
    data->aworld.update_count = 0;
    uint8_t letter[REARM_SITE_LETTER_LENGTH];
    fill_rearm_site_letter(id, letter);
    return send_ghost_letter(static_cast<int32_t>(player), letter, REARM_SITE_LETTER_LENGTH, ANNOUNCE_FLAGS,
                             ANNOUNCE_SHARE) != 0
               ? id
               : 0;
}

intptr_t rearm_site_broadcast_ghost_update(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t) {
    RearmSiteData* data = rearm_site_data(id);
    if (data == nullptr) return 0;
    if (data->aworld.ghost) stop("vortak_broadcast_ghost_object: object <%d> is already a ghost ", id);
    AWorldData& a = data->aworld;
    a.refresh_time -= frame_delta;
    int16_t angles[3];
    current_angles(a.world, angles);
    // Stays quiet while nothing has changed, until the refresh time runs out. The periodic letter
    // makes up for lost ones and shows that the site still exists.
    if (a.refresh_time > 0 && unchanged(*data, angles)) return id;
    uint8_t letter[REARM_SITE_UPDATE_LENGTH];
    fill_rearm_site_update(id, letter);
    // On failure the last sent values and the refresh time are left alone, so the next call sees
    // the same difference and tries again.
    if (send_ghost_letter(static_cast<int32_t>(player), letter, REARM_SITE_UPDATE_LENGTH, UPDATE_FLAGS,
                          UPDATE_SHARE) == 0)
        return id;
    a.last_position[0] = a.world.base.x;
    a.last_position[1] = a.world.base.y;
    a.last_position[2] = a.world.base.z;
    std::memcpy(a.last_angles, angles, sizeof a.last_angles);
    data->last_sent_mode = data->mode;
    // A random value of 0 gives 875 cs and 65535 gives 938, so sites do not refresh in step. Both
    // are far below the 6000 cs of silence given to a ghost.
    a.refresh_time = REFRESH_BASE + next_random_value() / 1024;
    ++a.update_count;
    return id;
}

int32_t new_rearm_site_ghost(const uint8_t* letter, int32_t length) {
    if (letter == nullptr || length < REARM_SITE_LETTER_LENGTH || get32(letter) != NEW_REARM_SITE_GHOST_LETTER) {
        debug_trace("NETWARN", "rearm site letter refused");
        return 0;
    }
    // The two bits can hold 3, which is no side, hence the test below.
    const auto side = static_cast<int32_t>(static_cast<uint32_t>(get32(letter + AT_FLAGS)) & 3u);
    // Read as signed, so 0xFFFF becomes -1 and is refused along with types past the end of the
    // table.
    const int32_t type = static_cast<int16_t>(get16(letter + AT_OBTYPE));
    if (side > 2 || type < 0 || type >= OBTYPE_COUNT) {
        debug_trace("NETWARN", "rearm site letter with side %d, type %d refused", side, type);
        return 0;
    }
    load_rearm_site_shapes();
    const int32_t id = new_object(class_rearm_site);
    RearmSiteData* data = rearm_site_data(id);
    if (data == nullptr) stop("Failed to create new Rearm_Site object in new_rearm_site_ghost");
    AWorldData& a = data->aworld;
    a.ghost = 1;
    // The sender and its id for the site together identify the ghost, as ids from different
    // players can coincide.
    a.owning_player = get32(letter + AT_SENDER);
    a.remote_id = static_cast<int32_t>(get16(letter + AT_ID));
    a.update_count = 0;
    WorldData& world = a.world;
    world.base.x = get32(letter + AT_POSITION);
    world.base.y = get32(letter + AT_POSITION + 4);
    world.base.z = get32(letter + AT_POSITION + 8);
    for (int i = 0; i < 12; ++i) world.matrix.m[static_cast<size_t>(i)] = get32(letter + AT_MATRIX + 4 * i);
    // Must point at this object's own matrix, which has just been filled from the letter.
    world.orientation = &world.matrix;
    a.common.side = side;
    a.common.type = type;
    set_object_extents(id);
    attach_object(id);
    video_record_object(id);
    const int32_t block = get_block_index(world.base.x, world.base.z);
    // As with an owned site, the block is noted only after a successful add, so destroying the
    // ghost undoes just that.
    if (block != -1 && add_obj_to_block(id, block, side) != 0) data->world_block = block;
    a.silence_time = REARM_SITE_GHOST_SILENCE;
    // Bound last, when the ghost is complete, so that a letter looked up by remote id finds a
    // finished object.
    bind_remote_id(a.remote_id, a.owning_player, id);
    return id;
}

intptr_t rearm_site_update_letter(int32_t id, intptr_t letter_pointer, intptr_t length, intptr_t, intptr_t) {
    const auto* letter = reinterpret_cast<const uint8_t*>(letter_pointer);
    RearmSiteData* data = ghost_site(id);
    // A longer letter is accepted, a shorter one is not, since the mode is read from the last four
    // of the 34 bytes.
    if (data == nullptr || letter == nullptr || length < REARM_SITE_UPDATE_LENGTH ||
        get32(letter) != REARM_SITE_UPDATE_LETTER) {
        debug_trace("NETWARN", "rearm site update for object %d ignored", id);
        return 0;
    }
    const auto mode = static_cast<int32_t>(static_cast<uint32_t>(get32(letter + AT_MODE)) & MODE_BITS);
    // Tested before anything is stored, so a refused letter changes nothing and does not renew the
    // silence time.
    if (mode >= REARM_MODES) {
        debug_trace("NETWARN", "rearm site update with mode %d refused", mode);
        return 0;
    }
    ++received_update_count;
    AWorldData& a = data->aworld;
    a.silence_time = REARM_SITE_GHOST_SILENCE;
    WorldData& world = a.world;
    world.base.x = get32(letter + AT_POSITION);
    world.base.y = get32(letter + AT_POSITION + 4);
    world.base.z = get32(letter + AT_POSITION + 8);
    const Angles angles{static_cast<int16_t>(get16(letter + AT_ANGLES)), static_cast<int32_t>(get16(letter + AT_ANGLES + 2)),
                        static_cast<int32_t>(get16(letter + AT_ANGLES + 4))};
    // The matrix is reset before the angles are applied, so nothing of the previous orientation
    // remains.
    world.matrix = identity_matrix;
    matrix_set_angles(&world.matrix, angles);
    world.orientation = &world.matrix;
    // Only the mode is stored here. rearm_site_update_ghost brings the shape into line on its next
    // step, and the ghost never runs the schedule itself in these handlers.
    data->mode = mode;
    return id;
}

intptr_t rearm_site_update_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_world, id);
    // Looked up only after the base class step, so a ghost that is gone by then ends here with 0.
    RearmSiteData* data = ghost_site(id);
    if (data == nullptr) return 0;
    show_rearm_site_shape(id, *data);
    return id;
}
