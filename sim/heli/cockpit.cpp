// Class Cockpit: creation for a helicopter, the reset that loads its
// models, the per-frame update (compass card, tint and the gunner's hit,
// glass, the punch, placing the model, helmet and hand, the needle lines)
// and the snapshot.
#include "sim/heli/cockpit.h"

#include <algorithm>
#include <climits>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/sun.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_normals.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/common/mode_state.h"
#include "sim/heli/cockpit_local.h"
#include "sim/heli/dials.h"
#include "sim/common/geometry.h"
#include "sim/heli/hud.h"
#include "sim/heli/overlays.h"
#include "sim/heli/sensor.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/heli/warning_lights.h"
#include "sim/weapons/explosion.h"

// The per-frame work hangs on one message: special_update runs only for the cockpit whose owner is
// the player's helicopter, and it reads and writes cockpit_shared, the single set of models,
// polygons, tint and hit state that all cockpits use. init_cockpit_class must run first, then
// new_cockpit makes an object and loads the models if none are there yet. A frame then goes from
// compass, tint and glass to the model's position, and from that to the crew and needle lines,
// which are computed from the model's fresh matrix. Work that needs a drawn instance is put off
// through compass_setup until one exists.
ClassRecord* class_cockpit = nullptr;
CockpitShared cockpit_shared{};
// A request flag: nonzero makes the player's cockpit choose its model again at its next
// special_update, which clears the flag.
int32_t cockpit_shape_reselect = 0;

namespace {

struct CockpitSymbols {
    Symbol *kill, *special_update;
};
// Filled at the end of init_cockpit_class; special_update needs the kill symbol to remove a
// cockpit whose helicopter is gone.
CockpitSymbols sym{};

WorldData& world_of(CockpitData& c) { return c.amobile.mobile.world; }

// The gunner's punch: (ms, dx, dy, dz) from its start point.
constexpr int32_t PUNCH_PATH[][4] = {{0, 0, 0, 0},         {100, 200, 300, 150}, {200, 400, 320, 170},
                                     {400, 285, 310, 160}, {600, 320, 312, 165}, {1300, 260, 280, 140},
                                     {1500, 160, 0, 0}};
// Start of the fist in model space; the path's offsets are added to it. At 200 ms the fist is at
// (1000 + 400, 3000 + 320, 3072 + 170) = (1400, 3320, 3242).
constexpr int32_t PUNCH_START[3] = {1000, 3000, 3072};
constexpr int32_t HELMET_AT[3] = {0, 3600, 3072};
constexpr int32_t HIT_EXPLOSION_AHEAD = 10240;
constexpr float HIT_EXPLOSION_SIZE = 6.0f;
constexpr std::array<int32_t, 2> HORIZON_GAIN = {1050, 520};

// Both bits of 0xC0 must be supported: a flag word with only 0x40 set gives 0x40, not 0xC0, and
// the plain model is used.
bool translucent_display() {
    return test_screen_mode_bits() && (graphics_state.supported_render_flags & 0xC0) == 0xC0;
}

// Gives null until cockpit_reset has loaded the models, so new_cockpit loads them before it asks.
ShapeLOD* model_for_display() {
    return translucent_display() ? cockpit_shared.glazed : cockpit_shared.plain;
}

// The test for owner 0 keeps an ownerless cockpit from matching when vortak_player() gives 0.
bool is_players(const CockpitData& c) { return c.owner != 0 && c.owner == vortak_player(); }

// ---- the compass card and the glass

// The nearest polygon of the instance to the points' centre, within squared
// distance 40 (element units); none when none is that near.
GPolygon* polygon_near(ViewElement* e, const int32_t* vertices, int count) {
    ViewInstance* inst = e->instance;
    if (inst == nullptr || inst->point_table == nullptr) return nullptr;
    int64_t cx = 0, cy = 0, cz = 0;
    for (int i = 0; i < count; ++i) {
        const ViewPoint* p = inst->point_table[vertices[i]];
        cx += p->local.x, cy += p->local.y, cz += p->local.z;
    }
    cx /= count, cy /= count, cz /= count;
    GPolygon* best = nullptr;
    int64_t best_d = 40;
    int found = 0, steps = 0;
    // The search ends after ten polygons within reach, so the result is the nearest of the first
    // ten in list order, not necessarily of the whole model.
    for (GPolygon* g = inst->polygons; g != nullptr && found < 10; g = g->next) {
        // Guards against a list that runs in a ring: coming back to the first polygon is caught at
        // once, a ring further along by the step count. Either ends the program instead of hanging
        // the frame.
        if (++steps > SHAPE_MAX_POLYGONS || (steps > 1 && g == inst->polygons)) stop("rotate_compass() : loop \n");
        int64_t x = 0, y = 0, z = 0;
        const int n = std::clamp(g->point_count, 1, SHAPE_POLYGON_MAX_POINTS);
        for (int i = 0; i < n; ++i) {
            const ViewPoint* p = g->points[static_cast<size_t>(i)];
            x += p->local.x, y += p->local.y, z += p->local.z;
        }
        x = x / n - cx, y = y / n - cy, z = z / n - cz;
        const int64_t d = x * x + y * y + z * z;
        // Squared distance, so no root is needed: a centre off by (4, 4, 2) gives 36 and counts,
        // one off by (5, 4, 0) gives 41 and is passed over.
        if (d >= 40) continue;
        ++found;
        if (d < best_d || best == nullptr) best = g, best_d = d;
    }
    return best;
}

// Finds the polygons again for the instance now on display. It must run once after each change of
// model, because the stored polygon pointers belong to one instance's list.
void set_up_compass(ViewElement* model) {
    CockpitShared& s = cockpit_shared;
    s.compass_polygon = polygon_near(model, s.tables.compass.data(), 4);
    // A missing compass card is fatal, while a missing glass pane below is only left null and
    // skipped by show_glass.
    if (s.compass_polygon == nullptr) stop("rotate_compass() : COuld not find any polys close to the compass\n");
    // Measured once per cockpit_reset, not at each model change. turn_compass_card writes turned
    // coordinates into the polygon, and measuring those again would make the turned card the new
    // zero position.
    if (!s.compass_stored) {
        int64_t u = 0, v = 0;
        for (const TexturePair& t : s.compass_polygon->uv) u += t.u, v += t.v;
        s.compass_centre = {static_cast<int32_t>(u / 4), static_cast<int32_t>(v / 4)};
        for (size_t i = 0; i < 4; ++i)
            s.compass_offsets[i] = {s.compass_polygon->uv[i].u - s.compass_centre.u,
                                    s.compass_polygon->uv[i].v - s.compass_centre.v};
        s.compass_stored = true;
    }
    s.glass_polygons = {};
    if (translucent_display()) {
        for (size_t q = 0; q < 3; ++q) {
            // The glass table holds four vertex numbers for each pane, so pane 1 uses entries 4 to
            // 7. The pane's own texture coordinates are kept for the time when the gunner is not
            // hit.
            s.glass_polygons[q] = polygon_near(model, s.tables.glass.data() + q * 4, 4);
            if (s.glass_polygons[q] != nullptr) s.glass_saved[q] = s.glass_polygons[q]->uv;
        }
    }
    // gunner_hit is set to 0 or 1 only, so -1 differs from both and makes the next show_glass
    // write the panes of the new instance.
    s.glass_shows_hit = -1;
}

}  // namespace

// Turns the card by rotating its texture coordinates about their centre, while the polygon itself
// stays put. Each call starts from the stored offsets, not from the last result, so rounding does
// not build up.
void turn_compass_card(int32_t compass_angle) {
    CockpitShared& s = cockpit_shared;
    if (s.compass_polygon == nullptr) return;
    // The card turns against the given angle. With sines scaled to 4096, a quarter turn gives c =
    // 0 and n = -4096, and a corner offset of (10, 0) becomes (0, -10).
    const int32_t a = -compass_angle;
    const int32_t c = cos_angle(a), n = sin_angle(a);
    for (size_t i = 0; i < 4; ++i) {
        const TexturePair& o = s.compass_offsets[i];
        s.compass_polygon->uv[i] = {static_cast<int32_t>((int64_t{o.u} * c - int64_t{o.v} * n) / 4096) + s.compass_centre.u,
                                    static_cast<int32_t>((int64_t{o.u} * n + int64_t{o.v} * c) / 4096) + s.compass_centre.v};
    }
}

namespace {

void show_glass() {
    CockpitShared& s = cockpit_shared;
    // The coordinates are rewritten only when the hit state changes, or after set_up_compass has
    // put -1 here.
    if (s.glass_shows_hit == s.gunner_hit) return;
    s.glass_shows_hit = s.gunner_hit;
    for (size_t q = 0; q < 3; ++q) {
        GPolygon* g = s.glass_polygons[q];
        if (g != nullptr) g->uv = s.gunner_hit != 0 ? broken_glass_coordinates(q) : s.glass_saved[q];
    }
}

// ---- the gunner's hit and the tint

void update_tint(CockpitData& c) {
    CockpitShared& s = cockpit_shared;
    // Loses half a unit per millisecond, so a full tint of 255 is gone after about half a second;
    // a 20 ms frame takes off 10. The floor at 0 keeps the alpha below from going negative.
    s.tint = std::max(0, s.tint - frame_ms / 2);
    const bool hit = component_level(c.owner, COMP_GUNNER) >= COCKPIT_GUNNER_HIT_LEVEL;
    // Compares with last frame's gunner_hit, so the flash and explosion come once per hit, not on
    // every frame the damage lasts. gunner_hit must therefore be updated after this test. If the
    // level falls below the limit, a later hit fires again.
    if (hit && s.gunner_hit == 0) {
        s.tint = 255;
        // The explosion is made only when the player is looking out from this cockpit; the tint is
        // set in any case.
        if (*hud_switches().cockpit_state == 1 && viewer_object() == c.owner) {
            const WorldData& w = world_of(c);
            Vector ahead{};
            vector_times_matrix({0, 0, HIT_EXPLOSION_AHEAD}, ahead, &w.matrix);
            const int32_t at[3] = {w.base.x + ahead.x, w.base.y + ahead.y, w.base.z + ahead.z};
            const float size = HIT_EXPLOSION_SIZE;
            new_explosion(at, nullptr, &size, EXPLOSION_LARGE, 0, 0);
        }
    }
    s.gunner_hit = hit ? 1 : 0;
    // The strength goes into the top byte above the fixed colour: 255 gives 65025 >> 8 = 254, and
    // 128 gives 127.
    s.tint_colour = static_cast<uint32_t>(255 * s.tint >> 8) << 24 | COCKPIT_TINT_RGB;
}

// ---- placing the model and the crew

Vector placed(const CockpitData& c, const Vector& local) {
    const WorldData& w = const_cast<CockpitData&>(c).amobile.mobile.world;
    Vector turned{};
    vector_times_matrix(local, turned, &w.matrix);
    return {w.base.x + turned.x, w.base.y + turned.y, w.base.z + turned.z};
}

// Linear between the two path rows around t. At 150 ms, halfway from row 100 to row 200, it gives
// (300, 310, 160). The times in PUNCH_PATH must rise strictly, since a span of 0 would divide by
// zero; past the last row the last offset holds.
Vector punch_offset(int32_t t) {
    for (size_t k = 1; k < std::size(PUNCH_PATH); ++k) {
        const int32_t* a = PUNCH_PATH[k - 1];
        const int32_t* b = PUNCH_PATH[k];
        if (t > b[0]) continue;
        const int32_t span = b[0] - a[0], into = t - a[0];
        return {a[1] + (b[1] - a[1]) * into / span, a[2] + (b[2] - a[2]) * into / span,
                a[3] + (b[3] - a[3]) * into / span};
    }
    const int32_t* last = PUNCH_PATH[std::size(PUNCH_PATH) - 1];
    return {last[1], last[2], last[3]};
}

void place_model(CockpitData& c, const WorldData& owner) {
    WorldData& w = world_of(c);
    CockpitShared& s = cockpit_shared;
    // The owner's separate orientation goes before its own matrix when it has one. The offset
    // below is turned by the matrix chosen here, so this comes first.
    w.matrix = owner.orientation != nullptr ? *owner.orientation : owner.matrix;
    // Put back every frame, so of an offset read from a snapshot only the x and z parts have an
    // effect.
    c.eye_offset[1] = COCKPIT_EYE_OFFSET[1];
    Vector turned{};
    vector_times_matrix({c.eye_offset[0], c.eye_offset[1], c.eye_offset[2]}, turned, &w.matrix);
    w.base.x = owner.base.x + turned.x, w.base.y = owner.base.y + turned.y, w.base.z = owner.base.z + turned.z;
    const Vector at{w.base.x, w.base.y, w.base.z};
    // The returned instance replaces the stored one, so the horizon points below are looked up
    // afresh from it and not kept between frames.
    if (w.shape != nullptr) w.instance = update_shape_instance_own_points(w.shape, at, &w.matrix, w.instance);
    if (w.instance != nullptr) {
        move_view_element(w.instance, at, &w.matrix);
        Angles angles{};
        angles_from_matrix(&w.matrix, angles);
        for (size_t d = 0; d < 2; ++d)
            if (w.instance->instance != nullptr && w.instance->instance->point_table != nullptr) {
                ViewPoint* points[9];
                // The table has one set of vertex numbers for whichever model is on display, so
                // the plain and the glazed model must number these nine points alike.
                for (size_t i = 0; i < 9; ++i) points[i] = w.instance->instance->point_table[s.tables.horizon[d][i]];
                place_horizon_display(s.displays[d], points, angles.pitch, angles.roll, HORIZON_GAIN[d]);
            }
    }
    if (s.light_layer != nullptr) c.light = update_shape_instance(s.light_layer, at, &w.matrix, c.light);
    if (c.light != nullptr) move_view_element(c.light, at, &w.matrix);
}

void place_crew(CockpitData& c) {
    CockpitShared& s = cockpit_shared;
    const WorldData& w = world_of(c);
    // After a hit the gunner's head drops as the tint fades: 0 at tint 255, 127 * 4 / 3 = 169 at
    // tint 128, and 340 at tint 0, where it stays while gunner_hit is set.
    const int32_t sink = s.gunner_hit != 0 ? (255 - s.tint) * 4 / 3 : 0;
    c.helmet_matrix = w.matrix;
    // The yaw is applied to a copy of the cockpit's matrix, so the head turns within the cockpit
    // and follows the helicopter's attitude.
    matrix_rotate_y(&c.helmet_matrix, c.helmet_yaw);
    const Vector head = placed(c, {HELMET_AT[0], HELMET_AT[1] - sink, HELMET_AT[2]});
    if (s.helmet != nullptr) c.helmet = update_shape_instance(s.helmet, head, &c.helmet_matrix, c.helmet);
    if (c.helmet != nullptr) move_view_element(c.helmet, head, &c.helmet_matrix);
    // hand_time 0 means no punch is running. A punch ends when its time is up or as soon as the
    // gunner is hit, and only then can set_cockpit_gesture start another.
    if (c.hand_time != 0 && (c.hand_time >= COCKPIT_PUNCH_END || s.gunner_hit != 0)) c.hand_time = 0;
    if (c.hand_time == 0 || s.hand == nullptr) return;
    const Vector d = punch_offset(c.hand_time);
    const Vector fist = placed(c, {PUNCH_START[0] + d.x, PUNCH_START[1] + d.y, PUNCH_START[2] + d.z});
    c.hand_matrix = w.matrix;
    c.hand = update_shape_instance(s.hand, fist, &c.hand_matrix, c.hand);
    if (c.hand != nullptr) move_view_element(c.hand, fist, &c.hand_matrix);
}

// Needle lines of dials 0-5 and the waypoint needle, as world points.
void store_needles(const CockpitData& c) {
    CockpitShared& s = cockpit_shared;
    // The list is built anew each frame; the dials take the first places in order and the waypoint
    // needle comes last.
    s.needle_count = 0;
    for (int32_t d = 0; d < COCKPIT_NEEDLE_DIALS; ++d) {
        const CockpitNeedleSpec& n = cockpit_needle_specs[static_cast<size_t>(d)];
        const int32_t a = dial_needle_angle(d);
        const Vector pivot{n.x, n.y, n.z};
        // Angle 0 points along the panel's y axis, since the sine goes to x and the cosine to y; a
        // quarter turn points along x. Both are scaled to 4096, hence the division.
        const Vector end{n.x + n.length * sin_angle(a) / 4096, n.y + n.length * cos_angle(a) / 4096, n.z};
        s.needles[static_cast<size_t>(s.needle_count++)] = {placed(c, panel_point(pivot)), placed(c, panel_point(end))};
    }
    const int32_t a = dial_needle_angle(7);
    // This needle turns about its middle: the same half-length is taken off the centre for one end
    // and added for the other.
    const int32_t dx = WAYPOINT_NEEDLE_HALF * sin_angle(a) / 4096, dy = WAYPOINT_NEEDLE_HALF * cos_angle(a) / 4096;
    const Vector from{WAYPOINT_NEEDLE_CENTRE[0] - dx, WAYPOINT_NEEDLE_CENTRE[1] - dy, 0};
    const Vector to{WAYPOINT_NEEDLE_CENTRE[0] + dx, WAYPOINT_NEEDLE_CENTRE[1] + dy, 0};
    s.needles[static_cast<size_t>(s.needle_count++)] = {placed(c, panel_point(from)), placed(c, panel_point(to))};
}

// The old element goes before the shape is changed, as it was built from the old shape. With the
// instance null, special_update leaves the old polygon pointers alone until place_model has made a
// new instance and set_up_compass has searched it.
void change_model(CockpitData& c) {
    WorldData& w = world_of(c);
    if (w.instance != nullptr) remove_view_element(w.instance);
    w.instance = nullptr;
    w.shape = model_for_display();
    cockpit_shared.compass_setup = 1;
}

// ---- handlers

intptr_t cockpit_special_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    CockpitData* c = cockpit_data(id);
    if (c == nullptr || !is_players(*c)) return 0;
    CockpitShared& s = cockpit_shared;
    WorldData& w = world_of(*c);
    // The setup waits until there is an instance to search. It comes before the compass and glass
    // steps, which write through the polygons it finds.
    if (w.instance != nullptr && s.compass_setup != 0) {
        s.compass_setup = 0;
        set_up_compass(w.instance);
        for (ViewElement* e : {w.instance, c->light, c->helmet, c->hand})
            if (e != nullptr) refresh_element_normals(e);
    }
    if (w.instance != nullptr) turn_compass_card(dial_needle_angle(6));
    update_tint(*c);
    if (translucent_display() && w.instance != nullptr) show_glass();
    if (cockpit_shape_reselect != 0) {
        cockpit_shape_reselect = 0;
        change_model(*c);
    }
    // Only a running punch advances; the starting value 1 from set_cockpit_gesture is what sets it
    // going.
    if (c->hand_time != 0) c->hand_time += frame_ms;
    const WorldData* owner = world_data(c->owner);
    if (owner == nullptr || vortak_state_of_life(c->owner) != VORTAK_ALIVE) {
        // A cockpit without its helicopter removes itself, and nothing reads c after the kill.
        // With a helicopter that is present but not alive, the cockpit stays and is merely not
        // placed.
        if (owner == nullptr) send1(id, sym.kill);
        return 1;
    }
    // Tint, hit state and punch time have already moved on, so they keep running while another
    // view is shown. Only the placing below is saved.
    if (*hud_switches().cockpit_state != 1 || get_sensor_view() != 0) return 1;
    set_up_cockpit_light(*c);
    // Must come before the crew and the needles, which use the matrix and position it sets.
    place_model(*c, *owner);
    place_crew(*c);
    store_needles(*c);
    return 1;
}

// Turns the helmet toward the target by at most a fixed rate, the short way round.
void move_yaw_toward(CockpitData& c, int32_t target) {
    const int32_t cap = frame_delta * COCKPIT_HELMET_YAW_RATE / 100;
    // The 16-bit cast wraps the difference: from 32000 to -32000 it is -64000, which becomes 1536,
    // a small step forward and not almost a full turn back. The sum 33536 is then wrapped the same
    // way to -32000.
    const auto diff = static_cast<int16_t>(static_cast<uint16_t>(target - c.helmet_yaw));
    c.helmet_yaw += std::clamp<int32_t>(diff, -cap, cap);
    c.helmet_yaw = static_cast<int16_t>(static_cast<uint16_t>(c.helmet_yaw));
}

// Turns the gunner's head toward a world point. With a zero flag, no point or no helmet the target
// stays 0, so the head eases back to straight ahead.
intptr_t cockpit_gun_aim_at(int32_t id, intptr_t flag, intptr_t point, intptr_t, intptr_t) {
    CockpitData* c = cockpit_data(id);
    if (c == nullptr) return 0;
    int32_t target = 0;
    const auto* p = reinterpret_cast<const int32_t*>(point);
    if (flag != 0 && p != nullptr && c->helmet != nullptr) {
        const WorldData& w = world_of(*c);
        int64_t d[3] = {int64_t{p[0]} - w.base.x, int64_t{p[1]} - w.base.y, int64_t{p[2]} - w.base.z};
        // Brings the difference into 16-bit range before the matrix product. All three parts are
        // halved together, so the direction is kept: with a largest part of 100000 two halvings
        // leave 25000.
        while (std::max({std::abs(d[0]), std::abs(d[1]), std::abs(d[2])}) > 32767)
            for (int64_t& v : d) v /= 2;
        Matrix back{};
        // The transpose of a rotation is its inverse, so this takes the world direction back into
        // the cockpit's own axes.
        matrix_transpose(&w.matrix, &back);
        Vector local{};
        vector_times_matrix({static_cast<int32_t>(d[0]), static_cast<int32_t>(d[1]), static_cast<int32_t>(d[2])}, local,
                            &back);
        target = atan2_angle(-int64_t{local.x}, local.z);
    }
    move_yaw_toward(*c, target);
    return id;
}

intptr_t cockpit_punch(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    set_cockpit_gesture(id);
    return id;
}

intptr_t cockpit_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_a_mobile, id);
    if (WorldData* w = world_data(id)) {
        // The orientation pointer refers to the object's own matrix, which place_model rewrites
        // each frame.
        w->orientation = &w->matrix;
        w->base.flags &= ~OBJ_WANTS_UPDATES;
    }
    if (CockpitData* c = cockpit_data(id)) {
        for (int i = 0; i < 3; ++i) c->eye_offset[i] = COCKPIT_EYE_OFFSET[static_cast<size_t>(i)];
        c->helmet_matrix = c->hand_matrix = identity_matrix;
        // Counts the living cockpits; cockpit_destroy counts down and lets go of the shared
        // texture at zero.
        ++cockpit_shared.cockpits;
    }
    return result;
}

void remove_element(ViewElement*& e) {
    if (e != nullptr) remove_view_element(e);
    e = nullptr;
}

// Removes the three elements this class adds, and sends destroy on to the superclass last, after
// its own use of the data.
intptr_t cockpit_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (CockpitData* c = cockpit_data(id)) {
        remove_element(c->helmet);
        remove_element(c->light);
        remove_element(c->hand);
        // Every helicopter's cockpit shares the texture: the lights keep it
        // until the last one goes, and the next cockpit_reset hands it over
        // again.
        if (--cockpit_shared.cockpits <= 0) {
            cockpit_shared.cockpits = 0;
            set_warning_light_texture(nullptr);
        }
    }
    return class_chain_send1(class_a_mobile, id);
}

intptr_t cockpit_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    const CockpitData* c = cockpit_data(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    // The superclass's part goes first, then the offset and the owner; cockpit_load_state must
    // read in the same order.
    if (c == nullptr || out == nullptr || class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    const bool ok = world_printf(out, "%ld %ld %ld\n", long{c->eye_offset[0]}, long{c->eye_offset[1]},
                                 long{c->eye_offset[2]}) != 0 &&
                    world_printf(out, "%ld\n", long{c->owner}) != 0;
    return ok ? id : 0;
}

intptr_t cockpit_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    CockpitData* c = cockpit_data(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (c == nullptr || in == nullptr || class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    int values[4] = {};
    // All four numbers are read before one is stored, so a short or broken file leaves the offset
    // and owner as they were.
    for (int& v : values)
        if (!sfread_int(in, &v)) return 0;
    // The offset places the model; kept within a cockpit's reach of the
    // helicopter. The owner is checked whenever it is used.
    for (int i = 0; i < 3; ++i) c->eye_offset[i] = std::clamp(values[i], -COCKPIT_EYE_REACH, COCKPIT_EYE_REACH);
    c->owner = values[3];
    return id;
}

intptr_t cockpit_reset_handler(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    cockpit_reset(id);
    return id;
}

intptr_t cockpit_draw_handler(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    CockpitData* c = cockpit_data(id);
    if (c == nullptr) return 0;
    draw_cockpit(id, *c, is_players(*c));
    return id;
}

}  // namespace

// Gives null for an id without an object, before the class exists, or for an object of another
// class; callers test for it before use.
CockpitData* cockpit_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_cockpit == nullptr || !class_is_a(record->object_class, class_cockpit))
        return nullptr;
    return static_cast<CockpitData*>(object_data(id));
}

// Starts the shared state afresh, which also forgets the loaded models, so the next new_cockpit
// loads them again. class_a_mobile must exist by now, as it is passed as the superclass.
int init_cockpit_class() {
    cockpit_shared = CockpitShared{};
    cockpit_shared.glass_shows_hit = -1;
    cockpit_shared.brightness = 255;
    class_cockpit = create_class(sizeof(ClassRecord), "Cockpit", sizeof(CockpitData), class_a_mobile);
    ClassRecord* c = class_cockpit;
    if (c == nullptr) stop("no superclass");
    // The number counts a message's arguments with the id included: gun_aim_at has 3, for id, flag
    // and point.
    declare_method(c, "update", 1, nullptr);
    declare_method(c, "special_update", 1, cockpit_special_update);
    declare_method(c, "vk_hit", 4, nullptr);
    declare_method(c, "hit", 3, nullptr);
    declare_method(c, "load_state", 2, cockpit_load_state);
    declare_method(c, "save_state", 2, cockpit_save_state);
    declare_method(c, "draw", 1, cockpit_draw_handler);
    declare_method(c, "reset", 1, cockpit_reset_handler);
    declare_method(c, "destroy", 1, cockpit_destroy);
    declare_method(c, "gun_aim_at", 3, cockpit_gun_aim_at);
    declare_method(c, "create", 1, cockpit_create);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    declare_method(c, "cpg_punch", 1, cockpit_punch);
    sym = {getsym("kill"), getsym("special_update")};
    return 1;
}

int32_t new_cockpit(int32_t helicopter) {
    if (class_cockpit == nullptr) return 0;
    const int32_t id = new_object(class_cockpit);
    CockpitData* c = cockpit_data(id);
    if (c == nullptr) return 0;
    WorldData& w = world_of(*c);
    w.matrix = identity_matrix;
    c->owner = helicopter;
    w.render_flags |= COCKPIT_RENDER_FLAGS;
    // The first cockpit loads the models for all. This must come before the shape is chosen, which
    // would otherwise be null.
    if (cockpit_shared.plain == nullptr) cockpit_reset(id);
    w.shape = model_for_display();
    attach_object(id);
    return id;
}

void set_cockpit_gesture(int32_t cockpit) {
    CockpitData* c = cockpit_data(cockpit);
    // Starts at 1 because 0 means idle. A request during a punch is ignored, so the movement is
    // not restarted halfway.
    if (c != nullptr && c->hand_time == 0) c->hand_time = 1;
}

// Returns the tint's strength, 0 to 255, and writes the colour only when it is above 0; at 0 the
// caller's value is left as it was.
int32_t cockpit_flash_tint(uint32_t* colour) {
    if (colour != nullptr && cockpit_shared.tint > 0) *colour = cockpit_shared.tint_colour;
    return cockpit_shared.tint;
}

void cockpit_reset(int32_t id) {
    CockpitShared& s = cockpit_shared;
    // A needed model that cannot be loaded ends the program. The helmet and hand may be missing:
    // they stay null and place_crew leaves them out.
    const auto load = [](const char* name, bool needed) -> ShapeLOD* {
        ShapeLOD* shape = cockpit_shape_exists(name) ? get_shape(name) : nullptr;
        if (shape == nullptr && needed) stop("cockpit_reset() : Could not load \"%s\"\n", name);
        return shape;
    };
    s.plain = load(COCKPIT_MODEL, true);
    s.glazed = load(COCKPIT_GLAZED_MODEL, true);
    s.light_layer = load(COCKPIT_LIGHT_MODEL, true);
    s.helmet = load(COCKPIT_HELMET_MODEL, false);
    s.hand = load(COCKPIT_HAND_MODEL, false);
    load_cockpit_vertices(s.plain);
    s.texture = model_texture(s.plain, COCKPIT_TEXTURE);
    set_warning_light_texture(s.texture);  // the warning lights' cells lie on it
    // The shared models may have changed, so the polygons are searched for again and the compass
    // offsets measured anew from the unturned card.
    s.compass_setup = 1;
    s.compass_stored = false;
    for (HorizonDisplay& d : s.displays) d.stored = false;
    if (CockpitData* c = cockpit_data(id)) c->hand_matrix = identity_matrix;
}
