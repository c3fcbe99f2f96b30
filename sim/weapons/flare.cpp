// The flare object: adding flares and emitters, moving, fading and
// flickering the flares each frame, the emitters' launches, the dynamic
// lights of the nearest flares, the drawing and the decoy test.
#include "sim/weapons/flare.h"
#include "sim/environment/effect_colour.h"

#include <algorithm>
#include <cstdlib>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/common.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/sm_trail.h"
#include "sim/weapons/weapon.h"
#include "sim/weapons/weapons_placeholder.h"

// Keeps flares, emitters and light handles in one shared state that belongs to a single world
// object, made on demand when a flare or emitter is added. Its update runs the emitters, then
// moves and ages the flares, then hands the light budget to the nearest ones. Its draw uses the
// matrix and colour that update left in the records and builds the view elements. init_Flare_class
// has to run first: it creates the class and empties the state.
ClassRecord* class_flare = nullptr;

namespace {

constexpr uint32_t SENSOR_GREEN = 0xFF00FF00u;
constexpr int32_t LETTER_SEND_FLAGS = 4;
constexpr int32_t LETTER_SHARE = 1;

// The serial outlives the object: flare_create empties the lists but leaves the counter, so a
// flare made by a later object does not repeat an earlier number. Just init_Flare_class puts it
// back to 0.
struct FlareState {
    int32_t id = 0;
    int32_t serial = 0;
    std::list<FlareRecord> flares;  // a list: elements keep each matrix by address
    std::list<FlareEmitter> emitters;
    std::vector<int> lights;
};
FlareState state;
Symbol* flare_info_symbol = nullptr;

// Points into state.flares and is good for one update. A flare that burns out returns from
// step_flare before it is entered here, so erasing it leaves no candidate behind.
struct Candidate {
    int64_t distance;
    FlareRecord* flare;
};

// Sums are made in 64 bits and held at the 32-bit limits here, so a far position sticks at the
// edge instead of wrapping to the other side of the world.
int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

uint32_t channel(uint32_t colour, int k) { return (colour >> (8 * k)) & 0xFFu; }

// Each channel of the mask (bit k: byte k, blue first) times num / den.
uint32_t scale_channels(uint32_t colour, int64_t num, int64_t den, int mask) {
    // A zero denominator leaves the colour as it is, which also keeps the division below legal.
    if (den == 0) return colour;
    uint32_t out = colour;
    for (int k = 0; k < 4; ++k) {
        if ((mask & (1 << k)) == 0) continue;
        // The clamp lets callers pass ratios outside 0 to 1: a negative numerator gives 0 and a
        // large one stops at 255. A channel of 60 at 5 / 10 becomes 30.
        const auto c = static_cast<uint32_t>(std::clamp<int64_t>(channel(colour, k) * num / den, 0, 255));
        out = (out & ~(0xFFu << (8 * k))) | (c << (8 * k));
    }
    return out;
}
// Bits 0 to 2 are blue, green and red, so RGB dims a colour without touching its alpha; RGBA fades
// the alpha as well.
constexpr int RGB = 7;
constexpr int RGBA = 15;

// Distance without a square root: the longer side plus a quarter of the shorter. For 3000 and 4000
// it gives 4000 + 750 = 4750, where the true length is 5000.
int64_t approx_xz(int64_t x, int64_t z) {
    const int64_t a = std::llabs(x), b = std::llabs(z);
    return std::max(a, b) + std::min(a, b) / 4;
}

bool make_flare_object() {
    // The id can outlast its object, so the record is looked up too; a stale id is dropped and a
    // new object made.
    if (state.id != 0 && object_record(state.id) != nullptr) return true;
    state.id = 0;
    if (class_flare == nullptr) return false;
    const int32_t id = new_object(class_flare);
    if (id == 0 || world_data(id) == nullptr) return false;
    attach_object(id);
    // state.id is set by flare_create, so this comparison also proves that the create method ran
    // and found its world data.
    return state.id == id;
}

void send_to_all(const uint8_t* letter) {
    send_letter(0, FLARE_LETTER, letter, FLARE_LETTER_LENGTH, LETTER_SEND_FLAGS, LETTER_SHARE);
}

// Emitters in list order; an emitter whose owner is gone ends the pass.
void run_emitters() {
    const Vector& viewer = view_state.viewer_position;
    for (auto it = state.emitters.begin(); it != state.emitters.end(); ++it) {
        FlareEmitter& e = *it;
        if (send1(e.owner, common_messages.is_common) == 0) {
            // Erasing makes the iterator invalid, so the pass has to stop here. The emitters
            // behind it keep their launch times and get their turn in the next update.
            state.emitters.erase(it);
            return;
        }
        // The interval must be exceeded, not just reached. The subtraction is in 64 bits because
        // last_launch may be far below zero.
        if (int64_t{game_time} - e.last_launch <= e.interval) continue;
        // An emitter out of reach keeps its old launch time, so one that is overdue fires in the
        // first update after the viewer comes near.
        if (approx_xz(int64_t{viewer.x} - e.position[0], int64_t{viewer.z} - e.position[2]) >= EMITTER_REACH) continue;
        const int32_t ground = get_terrain_height(e.position[0], e.position[2]);
        // The height is worked out anew for each launch; where the terrain gives no height, the
        // ground counts as 0.
        e.position[1] = saturate(int64_t{ground == NO_HEIGHT ? 0 : ground} + EMITTER_HEIGHT);
        const int32_t velocity[3] = {0, EMITTER_FALL, 0};
        // The new flare goes to the end of state.flares, and flare_update steps that list after
        // this pass, so it already moves in the same frame.
        new_flare(e.owner, e.position, velocity, FLARE_ILLUMINATION, 1);
        e.last_launch = game_time;
    }
}

uint32_t flare_colour_now(const FlareRecord& f, int64_t ground) {
    uint32_t colour = flare_base_colour(f, ir_draw_routines);
    // The remainder is at most 49, so flicker leaves at least 51 per cent of the brightness. It is
    // drawn again for each flare in each frame.
    const int32_t r = next_random_value() % 50;
    colour = scale_channels(colour, 100 - r, 100, RGB);
    // The fade applies to falling flares alone. At 10240 units over the ground the ratio is 10240
    // / 20480, so colour and alpha are halved; below the ground it is negative and gives 0.
    if (f.velocity[1] < 0 && ground != NO_HEIGHT && f.position[1] < ground + FLARE_LOW_FADE)
        colour = scale_channels(colour, f.position[1] - ground, FLARE_LOW_FADE, RGBA);
    return colour;
}

// One flare's frame; false when it burnt out (owner told, record gone).
bool step_flare(FlareRecord& f, const Matrix& board, std::vector<Candidate>& candidates, int32_t counts[2]) {
    const int32_t dt = frame_delta;
    f.remaining = saturate(int64_t{f.remaining} - dt);
    const int32_t under = get_terrain_height(f.position[0], f.position[2]);
    // Coming too near the ground sets the life below zero, so landing and running out of time
    // share the one path below. A remaining life of exactly 0 still lasts this frame.
    if (under != NO_HEIGHT && f.position[1] < int64_t{under} + FLARE_GROUND_MARGIN) f.remaining = -1;
    if (f.remaining < 0) {
        send4(f.owner, flare_info_symbol, f.serial, 0, 0);
        // The view element was given the address of this record's matrix, so it has to go before
        // the caller erases the record.
        if (f.element != nullptr) remove_view_element(f.element);
        f.element = nullptr;
        return false;
    }
    if (FLARE_TYPES[f.type].gravity) f.velocity[1] = saturate(int64_t{f.velocity[1]} - dt);
    // The limit comes after gravity and before the move: with dt 5, a speed of -298 becomes -303,
    // is held at -300 and moves the flare 1500 units down.
    f.velocity[1] = std::max(f.velocity[1], FLARE_FALL_LIMIT);
    for (int i = 0; i < 3; ++i) f.position[i] = saturate(f.position[i] + int64_t{f.velocity[i]} * dt);
    f.matrix = board;
    // Read a second time because the flare has moved since the landing test; the colour fade needs
    // the ground under the new position.
    const int64_t ground = get_terrain_height(f.position[0], f.position[2]);
    const Vector& viewer = view_state.viewer_position;
    const int64_t d = view_approx_length(int64_t{f.position[0]} - viewer.x, int64_t{f.position[1]} - viewer.y,
                              int64_t{f.position[2]} - viewer.z);
    f.colour = flare_colour_now(f, ground);
    if (d < FLARE_LIGHT_REACH) {
        // upper_bound keeps the candidates sorted nearest first, with equal distances in list
        // order. assign_lights depends on this order.
        const auto at = std::upper_bound(candidates.begin(), candidates.end(), d,
                                         [](int64_t v, const Candidate& c) { return v < c.distance; });
        candidates.insert(at, Candidate{d, &f});
        ++counts[f.type];
    }
    // There is no element until flare_draw has made one, so a new flare skips this.
    if (f.element != nullptr)
        move_view_element(f.element, Vector{f.position[0], f.position[1], f.position[2]}, &f.matrix);
    return true;
}

// Clearing the list after the removal keeps a handle from being removed twice.
void drop_flare_lights() {
    for (const int handle : state.lights) remove_light(handle);
    state.lights.clear();
}

// The nearest candidates within each type's share of the budget get lights;
// handles held from the last frame are reused first.
void assign_lights(const std::vector<Candidate>& candidates, const int32_t counts[2]) {
    const int32_t budget = render_switches.flare_particles;
    if (candidates.empty() || budget <= 0) {
        drop_flare_lights();
        return;
    }
    int32_t share[2] = {0, 0};
    // A type with no flare in reach leaves the whole budget to the other. With both present the
    // odd light goes to illumination: a budget of 5 gives 3 to type 1 and 2 to type 0. What a type
    // cannot fill is not passed on.
    if (counts[0] == 0) share[1] = budget;
    else if (counts[1] == 0) share[0] = budget;
    else {
        share[1] = (budget + 1) / 2;
        share[0] = budget / 2;
    }
    std::vector<const FlareRecord*> chosen;
    // The candidates come nearest first, so each type's share is used up by its nearest flares.
    for (const Candidate& c : candidates)
        if (share[c.flare->type] > 0) {
            --share[c.flare->type];
            chosen.push_back(c.flare);
        }
    size_t next = 0;
    std::vector<int> kept;
    // A handle is not tied to one flare: the first handle goes to the first chosen flare, and so
    // on. Position, range and colour are therefore all set again, and handles beyond the number of
    // chosen flares are removed.
    for (const int handle : state.lights) {
        if (next >= chosen.size()) {
            remove_light(handle);
            continue;
        }
        const FlareRecord& f = *chosen[next++];
        move_light(handle, Vector{f.position[0], f.position[1], f.position[2]});
        set_light_range(handle, FLARE_LIGHT_RANGE);
        set_light_colour(handle, f.colour);
        kept.push_back(handle);
    }
    for (; next < chosen.size(); ++next) {
        const FlareRecord& f = *chosen[next];
        const int handle = add_light(Vector{f.position[0], f.position[1], f.position[2]}, f.colour, FLARE_LIGHT_RANGE,
                                     nullptr);
        // A zero handle means no light was made; it is not kept, so the next update tries again.
        if (handle != 0) kept.push_back(handle);
    }
    state.lights = std::move(kept);
}

intptr_t flare_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (id != state.id) return 0;
    // One camera-facing matrix is worked out per update and copied into each flare, as they all
    // turn to the same viewer.
    Matrix board = identity_matrix;
    face_camera(board);
    // Emitters come before the flares so that a launch is moved, coloured and considered for a
    // light in this same update.
    run_emitters();
    std::vector<Candidate> candidates;
    int32_t counts[2] = {0, 0};
    for (auto it = state.flares.begin(); it != state.flares.end();)
        it = step_flare(*it, board, candidates, counts) ? std::next(it) : state.flares.erase(it);
    assign_lights(candidates, counts);
    return id;
}

// The flare's colour on every point of its own table: the vertex routine
// adds it to the lit colour.
void tint_points(ViewElement* element, uint32_t colour) {
    ViewInstance* instance = element->instance;
    if (instance == nullptr) return;
    const sColour tint{static_cast<uint8_t>(channel(colour, 0)), static_cast<uint8_t>(channel(colour, 1)),
                       static_cast<uint8_t>(channel(colour, 2)), static_cast<uint8_t>(channel(colour, 3))};
    if (instance->polygons != nullptr) instance->polygons->colour = tint;
    for (int32_t i = 0; i < instance->point_count && instance->point_table != nullptr; ++i)
        if (ViewPoint* p = instance->point_table[i]) p->colour = tint;
}

intptr_t flare_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (id != state.id) return 0;
    for (FlareRecord& f : state.flares) {
        if (f.shape == nullptr) continue;
        const Vector at{f.position[0], f.position[1], f.position[2]};
        // The old element goes in for reuse and the result replaces it. On a null result the
        // record holds null, and the next draw starts afresh.
        f.element = update_shape_instance_own_points(f.shape, at, &f.matrix, f.element);
        if (f.element == nullptr) continue;
        f.element->owner = id;
        // Just the low byte is replaced: flags of 0x1234 become 0x1203.
        f.element->flags = (f.element->flags & ~0xFFu) | FLARE_OBJECT_FLAGS;
        tint_points(f.element, f.colour);
        f.element->vertex_light = ir_draw_routines != 0 ? sensor_vertex_colour : flare_vertex_colour;
    }
    return 0;
}

intptr_t flare_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // The base class goes first; without the world data the id stays unset and make_flare_object
    // reports failure.
    class_chain_send1(class_a_world, id);
    WorldData* world = world_data(id);
    if (world == nullptr) return 0;
    state.id = id;
    state.flares.clear();
    state.emitters.clear();
    state.lights.clear();
    // new_flare copies this shape into each record; if it is null, flare_draw skips those flares.
    world->shape = find_effect_shape(FLARE_SHAPE);
    world->render_flags = FLARE_OBJECT_FLAGS;
    return id;
}

intptr_t flare_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (id == state.id) {
        // Elements go before the records whose matrices they use. Owners are not told: flare_info
        // is sent just when a flare burns out in step_flare.
        for (FlareRecord& f : state.flares)
            if (f.element != nullptr) remove_view_element(f.element);
        state.flares.clear();
        state.emitters.clear();
        drop_flare_lights();
    }
    const intptr_t result = class_chain_send1(class_a_world, id);
    // The id is cleared last, after the base class has finished with the object.
    if (id == state.id) state.id = 0;
    return result;
}

}  // namespace

int32_t flare_object() { return state.id != 0 && object_record(state.id) != nullptr ? state.id : 0; }
const std::list<FlareRecord>* flare_records() { return flare_object() != 0 ? &state.flares : nullptr; }
const std::list<FlareEmitter>* flare_emitters() { return flare_object() != 0 ? &state.emitters : nullptr; }
const std::vector<int>* flare_lights() { return flare_object() != 0 ? &state.lights : nullptr; }
int32_t flare_serial_counter() { return state.serial; }

uint32_t flare_base_colour(const FlareRecord& flare, int sensor_view) {
    const FlareType& t = FLARE_TYPES[flare.type];
    const uint32_t base = sensor_view != 0 ? SENSOR_GREEN : t.colour;
    const int32_t age = t.life - flare.remaining;
    if (age < t.ignition) return scale_channels(base, t.ignition - age, t.ignition, RGB);
    // After steady_until, colour and alpha run down in a straight line to the end of life. A decoy
    // flare with 25 cs left is at age 375 and gets 25 / 50, half of its colour.
    if (age > t.steady_until) return scale_channels(base, flare.remaining, t.life - t.steady_until, RGBA);
    return base;
}

int32_t new_flare(int32_t owner, const int32_t* position, const int32_t* velocity, int32_t type, int broadcast) {
    if (position == nullptr || velocity == nullptr || type < 0 || type > 1 || !make_flare_object()) return 0;
    FlareRecord f{};
    // The serial is taken after the checks, so a refused call uses up no number. Owners and the
    // decoy test know the flare by it.
    f.serial = ++state.serial;
    f.remaining = FLARE_TYPES[type].life;
    for (int i = 0; i < 3; ++i) {
        f.position[i] = position[i];
        f.velocity[i] = velocity[i];
    }
    f.type = type;
    f.matrix = identity_matrix;
    f.shape = world_data(state.id)->shape;
    f.colour = FLARE_TYPES[type].colour;
    f.owner = owner;
    add_ir_source(position, nullptr, 1.0f);
    state.flares.push_back(f);
    if (network_game_flag != 0 && broadcast != 0) {
        uint8_t letter[FLARE_LETTER_LENGTH];
        fill_flare_letter(letter, f);
        send_to_all(letter);
    }
    return f.serial;
}

int32_t new_signal_flare(int32_t owner, const int32_t* position, int32_t interval, int32_t second_time,
                         int broadcast) {
    if (position == nullptr || !make_flare_object()) return 0;
    FlareEmitter e{};
    e.owner = owner;
    for (int i = 0; i < 3; ++i) e.position[i] = position[i];
    e.second_time = second_time;
    e.interval = interval;
    // Starting one whole interval back makes the emitter due at once: with 500 it holds -500, so
    // at game time 1 the difference is 501 and it may fire.
    e.last_launch = saturate(-int64_t{interval});
    state.emitters.push_back(e);
    if (network_game_flag != 0 && broadcast != 0) {
        uint8_t letter[FLARE_LETTER_LENGTH];
        fill_emitter_letter(letter, e);
        send_to_all(letter);
    }
    return state.serial;
}

int get_flare_decoy_pos(int32_t serial, int32_t* out) {
    if (out == nullptr || flare_object() == 0) return 0;
    const auto f = std::find_if(state.flares.begin(), state.flares.end(),
                                [serial](const FlareRecord& r) { return r.serial == serial; });
    if (f == state.flares.end()) return 0;
    // Age is life minus what remains: a decoy flare with 301 cs left is 99 old and can still
    // decoy, with 300 left it cannot.
    if (FLARE_TYPES[f->type].life - f->remaining >= FLARE_DECOY_AGE) return 0;
    // Each query draws again, so the same flare may decoy one time and fail the next. out is
    // written just on success.
    if (next_random_value() % 100 >= FLARE_DECOY_CHANCE) return 0;
    for (int i = 0; i < 3; ++i) out[i] = f->position[i];
    return 1;
}

void flare_vertex_colour(ViewPoint* point, const Vector& normal, DriverVertex* vertex) {
    // The lighting has to come first, as the tint is added to the colour it leaves in the vertex.
    // The sums are made as int, so 200 + 100 stops at 255 instead of wrapping to 44.
    light_vertex(point, normal, vertex);
    const sColour add = point->colour;
    vertex->colour.blue = static_cast<uint8_t>(std::min(255, vertex->colour.blue + add.blue));
    vertex->colour.green = static_cast<uint8_t>(std::min(255, vertex->colour.green + add.green));
    vertex->colour.red = static_cast<uint8_t>(std::min(255, vertex->colour.red + add.red));
    vertex->colour.alpha = 255;
}

int init_Flare_class() {
    class_flare = create_class(sizeof(ClassRecord), "Flare", sizeof(AWorldData), class_a_world);
    ClassRecord* c = class_flare;
    declare_method(c, "draw", 1, flare_draw);
    declare_method(c, "update", 1, flare_update);
    declare_method(c, "create", 1, flare_create);
    declare_method(c, "destroy", 1, flare_destroy);
    // Each machine keeps its own flares: never mirrored.
    for (const char* name : {"update_ghost", "kill_ghost", "is_ghost"}) declare_method(c, name, 1, nullptr);
    declare_method(c, "update_letter", 3, nullptr);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    // step_flare sends this symbol to the owner, so it must be looked up before the first flare
    // can burn out.
    flare_info_symbol = getsym("flare_info");
    // A new run: whatever the last one left was freed with its view.
    state = FlareState{};
    return 1;
}
