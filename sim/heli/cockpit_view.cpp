// Drawing the virtual cockpit: its instances, the model's draw and vertex
// light callbacks (rotor flicker, flood light, the instrument colours), the
// needle lines and radar marks of the post-object pass and the warning-light
// cells of its texture.
#include <algorithm>
#include <cmath>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/sun.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_normals.h"
#include "dunmoss/world/world.h"
#include "sim/common/draw_2d.h"
#include "sim/common/geometry.h"
#include "sim/heli/cockpit_draw.h"
#include "sim/heli/cockpit_local.h"
#include "sim/heli/hud.h"
#include "sim/heli/overlays.h"
#include "sim/heli/sensor.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_views.h"
#include "sim/weapons/rain.h"

namespace {

// The lit colour of the instrument light groups' points this frame.
struct InstrumentLight {
    // Read in runs of four: entries g * 4 to g * 4 + 3 make line colour g. A null entry matches no
    // lit point.
    std::array<const ViewPoint*, 28> points;
    // Not cleared along with the points, so an entry keeps its last colour until its point is lit
    // again.
    std::array<sColour, 28> colours;
    int32_t frame;
};
InstrumentLight instrument_light{};

// The flood light's direction in view space (4096 = 1.0) and whether it is on.
struct Flood {
    bool on;
    Vector view_direction;
};
Flood flood{};

// The rotor's flicker timer wraps at this period (ms) for the rotor level.
int32_t flicker_period(int32_t rotor_level) { return 40 + (6000 - rotor_level) * 360 / 6000; }

int32_t flood_amount(const Vector& normal) {
    // Negated because a surface facing the light has its normal against the light's direction.
    // With both vectors 4096 long, a normal straight against it gives 4096 and so 255; one at
    // right angles or turned away gives 0. The normal must be in view space, like the direction.
    const int64_t facing = -(int64_t{normal.x} * flood.view_direction.x + int64_t{normal.y} * flood.view_direction.y +
                             int64_t{normal.z} * flood.view_direction.z) /
                           4096;
    return flood_light_amount(static_cast<int32_t>(std::clamp<int64_t>(facing * 255 / 4096, 0, 255)));
}

// Without the cap, 200 + 156 would wrap round to 100 and a bright vertex would turn dark.
uint8_t add_saturated(uint8_t a, int32_t b) { return static_cast<uint8_t>(std::min(255, a + b)); }

// Vertex callback of the cockpit model. The order matters: normal lighting, then the rotor's
// flicker, then the flood light, then the note of the finished colour for the instruments.
void cockpit_vertex_light(ViewPoint* point, const Vector& normal, DriverVertex* vertex) {
    const CockpitShared& s = cockpit_shared;
    if (!s.flicker_applies) vertex->colour = {0, 0, 0, vertex->colour.alpha};
    light_vertex(point, normal, vertex);
    sColour& c = vertex->colour;
    if (s.flicker_applies) {
        c.blue = static_cast<uint8_t>(c.blue * s.brightness / 255);
        c.green = static_cast<uint8_t>(c.green * s.brightness / 255);
        c.red = static_cast<uint8_t>(c.red * s.brightness / 255);
    }
    // Added after the flicker scaling, so the rotor's shadow does not dim the flood light. A full
    // share adds 62 to red and green and 156 to blue.
    if (flood.on) {
        const int32_t amount = flood_amount(normal);
        c.red = add_saturated(c.red, amount * FLOOD_RGB[0] / 255);
        c.green = add_saturated(c.green, amount * FLOOD_RGB[1] / 255);
        c.blue = add_saturated(c.blue, amount * FLOOD_RGB[2] / 255);
    }
    // The search goes on after a match, because the same point may stand in several entries.
    for (size_t i = 0; i < instrument_light.points.size(); ++i)
        if (instrument_light.points[i] == point) instrument_light.colours[i] = c;
}

int cockpit_model_draw(ViewElement* element, int32_t depth, int32_t radius) {
    // Leaves before the rain is touched, so a hidden cockpit neither updates nor draws it here.
    if ((element->flags & ELEMENT_HIDDEN) != 0) return 1;
    update_rain();
    draw_rain();
    rain_suppressed = 1;
    // The user value is the cockpit's id, put there by draw_cockpit.
    if (CockpitData* c = cockpit_data(element->user_value)) {
        // keep_part gave these parts no_draw, so this is where they get drawn, ahead of the model
        // itself.
        for (ViewElement* part : {c->light, c->hand, c->helmet})
            if (part != nullptr) cull_draw_cockpit_instance(part);
    }
    return draw_shape_instance(element, depth, radius);
}

void keep_part(ViewElement* part, int32_t owner, uint32_t extra) {
    if (part == nullptr) return;
    part->draw = no_draw;
    part->owner = owner;
    part->flags |= extra;
}

// Takes the pointer by reference and clears it, so the removed element is not used again and
// repeated calls while the cockpit is hidden do nothing.
void remove_part(ViewElement*& e) {
    if (e != nullptr) remove_view_element(e);
    e = nullptr;
}

void note_instrument_points(const ViewElement* model) {
    InstrumentLight& l = instrument_light;
    // Cleared first, so that an instance without a point table leaves no pointers from an earlier
    // one to be matched.
    l.points = {};
    const ViewInstance* inst = model->instance;
    if (inst == nullptr || inst->point_table == nullptr) return;
    // The table numbers were checked against the model's point count on loading and are not
    // checked again here.
    for (size_t i = 0; i < l.points.size(); ++i) l.points[i] = inst->point_table[cockpit_shared.tables.lights[i]];
}

// Each group's average lit colour times the instruments' light grey.
void update_line_colours() {
    // Uses the colours cockpit_vertex_light noted, so it has to run after the model has been drawn
    // to show this frame's light.
    CockpitShared& s = cockpit_shared;
    for (size_t g = 0; g < s.line_colours.size(); ++g) {
        int32_t sum[3] = {0, 0, 0};
        for (size_t k = 0; k < 4; ++k) {
            const sColour& c = instrument_light.colours[g * 4 + k];
            sum[0] += c.red, sum[1] += c.green, sum[2] += c.blue;
        }
        const auto channel = [](int32_t total, int shift) {
            const auto base = static_cast<int32_t>(COCKPIT_INSTRUMENT_COLOUR >> shift & 0xFF);
            // For example a total of 400 is an average of 100, and a base of 204 brings that to
            // 80.
            return static_cast<uint32_t>(std::min(255, total / 4 * base / 255)) << shift;
        };
        // Packed with full alpha on top, then red, green and blue.
        s.line_colours[g] = 0xFF000000u | channel(sum[0], 16) | channel(sum[1], 8) | channel(sum[2], 0);
    }
}

// The view's own projection: the cockpit's points lie too near the eye for
// the far objects' screen position.
bool project(const Vector& world, int32_t& x, int32_t& y) { return project_point(world, &x, &y) != 0; }

// From the panel plane to cockpit units, then turned by the cockpit's matrix and moved to its
// place in the world.
Vector on_panel(const CockpitData& c, int32_t px, int32_t py) {
    const WorldData& w = c.amobile.mobile.world;
    Vector turned{};
    vector_times_matrix(panel_point({px, py, 0}), turned, &w.matrix);
    return {w.base.x + turned.x, w.base.y + turned.y, w.base.z + turned.z};
}

void radar_mark(const CockpitData& c, int32_t px, int32_t py, uint32_t colour) {
    int32_t x = 0, y = 0;
    // A point that does not project gets no mark. The shift of 6 to the right is the same one the
    // needle lines use.
    if (project(on_panel(c, px, py), x, y)) draw_filled_rect_clipped(x + 6, y, x + 7, y + 1, &colour);
}

CockpitData* players_cockpit() {
    const VortakData* v = vortak_data(vortak_player());
    return v != nullptr ? cockpit_data(v->cockpit) : nullptr;
}

}  // namespace

int32_t flood_light_amount(int32_t intensity) {
    if (intensity < FLOOD_NONE) return 0;
    if (intensity >= FLOOD_FULL) return 255;
    // The ramp between the two limits: 225 gives 25 * 255 / 50 = 127.
    return (intensity - FLOOD_NONE) * 255 / (FLOOD_FULL - FLOOD_NONE);
}

void set_up_cockpit_light(const CockpitData& c) {
    CockpitShared& s = cockpit_shared;
    const Sun& sun = sun_state();
    // A sum of exactly 9 still counts as too little sun: the flicker is then off, and
    // cockpit_vertex_light blackens each vertex colour before lighting it.
    s.flicker_applies = sun.scale[0] + sun.scale[1] + sun.scale[2] > 9;
    // Full brightness is the default each frame; only the dark half of the flicker lowers it
    // below.
    s.brightness = 255;
    const VortakData* v = vortak_data(c.owner);
    const int32_t rotor = v != nullptr ? v->rotor_level : 0;
    if (s.flicker_applies && rotor > 0) {
        s.flicker_timer += frame_ms;
        // The faster the rotor, the shorter the period: level 6000 gives 40 ms, 3000 gives 220 ms.
        // Time beyond the period is dropped, so the state flips at most once a frame.
        if (s.flicker_timer > flicker_period(rotor)) {
            s.flicker_timer = 0;
            s.flicker_state = s.flicker_state > 0 ? 0 : 255;
        }
    }
    if (s.flicker_applies && rotor > 0 && s.flicker_state > 0) {
        const WorldData* owner = world_data(c.owner);
        Vector local{};
        if (owner != nullptr) {
            Matrix back{};
            // The transpose of a rotation is its inverse, so this brings the sun's direction into
            // the helicopter's own axes. Without an owner the vector stays zero and the brightness
            // stays 255.
            matrix_transpose(&owner->matrix, &back);
            vector_times_matrix(sun.direction, local, &back);
        }
        // Negative y values clamp to 0 and so cause no dimming.
        const int32_t g = std::clamp(local.y * 255 / 4096, 0, 255);
        // The dimming is slight: with state 255 and g at 255, 127 * 255 >> 8 is 126, a tenth of it
        // is 12, and the brightness falls to 243.
        s.brightness = 255 - ((s.flicker_state / 2) * g >> 8) / 10;
    }
}

void draw_cockpit(int32_t id, CockpitData& c, bool players) {
    WorldData& w = c.amobile.mobile.world;
    CockpitShared& s = cockpit_shared;
    // All of these must hold at once; losing one, such as a switch to the sensor view, takes the
    // cockpit down on the next call.
    const bool shown = players && *hud_switches().cockpit_state == 1 && get_sensor_view() == 0 &&
                       viewer_object() == c.owner && w.shape != nullptr;
    if (!shown) {
        // The texture goes back to the renderer once, as the model leaves.
        if (players && s.texture != nullptr && w.instance != nullptr) graphics_ops.evict_texture(s.texture);
        // Must follow the eviction above, which tests w.instance: clearing the pointer here is
        // what keeps the eviction from being repeated on later hidden frames.
        remove_part(w.instance);
        remove_part(c.helmet);
        remove_part(c.light);
        remove_part(c.hand);
        w.render_flags |= ELEMENT_HIDDEN;
        return;
    }
    w.render_flags &= ~ELEMENT_HIDDEN;
    const Vector at{w.base.x, w.base.y, w.base.z};
    // Noted before the update, which may give the instance another level of the shape.
    const ShapeLOD* level_before = w.instance != nullptr ? w.instance->source : nullptr;
    w.instance = update_shape_instance_own_points(w.shape, at, &w.matrix, w.instance);
    ViewElement* e = w.instance;
    if (e == nullptr) return;
    // Normals belong to the level they were made for, so a change of level needs them renewed. An
    // instance that did not exist before skips this.
    if (level_before != nullptr && e->source != level_before) refresh_element_normals(e);
    e->draw = cockpit_model_draw;
    e->vertex_light = cockpit_vertex_light;
    e->owner = c.owner;
    e->user_value = id;
    // The low byte follows the object's render flags and the higher bits stay. Bit 0x20 is decided
    // apart: it is set only if the renderer supports both bits of 0xC0, so render flags 0x31 give
    // 0x11 or 0x31.
    e->flags = (e->flags & ~0xFFu) | (w.render_flags & 0xFFu & ~0x20u) |
               ((graphics_state.supported_render_flags & 0xC0) == 0xC0 ? 0x20u : 0u);
    keep_part(c.helmet, c.owner, 0);
    keep_part(c.light, c.owner, ELEMENT_UNLIT);
    // Removal also nulls the pointer, and keep_part then passes over it.
    if (c.hand_time == 0) remove_part(c.hand);
    keep_part(c.hand, c.owner, 0);
    // Done after the update, since the points must come from the instance that is about to be
    // drawn.
    note_instrument_points(e);
    const bool light_on = heli_view_links.cockpit_light != nullptr && *heli_view_links.cockpit_light != 0;
    flood.on = light_on;
    if (light_on) {
        Vector world_dir{}, view_dir{};
        // Two turns: from the cockpit to the world by its matrix, then into view space by the
        // transposed viewer matrix, to match the normals flood_amount gets.
        vector_times_matrix({FLOOD_DIRECTION[0], FLOOD_DIRECTION[1], FLOOD_DIRECTION[2]}, world_dir, &w.matrix);
        Matrix back{};
        matrix_transpose(&view_state.viewer_matrix, &back);
        vector_times_matrix(world_dir, view_dir, &back);
        // FLOOD_DIRECTION is about 4606 long, so it is brought to 4096 here. Doubles keep the
        // squares from overflowing, and the lower bound of 1 avoids dividing by zero.
        const double len = std::max(1.0, std::sqrt(double(view_dir.x) * view_dir.x + double(view_dir.y) * view_dir.y +
                                                   double(view_dir.z) * view_dir.z));
        flood.view_direction = {static_cast<int32_t>(view_dir.x * 4096 / len),
                                static_cast<int32_t>(view_dir.y * 4096 / len),
                                static_cast<int32_t>(view_dir.z * 4096 / len)};
    }
}

void draw_cockpit_instruments() {
    const CockpitShared& s = cockpit_shared;
    if (players_cockpit() == nullptr) return;
    update_line_colours();
    for (int32_t i = 0; i < s.needle_count; ++i) {
        const CockpitNeedle& n = s.needles[static_cast<size_t>(i)];
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // A needle is left out if either end fails to project; the others are still drawn.
        if (!project(n.from, x1, y1) || !project(n.to, x2, y2)) continue;
        // Needles from number 6 on share the seventh colour.
        const uint32_t colour = s.line_colours[static_cast<size_t>(std::min(i, 6))];
        draw_line_2d(x1 + 6, y1, x2 + 6, y2, &colour);
    }
}

void draw_cockpit_radar() {
    const CockpitData* c = players_cockpit();
    const VortakData* v = vortak_data(vortak_player());
    if (c == nullptr || v == nullptr) return;
    const PradarRecord& r = v->radar_display;
    // With no alert or no contact list the launch indicator is not drawn either, not even in its
    // off colour.
    if (r.alert == 0 || r.contacts == nullptr) return;
    bool launch = false;
    for (const ListNode* n = r.contacts->next; n != r.contacts; n = n->next) {
        const auto* contact = reinterpret_cast<const PradarContact*>(n->item);
        // Gathered over contacts of every layout, although just those of layout 4 get a mark.
        launch = launch || contact->launch_blink != 0;
        if (contact->layout == 4) radar_mark(*c, contact->x, contact->y, COCKPIT_RADAR_MARK);
    }
    // Drawn once after the walk, because its colour depends on the whole list; an empty list gives
    // the off colour.
    radar_mark(*c, COCKPIT_LAUNCH_LIGHT[0], COCKPIT_LAUNCH_LIGHT[1], launch ? COCKPIT_LAUNCH_ON : COCKPIT_LAUNCH_OFF);
}

std::array<TexturePair, 4> broken_glass_coordinates(size_t quad) {
    // Layouts of the crack picture over a pane: the left half, the right
    // half, the whole mirrored, the whole; the panes take rows 1, 0 and 2.
    static constexpr int32_t F = 65535, H = 32768;
    static constexpr std::array<std::array<TexturePair, 4>, 4> rows = {
        {{{{0, 0}, {H, 0}, {H, F}, {0, F}}},
         {{{H, 0}, {F, 0}, {F, F}, {H, F}}},
         {{{F, 0}, {0, 0}, {0, F}, {F, F}}},
         {{{0, 0}, {F, 0}, {F, F}, {0, F}}}}};
    static constexpr size_t row_of_quad[3] = {1, 0, 2};
    // Quad numbers above 2 are treated as 2, which keeps the lookup in range.
    std::array<TexturePair, 4> out = rows[row_of_quad[std::min<size_t>(quad, 2)]];
    // Our texture holds the crack picture in one cell: the fractions span it.
    for (TexturePair& p : out) {
        // Fractions of the picture become places inside its cell: u of 32768 gives 32768 + 8192 =
        // 40960, and 65535 gives 49151, just inside the cell's far edge.
        p.u = CRACK_CELL[0] + static_cast<int32_t>(int64_t{p.u} * CRACK_CELL[2] / 65536);
        p.v = CRACK_CELL[1] + static_cast<int32_t>(int64_t{p.v} * CRACK_CELL[2] / 65536);
    }
    return out;
}
