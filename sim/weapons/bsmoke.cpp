// Class BSmoke: smoke and fire columns, and letter 58.
#include "sim/weapons/bsmoke.h"

#include <algorithm>
#include <cstring>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/rt_random.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/environment/effect_colour.h"
#include "sim/environment/view_detail.h"
#include "sim/environment/wind.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/letter_bytes.h"
#include "sim/weapons/explode.h"
#include "sim/weapons/weapon.h"

// Makes columns of smoke or fire from puffs and passes new columns to other players as a letter.
// new_bsmoke sets a column up; each update follows the attached object, emits puffs until the
// duration is over, moves and ages them, then starts any follow-on column and kills the object
// once its last puff is gone. draw gives each active puff a view element. A puff is one slot index
// across all the per-puff arrays, and its active flag says whether the slot is in use. A received
// letter is unpacked, checked and turned into a column by the same new_bsmoke.
ClassRecord* class_bsmoke = nullptr;

namespace {

constexpr int32_t LETTER_SEND_FLAGS = 1;
constexpr int32_t LETTER_SHARE = 1;
// Byte offsets in the letter, after a header with the letter's type at 0, the sender at 4 and the
// column's id at 8. Packing and unpacking share them, and players must agree on them. Several
// 32-bit fields are unaligned, so they go through put32 and get32.
constexpr int POSITION_AT = 10;
constexpr int SIZE_AT = 22;
constexpr int DURATION_AT = 26;
constexpr int EJECTION_AT = 30;
constexpr int ATTACHED_AT = 42;
constexpr int FOLLOW_ON_AT = 44;
constexpr int FLAGS_AT = 46;
constexpr uint32_t FLAG_EJECTION = 1;
constexpr uint32_t FLAG_TRANSLUCENT = 2;  // render flag bit 1: the polygon's alpha counts
// A puff's polygon is black with the red byte at 253, the view's code for
// a polygon blended by its alpha (translucency mode 1); its vertices take
// light grey from the lighting routine. With red 0 the polygon was drawn
// opaque whatever its alpha, and black lit by the sun stays black: the
// column stood as a solid black wall.
constexpr uint8_t PUFF_TRANSLUCENT_RED = 253;
constexpr uint8_t PUFF_GREY = 200;
constexpr int32_t PUFF_OPACITY = 160;  // of 255

// Sums are made in 64 bits and held at the 32-bit limits, so a puff far out stays at the edge
// instead of wrapping to the other side of the world.
int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A size no column takes: below 1, or a lifetime (size x 32 ms) past 32 bits.
bool refused_size(int32_t size) { return size < 1 || int64_t{size} * 32 > INT32_MAX; }

WorldData& world_of(BSmokeData& s) { return s.amobile.mobile.world; }
int32_t* base_velocity(BSmokeData& s) { return s.amobile.mobile.words + MOBILE_VELOCITY_WORD; }

// Frees the slot as well as the element, so emit can fill it again.
void drop_puff(BSmokeData& s, int slot) {
    s.active[slot] = 0;
    if (s.elements[slot] != nullptr) remove_view_element(s.elements[slot]);
    s.elements[slot] = nullptr;
}

void drop_all_puffs(BSmokeData& s) {
    for (int slot = 0; slot < BSMOKE_PUFFS; ++slot) drop_puff(s, slot);
}

void spawn_puff(BSmokeData& s, int slot) {
    const WorldData& w = world_of(s);
    s.active[slot] = 1;
    s.position[slot][0] = w.base.x, s.position[slot][1] = w.base.y, s.position[slot][2] = w.base.z;
    s.matrix[slot] = view_state.viewer_matrix;
    // 182 units are about one degree of the 65536 in a full turn; the largest roll, 359 degrees,
    // is 65338.
    s.roll[slot] = (rt_rand() % 360) * 182;
    const float scale = 4.0f + static_cast<float>(random_percent()) / 16.0f;
    // Held until draw has an element to scale, as none exists yet.
    s.pending_scale[slot] = scale;
    // The scale also sets how long the puff lasts: bigger puffs start younger and stay longer.
    s.age[slot] = bsmoke_start_age(s.lifetime, scale);
    const int32_t* base = base_velocity(s);
    // Sideways the scatter runs from -32 to 31, upwards from 0 to 63, so it spreads a puff evenly
    // but never slows its rise.
    const int32_t x = random_percent() & 63, z = random_percent() & 63, y = random_percent() & 63;
    int64_t v[3] = {int64_t{base[0]} + x - 32 + wind.current.x, int64_t{base[1]} + y + wind.current.y,
                    int64_t{base[2]} + z - 32 + wind.current.z};
    // A puff also takes the speed of the moving object it leaves. This and the wind are added only
    // here; later changes of either do not touch puffs already in the air.
    if (const MobileData* attached = mobile_data(s.attached))
        for (int i = 0; i < 3; ++i) v[i] += attached->words[MOBILE_VELOCITY_WORD + i];
    for (int i = 0; i < 3; ++i) s.velocity[slot][i] = saturate(v[i]);
}

// The accumulator gathers frame time; each time it reaches the interval
// (size + jitter, never below 1) the first free slot takes a puff.
void emit(BSmokeData& s) {
    s.accumulator = saturate(int64_t{s.accumulator} + frame_ms);
    const int64_t interval = std::max<int64_t>(1, int64_t{s.size} + s.jitter);
    if (s.accumulator < interval) return;
    // One puff at most in a frame. With every slot taken none is made, and the interval is used up
    // all the same.
    for (int slot = 0; slot < BSMOKE_PUFFS; ++slot)
        if (s.active[slot] == 0) {
            spawn_puff(s, slot);
            break;
        }
    // Keeps the remainder, so the rhythm does not drift with the frame rate: 250 ms gathered at an
    // interval of 100 leave 50.
    s.accumulator = static_cast<int32_t>(s.accumulator % interval);
    // The masked random number lies between 0 and size, so for size 100 the jitter is within -50
    // to 50 and the next interval within 50 to 150 ms.
    s.jitter = (rt_rand() & s.size) - s.size / 2;
}

// Called on every update after the duration, until the last puff has gone.
void end_emission(int32_t id, BSmokeData& s) {
    if (s.follow_on != 0) {
        const WorldData* at = world_data(s.attached);
        const WorldData& own = world_of(s);
        // A local copy, since new_bsmoke reads the position only after creating its object, when
        // pointers into object data may be out of date.
        const int32_t position[3] = {at != nullptr ? at->base.x : own.base.x, at != nullptr ? at->base.y : own.base.y,
                                     at != nullptr ? at->base.z : own.base.z};
        const int32_t follow_on = s.follow_on;
        // Cleared before the call so that later updates do not start the follow-on again. Its
        // value becomes the new column's duration, and that column gets no follow-on of its own.
        // It is not broadcast, because the letter for this column already carries the follow-on
        // time.
        s.follow_on = 0;
        new_bsmoke(position, s.size, follow_on, s.attached, nullptr, 0, 0);
    }
    BSmokeData* again = bsmoke_data(id);  // the new column may have moved the object table
    if (again == nullptr) return;
    for (int slot = 0; slot < BSMOKE_PUFFS; ++slot)
        if (again->active[slot] != 0) return;
    send1(id, world_messages.kill);
}

void move_puffs(BSmokeData& s) {
    const int32_t dt = frame_delta;
    for (int slot = 0; slot < BSMOKE_PUFFS; ++slot) {
        if (s.active[slot] == 0) continue;
        for (int i = 0; i < 3; ++i) s.position[slot][i] = saturate(s.position[slot][i] + int64_t{s.velocity[slot][i]} * dt);
        // Ejected puffs lose upward speed steadily and so fly in an arc; plain smoke keeps the
        // velocity it was born with.
        if (s.ejection != 0) s.velocity[slot][1] = saturate(int64_t{s.velocity[slot][1]} - 2 * dt);
        s.age[slot] += static_cast<uint32_t>(frame_ms);
        // The slot is free from the next update on, as emission comes before this step.
        if (s.age[slot] >= static_cast<uint32_t>(s.lifetime)) drop_puff(s, slot);
    }
}

// The order matters: the column first moves to its object so that new puffs start there, and the
// end is handled last so that it sees which puffs have just expired.
intptr_t bsmoke_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    BSmokeData* s = bsmoke_data(id);
    if (s == nullptr) return 0;
    if (s->attached != 0) {
        if (const WorldData* at = world_data(s->attached)) {
            WorldData& w = world_of(*s);
            w.base.x = at->base.x, w.base.y = at->base.y, w.base.z = at->base.z;
        } else {
            s->elapsed = s->duration;  // the burning object is gone: no more puffs
        }
    }
    // Saturated because a wrapped, negative time would count as before the duration and start the
    // emission again.
    s->elapsed = saturate(int64_t{s->elapsed} + frame_ms);
    if (s->elapsed < s->duration) emit(*s);
    move_puffs(*s);
    if (s->elapsed >= s->duration) end_emission(id, *s);
    return id;
}

void colour_puff(const BSmokeData& s, int slot, ViewElement* e) {
    GPolygon* polygon = e->instance != nullptr ? e->instance->polygons : nullptr;
    if (s.ejection != 0 && ir_view == 0) {
        // Walks through 16 atlas cells over the lifetime: age 1600 of 3200 ms shows cell 8. The
        // limit of 15 keeps a puff at the end of its life inside the atlas.
        const int64_t cell = int64_t{s.age[slot]} * 16 / std::max(1, s.lifetime);
        set_atlas_frame(polygon, static_cast<int32_t>(std::min<int64_t>(cell, 15)));
        return;
    }
    e->flags |= FLAG_TRANSLUCENT;
    const VertexLightRoutine routine = effect_vertex_routine(ir_view, graphics_state.capability_flags);
    e->vertex_light = routine != nullptr ? routine : bsmoke_puff_vertex_light;
    if (polygon == nullptr) return;
    const int64_t left = int64_t{s.lifetime} - s.age[slot];
    // In the last stretch the alpha is half the milliseconds left, so 100 ms give 50; before that
    // it is full. The vertex lighting lowers it further.
    const int64_t alpha = left < BSMOKE_FADE_TIME ? std::max<int64_t>(left, 0) / 2 : 255;
    polygon->colour = sColour{0, 0, PUFF_TRANSLUCENT_RED, static_cast<uint8_t>(alpha)};
}

intptr_t bsmoke_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    BSmokeData* s = bsmoke_data(id);
    if (s == nullptr) return 0;
    const ShapeLOD* shape = find_effect_shape(bsmoke_shape_name(ir_view, s->ejection));
    // Happens when the thermal view is switched: elements built from the other shape are removed,
    // and the loop below makes new ones in the same draw.
    if (shape != s->drawn_shape) {
        for (ViewElement*& e : s->elements)
            if (e != nullptr) remove_view_element(e), e = nullptr;
        s->drawn_shape = shape;
    }
    if (shape == nullptr) return 0;
    for (int slot = 0; slot < BSMOKE_PUFFS; ++slot) {
        if (s->active[slot] == 0) continue;
        // Taking the viewer's matrix each frame keeps the flat puff facing the view; the roll
        // about z gives each puff its own angle, so they do not all look alike.
        Matrix m = view_state.viewer_matrix;
        matrix_rotate_z(&m, s->roll[slot]);
        s->matrix[slot] = m;
        const Vector at{s->position[slot][0], s->position[slot][1], s->position[slot][2]};
        ViewElement* e = update_shape_instance(shape, at, &s->matrix[slot], s->elements[slot]);
        s->elements[slot] = e;
        if (e == nullptr) continue;
        e->owner = id;
        e->flags = (e->flags & ~0xFFu) | BSMOKE_RENDER_FLAGS;
        // Applied once, since the element keeps its scale and a second call would enlarge it
        // again. While no element can be made the scale stays pending.
        if (s->pending_scale[slot] != 0.0f) {
            scale_view_element(e, s->pending_scale[slot]);
            s->pending_scale[slot] = 0.0f;
        }
        colour_puff(*s, slot, e);
    }
    return 0;
}

intptr_t bsmoke_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (BSmokeData* s = bsmoke_data(id)) drop_all_puffs(*s);
    return class_chain_send1(class_a_mobile, id);
}

// Does nothing outside a network game.
void broadcast(int32_t id, const int32_t* ejection) {
    if (network_game_flag == 0) return;
    uint8_t letter[BSMOKE_LETTER_LENGTH];
    fill_bsmoke_letter(letter, id, ejection);
    send_letter(0, BSMOKE_LETTER, letter, BSMOKE_LETTER_LENGTH, LETTER_SEND_FLAGS, LETTER_SHARE);
}

}  // namespace

void bsmoke_puff_vertex_light(ViewPoint* point, const Vector& normal, DriverVertex* vertex) {
    // Full alpha 255 becomes 160, and 100 becomes 62, so even a fresh puff lets the background
    // through.
    const auto alpha = static_cast<uint8_t>(vertex->colour.alpha * PUFF_OPACITY / 255);
    vertex->colour = {PUFF_GREY, PUFF_GREY, PUFF_GREY, alpha};
    const VertexLightRoutine light =
        vertex_lighting.vertex_routine != nullptr ? vertex_lighting.vertex_routine : light_vertex;
    light(point, normal, vertex);
}

BSmokeData* bsmoke_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_bsmoke == nullptr || !class_is_a(record->object_class, class_bsmoke)) return nullptr;
    return static_cast<BSmokeData*>(object_data(id));
}

uint32_t bsmoke_start_age(int32_t lifetime, float scale) {
    const auto life = static_cast<uint32_t>(std::max(lifetime, 0));
    // Tested before the subtraction, which is unsigned and would wrap if the product came out
    // larger than the life.
    if (!(scale < 10.0f)) return life;
    // Leaves a tenth of the life for each unit of scale. With a lifetime of 3200 ms, scale 5
    // starts at age 1600 and lasts 1600 ms; scale 8 starts at 640 and lasts 2560 ms.
    return life - static_cast<uint32_t>(static_cast<double>(life) * static_cast<double>(scale) * 0.1);
}

const char* bsmoke_shape_name(int32_t ir, int32_t ejection) {
    // The thermal view has one shape for smoke and fire alike, so it is tested first.
    if (ir != 0) return BSMOKE_SENSOR_SHAPE;
    return ejection != 0 ? BSMOKE_FIRE_SHAPE : BSMOKE_SHAPE;
}

// Returns the column's id, or 0 without a position, before the class exists, for a refused size or
// when no object is made. Position and ejection are read after new_object, so they must not point
// into another object's data.
int32_t new_bsmoke(const int32_t* position, int32_t size, int32_t duration, int32_t attached,
                   const int32_t* ejection, int32_t broadcast_flag, int32_t follow_on) {
    if (position == nullptr || class_bsmoke == nullptr) return 0;
    if (refused_size(size)) {
        debug_trace("BSMOKE", "smoke column of size %d not made", size);
        return 0;
    }
    const int32_t id = new_object(class_bsmoke);
    BSmokeData* s = bsmoke_data(id);
    if (s == nullptr) return 0;
    WorldData& w = world_of(*s);
    w.matrix = identity_matrix;
    w.orientation = &w.matrix;
    w.base.x = position[0], w.base.y = position[1], w.base.z = position[2];
    s->size = size;
    s->duration = duration;
    s->follow_on = follow_on;
    s->attached = attached;
    // Starts full, so the first update emits a puff at once instead of waiting out an interval.
    s->accumulator = size;
    s->jitter = 0;
    s->elapsed = 0;
    // Cannot overflow, because refused_size has already turned away anything larger; size 100
    // gives 3200 ms.
    s->lifetime = size * 32;
    int32_t* velocity = base_velocity(*s);
    const WorldData* owner = world_data(attached);
    // The ejection is given in the owner's axes and means nothing without the owner, so a missing
    // one makes an ordinary column that rises straight up.
    if (owner != nullptr && ejection != nullptr) {
        Vector turned{};
        vector_times_matrix(Vector{ejection[0], ejection[1], ejection[2]}, turned,
                            owner->orientation != nullptr ? owner->orientation : &owner->matrix);
        velocity[0] = turned.x, velocity[1] = saturate(int64_t{turned.y} + BSMOKE_RISE), velocity[2] = turned.z;
        s->ejection = 1;
    } else {
        velocity[0] = 0, velocity[1] = BSMOKE_RISE, velocity[2] = 0;
        s->ejection = 0;
    }
    attach_object(id);
    // Sends the ejection as it was passed in, not the turned velocity, because the receiver turns
    // it by its own copy of the object. If it was not used here, the letter leaves it out too.
    if (broadcast_flag != 0) broadcast(id, s->ejection != 0 ? ejection : nullptr);
    return id;
}

void fill_bsmoke_letter(uint8_t* letter, int32_t column, const int32_t* ejection) {
    std::memset(letter, 0, BSMOKE_LETTER_LENGTH);
    BSmokeData* s = bsmoke_data(column);
    put_letter_header(letter, BSMOKE_LETTER, local_player_id, column);
    // Without a column the letter holds only its header and zeros, and its size of 0 makes a
    // receiver refuse it.
    if (s == nullptr) return;
    const WorldData& w = world_of(*s);
    const int32_t position[3] = {w.base.x, w.base.y, w.base.z};
    for (int i = 0; i < 3; ++i) put32(letter + POSITION_AT + 4 * i, static_cast<uint32_t>(position[i]));
    put32(letter + SIZE_AT, static_cast<uint32_t>(s->size));
    put32(letter + DURATION_AT, static_cast<uint32_t>(s->duration));
    if (ejection != nullptr)
        for (int i = 0; i < 3; ++i) put32(letter + EJECTION_AT + 4 * i, static_cast<uint32_t>(ejection[i]));
    // Attached id and follow-on travel in 16 bits and are read back unsigned, so they must lie
    // within 0 to 65535; size and duration have 32 bits.
    put16(letter + ATTACHED_AT, static_cast<uint32_t>(s->attached));
    put16(letter + FOLLOW_ON_AT, static_cast<uint32_t>(s->follow_on));
    put32(letter + FLAGS_AT, ejection != nullptr ? FLAG_EJECTION : 0);
}

bool unpack_bsmoke_letter(const uint8_t* letter, int32_t length, BSmokeLetter& out) {
    // The length is checked before the type is read. A letter of another type is turned down
    // silently, while a short one or one with a refused size leaves a trace.
    if (letter == nullptr || length < 4 || get32(letter) != BSMOKE_LETTER) return false;
    if (length < BSMOKE_LETTER_LENGTH) {
        debug_trace("NETWARN", "smoke letter of %d bytes ignored", length);
        return false;
    }
    out = BSmokeLetter{};
    // The size is read and checked before the other fields, so after a refusal out is incomplete;
    // use it only when the result is true.
    out.size = get32(letter + SIZE_AT);
    if (refused_size(out.size)) {
        debug_trace("NETWARN", "smoke letter of size %d ignored", out.size);
        return false;
    }
    out.sender = get32(letter + 4);
    out.column = static_cast<int32_t>(get16(letter + 8));
    for (int i = 0; i < 3; ++i) out.position[i] = get32(letter + POSITION_AT + 4 * i);
    out.duration = get32(letter + DURATION_AT);
    for (int i = 0; i < 3; ++i) out.ejection[i] = get32(letter + EJECTION_AT + 4 * i);
    out.has_ejection = (static_cast<uint32_t>(get32(letter + FLAGS_AT)) & FLAG_EJECTION) != 0 ? 1 : 0;
    out.attached = static_cast<int32_t>(get16(letter + ATTACHED_AT));
    out.follow_on = static_cast<int32_t>(get16(letter + FOLLOW_ON_AT));
    return true;
}

int32_t receive_bsmoke_letter(const uint8_t* letter, int32_t length, int32_t attached) {
    BSmokeLetter in{};
    if (!unpack_bsmoke_letter(letter, length, in)) return 0;
    // The caller's attached id is used instead of the one in the letter, which is the sender's.
    // Broadcast is 0, or the players would send the same column back and forth.
    return new_bsmoke(in.position, in.size, in.duration, attached, in.has_ejection != 0 ? in.ejection : nullptr, 0,
                      in.follow_on);
}

int init_BSmoke_class() {
    class_bsmoke = create_class(sizeof(ClassRecord), "BSmoke", sizeof(BSmokeData), class_a_mobile);
    ClassRecord* c = class_bsmoke;
    // Needs class_a_mobile registered first. Until this has run, bsmoke_data gives null for every
    // id.
    if (c == nullptr) stop("no superclass");
    declare_method(c, "draw", 1, bsmoke_draw);
    declare_method(c, "update", 1, bsmoke_update);
    declare_method(c, "destroy", 1, bsmoke_destroy);
    declare_method(c, "update_ghost", 1, nullptr);
    declare_method(c, "update_letter", 3, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    return 1;
}
