// The split cockpit's strip: its pictures, the warning lights and the radar
// warning dots over them, and the late pass's compass card and needles.
#include "sim/heli/scockpit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/draw_2d.h"
#include "sim/common/game_setup.h"
#include "sim/heli/cockpit2d.h"
#include "sim/heli/dials.h"
#include "sim/heli/overlays.h"
#include "sim/heli/sensor.h"
#include "sim/heli/vortak.h"
#include "sim/heli/warning_lights.h"

namespace {

constexpr int32_t BLIT_KEYED = 1;

// Strip pictures are indexed by layout, then by place in the strip. A null entry is either not
// loaded or named NONE in the layout table.
struct Pictures {
    bool loaded = false;
    std::array<std::array<sSurface*, SCOCKPIT_PICTURES>, SCOCKPIT_LAYOUTS> strip{};
    std::array<sSurface*, SCOCKPIT_LAYOUTS> bezel{}, compass{};
    sSurface* needle = nullptr;
} pictures;

// A picture of the cockpit directory; the name "NONE" loads nothing.
sSurface* load_named(const char* name, uint16_t flags, const char* fatal_format) {
    // A null result means only that the table asked for no picture; a file that fails to load is
    // fatal. The format given must take exactly one string, the name.
    if (std::strcmp(name, "NONE") == 0) return nullptr;
    sSurface* s = create_SUR_surface(cockpit_path, name, flags);
    if (s == nullptr) stop(fatal_format, name);
    return s;
}

void whole_screen_clip() {
    set_clip_window(0, graphics_state.config.width - 1, 0, graphics_state.config.height - 1);
}

void draw_strip_pictures(int layout) {
    // Drawn in table order, so a later picture covers an earlier one where they overlap.
    for (int i = 0; i < SCOCKPIT_PICTURES; ++i) {
        const ScockpitPicture& p = scockpit_layouts[layout].pictures[i];
        if (sSurface* s = pictures.strip[layout][i]) blit_whole_surface(s, nullptr, p.x, p.y, p.keyed ? BLIT_KEYED : 0);
    }
}

// The master caution blinks with the 2D panel's timer; the others show
// steadily while on.
void draw_warning_lights(int layout) {
    // Earlier drawing may have left a smaller clip window, which would cut off lights outside it.
    whole_screen_clip();
    // Called once a frame, outside the loop and whether or not the caution is on, so its timer
    // advances by frame_delta exactly once.
    const bool caution_lit = master_caution_blink(frame_delta) != 0;
    for (int32_t light = 0; light < WARNING_LIGHTS; ++light) {
        if (warning_light_on(light) == 0 || (light == MASTER_CAUTION && !caution_lit)) continue;
        sSurface* picture = warning_light_picture(light, layout);
        // Only lit lights get this far, so a missing picture shows up the first time its light
        // comes on.
        if (picture == nullptr) stop("draw_warning_lights() : warning_light[%d]'s bitmap was NULL", light);
        const WarningLightPlace& at = warning_light_table[light].places[layout];
        blit_whole_surface(picture, nullptr, at.x, at.y, 0);
    }
}

// Fills the disc one row at a time, each as wide as the circle at that height: with r 5, the row
// at dy 3 has half = sqrt(25 - 9) = 4 and runs from cx - 4 to cx + 4. A negative radius draws
// nothing.
void fill_disc(int32_t cx, int32_t cy, int32_t r, const uint32_t* colour) {
    for (int32_t dy = -r; dy <= r; ++dy) {
        const auto half = static_cast<int32_t>(std::sqrt(static_cast<double>(r * r - dy * dy)));
        draw_filled_rect_clipped(cx - half, cy + dy, cx + half, cy + dy, colour);
    }
}

void draw_radar_dots(int layout, const PradarRecord& radar) {
    // An alert of 0 hides the launch light along with the dots.
    if (radar.alert == 0 || radar.contacts == nullptr) return;
    bool launch = false;
    const uint32_t dot = SCOCKPIT_RADAR_DOT;
    for (const ListNode* n = radar.contacts->next; n != radar.contacts; n = n->next) {
        const auto* c = reinterpret_cast<const PradarContact*>(n->item);
        // Gathered from every contact, even one placed for another layout, because the light has a
        // fixed place and doesn't depend on the contact's x and y.
        launch = launch || c->launch_blink != 0;
        if (c->layout == layout) draw_filled_rect_clipped(c->x, c->y, c->x + 1, c->y + 1, &dot);
    }
    // Drawn once after the walk, however many radars are launching, and so on top of any dot
    // beneath it. As launch_blink flips with each radar update, the light flashes at that pace.
    if (launch) {
        const ScockpitLayout& l = scockpit_layouts[layout];
        const uint32_t red = SCOCKPIT_LAUNCH_LIGHT;
        fill_disc(l.launch_x, l.launch_y, l.launch_radius, &red);
    }
}

// The frame's split layout, -1 for none. Nothing is drawn before the
// player's helicopter has been read and its dials made, as on the panel.
int split_layout(const char* function) {
    // The 2D panel and the virtual cockpit have their own drawing, so reaching here in layout 3 or
    // 4 is fatal; any other index outside the split layouts just gives -1.
    const int32_t layout = cockpit_layout_index;
    if (layout == 3 || layout == 4) stop("%s : Shouldn't be here, cockpit_mode = %d", function, layout);
    return layout >= 0 && layout < SCOCKPIT_LAYOUTS && dial_ids[0] != 0 ? layout : -1;
}

}  // namespace

void init_scockpit() {
    // Without a path, loaded stays false, so a later call can still load the pictures once the
    // path is set.
    if (pictures.loaded || cockpit_path == nullptr) return;  // no game directories (tools and tests)
    for (int l = 0; l < SCOCKPIT_LAYOUTS; ++l)
        for (int i = 0; i < SCOCKPIT_PICTURES; ++i)
            pictures.strip[l][i] =
                load_named(scockpit_layouts[l].pictures[i].name, 0, "init_scockpit() : Unable to load \"%s\"");
    constexpr const char* SORRY = "init_scockpit() : Unable to load \"%s\", so very sorry...";
    for (int l = 0; l < SCOCKPIT_LAYOUTS; ++l) {
        pictures.bezel[l] = load_named(scockpit_layouts[l].bezel, 0, SORRY);
        // The compass card and the needle are loaded as textures because draw_rotated_sprite turns
        // them; the strip and bezels are loaded without flags.
        pictures.compass[l] = load_named(scockpit_layouts[l].compass, SURFACE_TEXTURE | SURFACE_KEYED, SORRY);
    }
    pictures.needle = load_named(SCOCKPIT_NEEDLE_FILE, SURFACE_TEXTURE, SORRY);
    pictures.loaded = true;
}

void free_scockpit_pictures() {
    // Takes the pointer by reference so that the stored entry itself is cleared; a repeated call
    // then finds only nulls, and init_scockpit can load again.
    auto release = [](sSurface*& s) {
        if (s != nullptr) free_SUR_surface(s);
        s = nullptr;
    };
    for (auto& layout : pictures.strip)
        for (sSurface*& s : layout) release(s);
    for (sSurface*& s : pictures.bezel) release(s);
    for (sSurface*& s : pictures.compass) release(s);
    release(pictures.needle);
    pictures.loaded = false;
}

void draw_scockpit() {
    const int layout = split_layout("draw_scockpit()");
    // split_layout never returns -2, so the first call is traced even when it finds no layout;
    // after that only changes are.
    static int traced = -2;
    if (layout != traced)
        debug_trace("COCKPIT", "split strip layout %d, %d wide", layout, graphics_state.config.width);
    traced = layout;
    if (layout < 0) return;
    const ScockpitLayout& l = scockpit_layouts[layout];
    // The strip goes down first, since the horizon, lights, indicator and dots are all drawn over
    // it.
    draw_strip_pictures(layout);
    const VortakData* v = vortak_data(vortak_player());
    // Must come before the player's world data is dereferenced below.
    if (v == nullptr) stop("draw_pnvs_horizon() : Could not get Data for Player Vortak");
    const Matrix& m = *world_data(vortak_player())->orientation;
    // Closed by the failing sensor as far as the view window's pass found.
    if (sensor_display_dead == 0)
        draw_pnvs_horizon(l, m, std::max(split_sensor_collapse[0], 0), std::max(split_sensor_collapse[1], 0));
    draw_warning_lights(layout);
    draw_attitude_indicator(l, m, pictures.bezel[layout]);
    // The dots lie outside the attitude window the indicator clipped to.
    whole_screen_clip();
    draw_radar_dots(layout, v->radar_display);
}

void draw_scockpit_needles() {
    const int layout = split_layout("draw_scockpit_needles()");
    if (layout < 0) return;
    std::array<int32_t, SCOCKPIT_NEEDLES> angles{};
    for (int dial = 0; dial < SCOCKPIT_NEEDLES; ++dial) {
        // split_layout has checked only the first dial id, so each dial is looked up here. All
        // angles are collected before anything is drawn, and a missing dial stops the pass with no
        // needle on the screen.
        const DialData* d = dial_data(dial_ids[dial]);
        if (d == nullptr) stop("draw_scockpit_needles() : Couldn't get DATA for dial %d", dial);
        angles[dial] = d->angle;
    }
    draw_scockpit_dial_set(scockpit_layouts[layout], pictures.compass[layout], pictures.needle, compass_value,
                           angles);
}

// Takes the layout, pictures and angles as arguments and reads no cockpit state, so a caller can
// draw any set of readings.
void draw_scockpit_dial_set(const ScockpitLayout& layout, sSurface* compass, sSurface* needle, int32_t compass_angle,
                            const std::array<int32_t, SCOCKPIT_NEEDLES>& angles) {
    const ScockpitWindow& c = layout.compass_window;
    // The rectangle is given relative to the pivot; starting at minus half the width and height
    // makes the card turn about its own centre.
    draw_rotated_sprite(-c.w / 2, -c.h / 2, c.w, c.h, compass, compass_angle, Point2D{c.x, c.y});
    // A needle is drawn hanging down from its pivot; half a turn more sets
    // angle 0 pointing up.
    for (int dial = 0; dial < SCOCKPIT_NEEDLES; ++dial) {
        const ScockpitNeedle& n = layout.needles[dial];
        // The needle is 4 wide with its pivot on the centre line, 2 in from the end. 32760 is 180
        // degrees at 182 units each, 8 units short of an exact half turn of 32768, which is far
        // too little to see.
        draw_rotated_sprite(-2, -2, 4, n.length, needle, angles[dial] + 32760, Point2D{n.x, n.y});
    }
}
