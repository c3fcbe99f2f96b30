// The smoke trail object: puffs added along missile and rocket paths, turned
// to the camera with a slow roll each, drifting, fading over their life and
// freed when it runs out; the object kills itself with its last puff.
#include "sim/weapons/sm_trail.h"

#include <algorithm>
#include <cmath>
#include <list>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/common/geometry.h"
#include "sim/environment/effect_colour.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/a_mobile.h"
#include "sim/weapons/weapon.h"

// Keeps a list of short-lived smoke sprites and moves, fades and draws them through one world
// object. spawn_trail_puffs spaces puffs along a path and hands them to new_trail_puff, which
// makes the object if needed and appends to the shared list. The object's update then ages and
// moves the puffs, and its draw gives them view elements that later updates move along. An element
// has to leave the view before its puff leaves the list, and init_Sm_trail_class has to run before
// the first puff, since no object can be made without the class.
ClassRecord* class_sm_trail = nullptr;

namespace {

constexpr const char* TRAIL_SHAPES[] = {"trail.fsd", "trail2.fsd", "trail3.fsd", "trail4.fsd"};
constexpr int32_t SHAPE_THRESHOLDS[] = {1, 3, 6, 10};
constexpr int32_t FADE_LIFE = 100;  // cs over which a puff's alpha falls from full
constexpr uint32_t PUFF_COLOUR = 0x00FFFFFFu;

// The id may outlive its object, so it is checked against object_record before use.
int32_t trail_id = 0;
int32_t shape_value = 0;
// A list: each puff's element keeps its matrix by address.
std::list<TrailPuff> puffs;

int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The camera-facing matrix turned about its own z by the roll.
Matrix billboard(int32_t roll) {
    // The viewer's angles are taken out and only the roll is replaced, so the sprite keeps facing
    // the camera even when the camera itself is banked.
    Matrix m = identity_matrix;
    Angles angles{};
    angles_from_matrix(&view_state.viewer_matrix, angles);
    angles.roll = roll;
    matrix_set_angles(&m, angles);
    return m;
}

void drop_puff(TrailPuff& puff) {
    if (puff.element != nullptr) remove_view_element(puff.element);
    puff.element = nullptr;
}

void drop_all_puffs() {
    for (TrailPuff& puff : puffs) drop_puff(puff);
    puffs.clear();
}

bool make_trail_object() {
    // A live object is reused. A stale id is forgotten first, so that a failure below leaves 0 and
    // not a dead id.
    if (trail_id != 0 && object_record(trail_id) != nullptr) return true;
    trail_id = 0;
    if (class_sm_trail == nullptr) return false;
    const int32_t id = new_object(class_sm_trail);
    WorldData* world = world_data(id);
    if (world == nullptr) return false;
    world->shape = find_effect_shape(TRAIL_SHAPE);
    world->render_flags = TRAIL_RENDER_FLAGS;
    world->matrix = billboard(0);
    // The orientation points at the object's own matrix, which update rewrites in place each
    // frame.
    world->orientation = &world->matrix;
    attach_object(id);
    trail_id = id;
    return true;
}

intptr_t trail_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    WorldData* world = world_data(id);
    if (world == nullptr) return 0;
    const int32_t dt = frame_delta;
    world->matrix = billboard(0);
    world->orientation = &world->matrix;
    for (auto it = puffs.begin(); it != puffs.end();) {
        TrailPuff& puff = *it;
        puff.life = saturate(int64_t{puff.life} - dt);
        puff.roll = static_cast<int32_t>((int64_t{puff.roll} + int64_t{puff.roll_rate} * dt) & 0xFFFF);
        puff.matrix = billboard(puff.roll);
        // A puff with exactly 0 left survives this frame, drawn with alpha 0; it goes once its
        // life is negative.
        if (puff.life < 0) {
            drop_puff(puff);
            it = puffs.erase(it);
            continue;
        }
        for (int i = 0; i < 3; ++i) puff.position[i] = saturate(puff.position[i] + int64_t{puff.velocity[i]} * dt);
        // The element is null until the first draw after the puff was added, so a new puff only
        // has its position advanced here.
        if (puff.element != nullptr)
            move_view_element(puff.element, Vector{puff.position[0], puff.position[1], puff.position[2]},
                              &puff.matrix);
        ++it;
    }
    if (puffs.empty()) send1(id, world_messages.kill);
    return id;
}

void colour_puff(ViewElement* element, int32_t life) {
    element->vertex_light = effect_vertex_routine(ir_draw_routines, graphics_state.capability_flags);
    if (element->instance == nullptr || element->instance->polygons == nullptr) return;
    // Alpha is full from 100 cs of life upward and then falls evenly: 150 left gives 382, clamped
    // to 255, and 50 left gives 127.
    const int32_t alpha = std::clamp<int32_t>(static_cast<int32_t>(int64_t{life} * 255 / FADE_LIFE), 0, 255);
    element->instance->polygons->colour = sColour{PUFF_COLOUR & 0xFF, (PUFF_COLOUR >> 8) & 0xFF,
                                                  (PUFF_COLOUR >> 16) & 0xFF, static_cast<uint8_t>(alpha)};
}

intptr_t trail_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (world_data(id) == nullptr) return 0;
    for (TrailPuff& puff : puffs) {
        if (puff.shape == nullptr) continue;
        const Vector at{puff.position[0], puff.position[1], puff.position[2]};
        // Last frame's element is passed back in for reuse, and the result replaces it, null
        // included, so the puff does not hold on to an old pointer.
        puff.element = update_shape_instance_own_points(puff.shape, at, &puff.matrix, puff.element);
        if (puff.element == nullptr) continue;
        puff.element->owner = id;
        // Only the low byte of the element's flags is replaced; the higher bits stay as the view
        // set them.
        puff.element->flags = (puff.element->flags & ~0xFFu) | TRAIL_RENDER_FLAGS;
        colour_puff(puff.element, puff.life);
    }
    return 0;
}

intptr_t trail_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // Elements point at matrices inside the puffs, so both go together here, before the parent
    // class destroys the object.
    drop_all_puffs();
    if (trail_id == id) trail_id = 0;
    return class_chain_send1(class_a_mobile, id);
}

}  // namespace

int32_t sm_trail_object() { return trail_id != 0 && object_record(trail_id) != nullptr ? trail_id : 0; }
const std::list<TrailPuff>& trail_puffs() { return puffs; }
int32_t& trail_shape_value() { return shape_value; }

// Returns the first shape whose threshold is above the value. For 4, thresholds 1 and 3 fail and 6
// passes, giving "trail3.fsd"; values of 10 or more also get the last shape.
const char* trail_shape_name(int32_t value) {
    for (int i = 0; i < 4; ++i)
        if (SHAPE_THRESHOLDS[i] > value) return TRAIL_SHAPES[i];
    return TRAIL_SHAPES[3];
}

int new_trail_puff(const int32_t* position, const int32_t* velocity, float size, int32_t life) {
    if (position == nullptr || velocity == nullptr || !make_trail_object()) return 0;
    TrailPuff puff{};
    for (int i = 0; i < 3; ++i) {
        puff.position[i] = position[i];
        puff.velocity[i] = velocity[i];
    }
    // The shape comes from the value drawn for the previous puff, so the first puff after init
    // uses 0 and gets "trail.fsd".
    puff.shape = find_effect_shape(trail_shape_name(shape_value));
    shape_value = next_random_value() % 10;
    puff.size = size;
    puff.life = life;
    puff.roll = next_random_value() & 16383;
    // The rate runs from -181 to 182 angle units per cs, about one degree either way, so puffs
    // turn in both directions.
    puff.roll_rate = 182 - next_random_value() % 364;
    puff.matrix = billboard(puff.roll);
    // The list holds a copy, and its element is still null, so nothing in the view refers to the
    // local puff.
    puffs.push_back(puff);
    return 1;
}

void spawn_trail_puffs(const int32_t* position, int32_t* last, int32_t spacing) {
    if (position == nullptr || last == nullptr) return;
    const int64_t d[3] = {int64_t{position[0]} - last[0], int64_t{position[1]} - last[1],
                          int64_t{position[2]} - last[2]};
    const int64_t n = spacing > 0 ? view_approx_length(d[0], d[1], d[2]) / spacing : 0;
    // Short of one spacing the path is kept to grow next frame: at a high
    // frame rate a rocket never covers a spacing in one frame.
    if (spacing > 0 && n == 0) return;
    if (spacing > 0) {
        const double length = std::sqrt(static_cast<double>(d[0]) * static_cast<double>(d[0]) +
                                        static_cast<double>(d[1]) * static_cast<double>(d[1]) +
                                        static_cast<double>(d[2]) * static_cast<double>(d[2]));
        // The count comes from the approximate length and the direction from the exact one. A path
        // of more than TRAIL_MAX_SPAWN puffs gets none, yet its end still becomes the new start.
        if (n > 0 && n <= TRAIL_MAX_SPAWN && length > 0) {
            int64_t step[3];
            // The step is the unit direction in 4096ths times the spacing. For d = (3000, 0, 4000)
            // and spacing 1000 the length is 5000, the directions are 2458 and 3277, and the step
            // is (600, 0, 800).
            for (int i = 0; i < 3; ++i)
                step[i] = static_cast<int64_t>(std::lround(static_cast<double>(d[i]) * 4096.0 / length)) * spacing / 4096;
            int64_t at[3] = {last[0], last[1], last[2]};
            // The first puff sits on the old `last` itself and the others follow one step apart.
            for (int64_t k = 0; k < n; ++k) {
                const float size = static_cast<float>(random_percent() % 50) * 0.1f + 0.1f;
                int32_t velocity[3];
                velocity[0] = random_percent() % 60 - 30;
                velocity[1] = random_percent() % 20;
                velocity[2] = random_percent() % 60 - 30;
                const int32_t life = 50 + next_random_value() % 100;
                const int32_t here[3] = {saturate(at[0]), saturate(at[1]), saturate(at[2])};
                new_trail_puff(here, velocity, size, life);
                for (int i = 0; i < 3; ++i) at[i] += step[i];
            }
        }
    }
    for (int i = 0; i < 3; ++i) last[i] = position[i];
}


int init_Sm_trail_class() {
    class_sm_trail = create_class(sizeof(ClassRecord), "Sm_trail", sizeof(AMobileData), class_a_mobile);
    ClassRecord* c = class_sm_trail;
    declare_method(c, "update", 1, trail_update);
    declare_method(c, "remove", 1, recycling_remove);
    declare_method(c, "destroy", 1, trail_destroy);
    declare_method(c, "draw", 1, trail_draw);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    // A new run: whatever the last one left was freed with its view.
    trail_id = 0;
    // The list is cleared without drop_puff, because its element pointers no longer refer to
    // anything in the view.
    puffs.clear();
    shape_value = 0;
    return 1;
}
