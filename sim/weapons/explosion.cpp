// Explosions: whether one is worth making (near the viewer, in front of
// him), its shape by kind, the flash and heat of the large kind, the atlas
// animation, and letter 23 that rebuilds it on the other machines.
#include "sim/weapons/explosion.h"
#include "sim/objects/letter_bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/heli/countermeasures.h"
#include "sim/network/network_placeholder.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/weapons/explode.h"
#include "sim/weapons/vk_light.h"
#include "sim/weapons/weapon.h"
#include "sim/weapons/weapons_placeholder.h"

namespace {


// Makes explosions, animates them and carries them between machines. new_explosion first drops
// those too far from or behind the local viewer, then fills an Explode object, attaches it and, in
// a network game, may send a letter describing it. The receiving handler unpacks that letter and
// calls new_explosion with broadcasting off, so it is not sent on again, and the receiver's own
// view decides whether it appears there. explode_update then steps each object through its 16
// frames, moves it and finally kills it.
constexpr int32_t LETTER_SEND_FLAGS = 1;
constexpr int32_t LETTER_SHARE = 2;
constexpr int32_t RESERVED_AT_START = 160;
constexpr int32_t LARGE_SIZE_FACTOR = 4;


// Turns a difference of world units into 1/8 m: 3000 m is 3072000 units and gives 24000.
// Subtracting in 64 bits keeps distant coordinates from overflowing.
int32_t shift7(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} - b) >> 7); }

// Over water-coloured ground a ground burst throws up water.
bool water_under(int32_t x, int32_t z) {
    uint32_t colour = 0;
    if (get_ground_colour(x, z, 0, &colour) == 0) return false;
    const uint32_t red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
    // The limits are strict: red 16, green 40, blue 64 counts as water, while blue 50 does not.
    // Ground without a colour was already answered as dry.
    return blue > 50 && green < 60 && red < 50;
}

const char* shape_for(int32_t kind, int32_t x, int32_t z) {
    switch (kind) {
    // The letter does not carry this choice, so two machines may show different shapes for one
    // explosion.
    case EXPLOSION_LARGE: return random_percent() > 50 ? "BANG.FSD" : "BANG2.FSD";
    case EXPLOSION_GROUND: return water_under(x, z) ? "water.FSD" : "plume.FSD";
    case EXPLOSION_CHAFF: return "chaff.FSD";
    default: return "flame.FSD";
    }
}

int32_t integer_part(float size) {
    // Infinities and NaN become 0 and the rest is clamped before the cast, because converting a
    // float outside the integer range is undefined. Fractions are cut: 1.9 gives 1.
    if (!std::isfinite(size)) return 0;
    return static_cast<int32_t>(std::clamp(size, -2.0e9f, 2.0e9f));
}

// The object on this machine that mirrors (sender, remote id), or 0.
int32_t local_of_remote(int32_t sender, int32_t remote) {
    const List* list = world_list();
    if (list == nullptr) return 0;
    // The list is circular and its head holds no object, so the walk ends on returning to it. Ids
    // are compared in their low 16 bits, which is all a letter carries.
    for (const ListNode* n = list->next; n != list; n = n->next) {
        const auto id = static_cast<int32_t>(n->item);
        GhostFields ghost{};
        if (ghost_fields(id, ghost) && *ghost.ghost != 0 && *ghost.owning_player == sender &&
            (*ghost.remote_id & 0xFFFF) == (remote & 0xFFFF))
            return id;
    }
    return 0;
}

}  // namespace

void fill_explosion_letter(uint8_t* letter, int32_t id, const int32_t* position, const int32_t* velocity, float size,
                           int32_t kind, int32_t duration) {
    std::fill(letter, letter + EFFECT_LETTER_LENGTH, uint8_t{0});
    put32(letter, EXPLOSION_LETTER);
    put32(letter + 4, static_cast<uint32_t>(local_player_id));
    put16(letter + 8, static_cast<uint32_t>(id));
    for (int i = 0; i < 3; ++i) {
        put32(letter + 10 + 4 * i, static_cast<uint32_t>(position[i]));
        // A chaff cloud carries the releasing helicopter's id in x alone.
        const bool carried = velocity != nullptr && (kind != EXPLOSION_CHAFF || i == 0);
        put16(letter + 22 + 2 * i, carried ? static_cast<uint32_t>(velocity[i]) : 0u);
    }
    // Bits 0 to 2 hold the kind, 3 to 8 the whole part of the size, and 9 to 13 the duration plus
    // 1, so that -1 can travel as 0. Kind 2, size 4, duration 10 packs to 2 + 32 + 5632 = 5666.
    // Sizes 0 to 63 and durations -1 to 30 fit.
    const uint32_t word = (static_cast<uint32_t>(kind) & 7u) | ((static_cast<uint32_t>(integer_part(size)) & 63u) << 3) |
                          ((static_cast<uint32_t>(duration + 1) & 31u) << 9);
    put32(letter + 28, word);
}

void fill_fire_letter(uint8_t* letter, int32_t id, const int32_t* position, const int32_t* velocity, float size,
                      int32_t smoke, int32_t duration) {
    // Shares the explosion layout, then overwrites the type and the packed word. Kind 0 is passed
    // so that all three velocity parts are carried.
    fill_explosion_letter(letter, id, position, velocity, size, 0, 0);
    put32(letter, FIRE_LETTER);
    // Size takes bits 0 to 5, smoke bit 6, and the duration in steps of 5 bits 7 to 12: size 4, no
    // smoke, duration 100 gives 4 + 2560 = 2564. Durations 0 to 319 fit.
    const uint32_t word = (static_cast<uint32_t>(integer_part(size)) & 63u) | (smoke != 0 ? 1u << 6 : 0u) |
                          ((static_cast<uint32_t>(duration / 5) & 63u) << 7);
    put32(letter + 28, word);
}

int32_t new_explosion(const int32_t* position, const int32_t* velocity, const float* size, int32_t kind,
                      int32_t duration, int32_t broadcast) {
    if (position == nullptr || class_explode == nullptr) return 0;
    const int32_t dx = shift7(position[0], view_state.viewer_position.x);
    const int32_t dz = shift7(position[2], view_state.viewer_position.z);
    const int32_t ax = std::abs(dx), az = std::abs(dz);
    // Estimates the horizontal distance without a square root, as the longer side plus a quarter
    // of the shorter. Offsets of 20000 and 12000 give 23000 and pass; 20000 and 20000 give 25000
    // and are refused. Height does not count.
    const int32_t reach = ax > 0 && ax > az ? ax + az / 4 : az + ax / 4;
    if (reach > EXPLOSION_REACH) return 0;
    Vector local{};
    // Turns the offset into the viewer's axes, where a negative z lies behind him.
    matrix_times_vector(Vector{dx, 0, dz}, local, &view_state.viewer_matrix);
    if (local.z < 0) return 0;
    // Checked only after the view tests, so a bad kind out of view returns 0 instead of stopping
    // the program.
    if (kind < 0 || kind >= EXPLOSION_KINDS)
        stop("outside array val<%d>, max<%d>.  At %s:%d\n", kind, EXPLOSION_KINDS, "Sim\\Explode", __LINE__);
    const int32_t id = new_object(class_explode);
    ExplodeData* data = explode_data(id);
    if (data == nullptr) return 0;
    WorldData& world = data->amobile.mobile.world;
    world.base.x = position[0];
    world.base.y = position[1];
    world.base.z = position[2];
    int32_t* v = data->amobile.mobile.words + MOBILE_VELOCITY_WORD;
    for (int i = 0; i < 3; ++i) v[i] = velocity != nullptr ? velocity[i] : 0;
    data->moving = v[0] != 0 || v[1] != 0 || v[2] != 0 ? 1 : 0;
    // Starts out facing the viewer. Elements 9 to 11 are cleared because the position is kept in
    // base and passed separately.
    world.matrix = view_state.viewer_matrix;
    world.matrix.m[9] = world.matrix.m[10] = world.matrix.m[11] = 0;
    world.orientation = &world.matrix;
    data->reserved_first = RESERVED_AT_START;
    data->elapsed = 0;
    // Centiseconds become milliseconds: a duration of 12 gives 120 ms per frame and 1920 ms for
    // all 16.
    data->frame_time = duration > 0 ? static_cast<int32_t>(std::min<int64_t>(int64_t{duration} * 10, INT32_MAX))
                                    : EXPLOSION_DEFAULT_FRAME_MS;
    data->size = size != nullptr ? *size : 1.0f;
    world.shape = find_effect_shape(shape_for(kind, position[0], position[2]));
    if (kind == EXPLOSION_LARGE) {
        // The letter below is filled from the caller's size, not this one, so the receiver applies
        // the factor once itself.
        data->size *= LARGE_SIZE_FACTOR;
        add_flash_light(Vector{position[0], position[1], position[2]}, EXPLOSION_FLASH_REACH);
        add_ir_source(position, world.shape, data->size);
    } else if (kind == EXPLOSION_CHAFF) {
        // A chaff cloud's velocity x is a helicopter id, not a speed, so it must not move the
        // cloud.
        data->moving = 0;
    }
    world.render_flags = EXPLODE_RENDER_FLAGS;
    attach_object(id);
    video_record_object(id);
    if (network_game_flag != 0) {
        data->amobile.ghost = 0;
        if (broadcast != 0) {
            uint8_t letter[EFFECT_LETTER_LENGTH];
            fill_explosion_letter(letter, id, position, velocity, size != nullptr ? *size : 1.0f, kind, duration);
            send_letter(0, EXPLOSION_LETTER, letter, EFFECT_LETTER_LENGTH, LETTER_SEND_FLAGS, LETTER_SHARE);
        }
    }
    return id;
}

intptr_t explode_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ExplodeData* data = explode_data(id);
    if (data == nullptr) return 0;
    // Keeps the divisions valid when a loaded state holds a frame time of 0 or less.
    const int32_t frame_time = std::max(data->frame_time, 1);
    const int32_t before = data->elapsed / frame_time;
    data->elapsed = static_cast<int32_t>(std::min<int64_t>(int64_t{data->elapsed} + int64_t{frame_delta} * 10, INT32_MAX));
    const int32_t frame = data->elapsed / frame_time;
    // At the default 100 ms per frame the object ends once 1600 ms have passed.
    if (frame >= EXPLODE_FRAMES) {
        kill_object(id);
        video_record_removal(id);
        return id;
    }
    // A long update can skip cells: from 90 ms, a frame_delta of 25 leads to 340 ms and from cell
    // 0 straight to cell 3.
    if (frame != before) set_explode_frame(id, frame);
    WorldData& world = data->amobile.mobile.world;
    world.orientation = &world.matrix;
    face_camera(world.matrix);
    if (data->moving != 0) {
        const int32_t* v = data->amobile.mobile.words + MOBILE_VELOCITY_WORD;
        // The old position has to be stored before the loop below changes it. Both loops index
        // from base.x, so x, y and z must stay adjacent and in that order.
        for (int i = 0; i < 3; ++i) data->amobile.last_position[i] = (&world.base.x)[i];
        for (int i = 0; i < 3; ++i)
            (&world.base.x)[i] = static_cast<int32_t>(std::clamp<int64_t>(
                (&world.base.x)[i] + int64_t{v[i]} * frame_delta, INT32_MIN, INT32_MAX));
        if (world.instance != nullptr)
            move_view_element(world.instance, Vector{world.base.x, world.base.y, world.base.z}, world.orientation);
    }
    return id;
}

int explode_object_handler(const uint8_t* letter, int32_t length) {
    if (letter == nullptr || length < 4 || get32(letter) != EXPLOSION_LETTER) return 1;
    if (length < EFFECT_LETTER_LENGTH) {
        debug_trace("NETWARN", "explosion letter of %d bytes ignored", length);
        return 1;
    }
    const uint32_t word = static_cast<uint32_t>(get32(letter + 28));
    const int32_t kind = static_cast<int32_t>(word & 7u);
    // Three bits can hold 6 and 7, which new_explosion would treat as fatal, so they are turned
    // away first.
    if (kind >= EXPLOSION_KINDS) {
        debug_trace("NETWARN", "explosion letter of kind %d ignored", kind);
        return 1;
    }
    const int32_t position[3] = {get32(letter + 10), get32(letter + 14), get32(letter + 18)};
    const int32_t velocity[3] = {get16s(letter + 22), get16s(letter + 24), get16s(letter + 26)};
    const float size = static_cast<float>((word >> 3) & 63u);
    const int32_t frame = static_cast<int32_t>((word >> 9) & 31u) - 1;
    // The result is not needed: chaff below is dispensed even when the cloud is out of this
    // viewer's sight.
    new_explosion(position, velocity, &size, kind, frame, 0);
    if (kind == EXPLOSION_CHAFF) {
        // The mask undoes the sign extension of the 16-bit field: id 40000 is read as -25536 and
        // becomes 40000 again.
        const int32_t heli = local_of_remote(get32(letter + 4), velocity[0] & 0xFFFF);
        const ObjectRecord* record = object_record(heli);
        if (record != nullptr && class_vortak != nullptr &&
            (record->object_class == class_vortak || class_is_a(record->object_class, class_vortak)))
            dispense_chaff(heli, 0, position);
    }
    return 1;
}
