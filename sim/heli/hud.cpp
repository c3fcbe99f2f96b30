// The head-up display: one pass a frame over the player's helicopter, its
// flight read-out and the threat grid, drawn with the 2D primitives.
#include "sim/heli/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/user_files.h"
#include "dunmoss/graphics/font.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/threat.h"
#include "sim/ai/voice_messages.h"
#include "sim/common/draw_2d.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/common/text_helpers.h"
#include "sim/common/user_config.h"
#include "sim/environment/sky_data.h"
#include "sim/heli/easy_heli.h"
#include "sim/heli/sensor.h"
#include "sim/heli/vortak.h"
#include "sim/heli/overlays_placeholder.h"
#include "sim/weapons/gun_impact.h"
#include "sim/weapons/weapon.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/common.h"

// Draws the player's flight, weapon and threat symbols over the view once a frame. draw_hud
// settles the shake, swaps in the HUD font, builds a Pen from the view centre, works out heading
// and height once and hands them to the element painters, then puts the old font back. Text
// reaches the screen through numbered slots in hud_state, which other code and some painters fill
// before draw_slots reads them. Colours are looked up by element in hud_colour_table. init_hud has
// to run first, because the message symbols are null until then.
HudState hud_state = {1, HUD_GREEN, 0, 0, {}, {}, {}, 0, {}};
// Filled during static initialisation, so an element drawn before init_hud still finds a visible
// colour.
std::array<uint32_t, HUD_COLOUR_COUNT> hud_colour_table = [] {
    std::array<uint32_t, HUD_COLOUR_COUNT> t{};
    t.fill(HUD_GREEN);
    return t;
}();

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFFu, RED = 0xFFFF0000u, BLUE = 0xFF0000FFu;
constexpr uint32_t DARK_GREEN = 0x00008000u, PALE_YELLOW = 0x00FFFF80u;
constexpr int32_t HOVER_AHEAD = 153600;  // 150 m
// The radar altitude bar covers 60 m of height, and its scale changes at 15 m (1024 units to the
// metre).
constexpr int32_t RADAR_ALTITUDE_TOP = 61440;
constexpr int32_t RADAR_ALTITUDE_MARK = 15360;

struct HudSymbols {
    Symbol *am_i_vortak = nullptr, *get_target = nullptr, *is_gunner_enabled = nullptr, *is_common = nullptr;
    Symbol* get_targets_in_range = nullptr;
} sym;

// Design units to pixels.
constexpr int32_t hx(int32_t u) { return u * 480 / 639; }
// Multiplying before dividing keeps the whole-number result close: 479 design units give 360
// pixels, and 40 give 30.
constexpr int32_t vy(int32_t v) { return v * 360 / 479; }

// Takes the word apart from its lowest byte up, so 0xFFFF0000 becomes 0, 0, 255, 255.
sColour to_colour(uint32_t c) {
    return sColour{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
                   static_cast<uint8_t>(c >> 24)};
}

// The frame's drawing state: the view centre and the shake.
struct Pen {
    // The view centre (cx, cy) and the shake (sx, sy), in pixels. The r-methods add the centre and
    // leave the shake to the absolute ones, so that neither is added twice.
    int32_t cx, cy, sx, sy;

    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) const {
        draw_line_2d(x0 + sx, y0 + sy, x1 + sx, y1 + sy, &colour);
    }
    // Offsets from the view centre.
    void rline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) const {
        line(cx + x0, cy + y0, cx + x1, cy + y1, colour);
    }
    void rbox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) const {
        rline(x0, y0, x1, y0, colour);
        rline(x1, y0, x1, y1, colour);
        rline(x1, y1, x0, y1, colour);
        rline(x0, y1, x0, y0, colour);
    }
    // The local arrays hold eight corners, so n must not exceed 8; the callers pass 3 and 4.
    void fill(int n, const Point2D* points, uint32_t colour) const {
        std::array<Point2D, 8> moved{};
        std::array<uint32_t, 8> colours{};
        for (int i = 0; i < n; ++i) {
            moved[i] = {points[i].x + sx, points[i].y + sy};
            colours[i] = colour;
        }
        deselect_texture_2d();
        draw_polygon_2d(n, moved.data(), colours.data());
    }
    void text(int32_t x, int32_t y, const char* t, uint32_t colour) const {
        const sColour c = to_colour(colour);
        draw_text(t, x + sx, y + sy, &c);
    }
    void rtext(int32_t x, int32_t y, const char* t, uint32_t colour) const { text(cx + x, cy + y, t, colour); }
    void circle(int32_t x, int32_t y, int32_t r, uint32_t colour) const {
        draw_circle_2d(x + sx, y + sy, r, &colour);
    }
    void dot(int32_t x, int32_t y, uint32_t colour) const {
        draw_filled_rect_clipped(x + sx, y + sy, x + sx + 1, y + sy + 1, &colour);
    }
};

uint32_t colour(int index) { return hud_colour_table[static_cast<size_t>(index)]; }

// A world vector in the helicopter's frame (x right, y up, z ahead).
Vector to_local(const Matrix& m, const Vector& v) {
    // Each row of the matrix is one of the helicopter's axes in world terms, so a dot product with
    // it gives the component along that axis. The products are summed in 64 bits and divided by
    // 4096, the matrix's 1.0, before narrowing.
    auto dot = [&](int row) {
        return static_cast<int32_t>((int64_t{m.m[row * 3]} * v.x + int64_t{m.m[row * 3 + 1]} * v.y +
                                     int64_t{m.m[row * 3 + 2]} * v.z) /
                                    4096);
    };
    return Vector{dot(0), dot(1), dot(2)};
}

// Elements 6 and 8 are the x and z of the nose axis. The mask gives 0 to 65535, which the heading
// tape relies on for its table indices.
int32_t heading_of(const Matrix& m) { return atan2_angle(m.m[6], m.m[8]) & 0xFFFF; }

// Brings a difference of two angles to the short way round, taking a full turn as 65520. A bearing
// of 1000 seen from heading 60000 differs by -59000, which becomes 6520 to the right.
int32_t wrap_angle(int32_t a) {
    while (a > 32760) a -= 65520;
    while (a < -32760) a += 65520;
    return a;
}

void draw_shake(const VortakData* v, int32_t player, HudSwitches sw) {
    // Cleared before the tests, so each early return leaves the picture steady.
    hud_state.shake_x = hud_state.shake_y = 0;
    if (*sw.vibration == 0 || *sw.cockpit_state != 1 || viewer_object() != player || get_sensor_view() != 0 ||
        v->engine_state != ENGINES_RUNNING)
        return;
    // The modulo lets the second read, at index + 1, wrap from the table's end to its start.
    const auto at = [](int32_t i) { return random_table[static_cast<size_t>(i % RANDOM_TABLE_SIZE)]; };
    // The low bit gives 0 or 1, so each axis is shifted by -2 or -1 pixels while the shake runs.
    hud_state.shake_x = (at(random_table_index) & 1) - 2;
    hud_state.shake_y = (at(random_table_index + 1) & 1) - 2;
    // Two entries were used, so the shared index moves on by two.
    random_table_index = (random_table_index + 2) % RANDOM_TABLE_SIZE;
}

void write_frame_log() {
    FilePath* const directory = fileio_working_path();
    if (directory == nullptr) return;
    if (FileHandle* const file = sfopen(directory, "fr_out.dat", "a")) {
        char line[32];
        // Two unsigned numbers and two spaces fit easily in 32 bytes, so n is the true length of
        // what is written.
        const int n = std::snprintf(line, sizeof line, "%u %u ", static_cast<unsigned>(frames_per_second),
                                    static_cast<unsigned>(hud_state.ground_rebuilt != 0));
        sfwrite_block(file, line, 1, static_cast<size_t>(n));
        sfclose(file);
    }
    fileio_free_path(directory);
    // Cleared after the record, so the next one reports just the rebuilds since this one. Without
    // a working path the function has returned earlier and the flag stays set.
    hud_state.ground_rebuilt = 0;
}

void draw_heading_tape(const Pen& p, int32_t h) {
    // Begins one quarter before north, so that q + 1 names the cardinal at or left of the centre,
    // q the one before it and q + 2 the one after.
    static constexpr const char* LETTERS[7] = {"W", "N", "E", "S", "W", "N", "E"};
    // Tens of degrees, two per quarter with the cardinals left out. For q = 0 the six entries used
    // are 30, 33, 3, 6, 12 and 15.
    static constexpr int32_t TENS[14] = {30, 33, 3, 6, 12, 15, 21, 24, 30, 33, 3, 6, 12, 15};
    // Splits the heading into quarter q, remainder r and whole degrees d, at 182 units to the
    // degree. Heading 8192 gives q = 0, r = 8192, d = 45.
    const int32_t q = h / 16384, r = h % 16384, d = r / 182;
    // Two design units to the degree, so the cardinal slides left as the heading grows: 45 degrees
    // puts it 90 * 384 / 639 = 54 pixels left of centre.
    const int32_t x = p.cx - (d * 2) * 384 / 639, y = p.cy - 111;
    auto letter = [&](int index, int32_t at) {
        p.text(at, y, LETTERS[index], colour(HUDC_HEADING_TAPE));
        if (index == 1 || index == 5)
            for (int32_t mx : {p.cx, p.cx - 1, p.cx - 2}) p.line(mx, p.cy - 93, mx, p.cy - 87, colour(HUDC_NORTH_MARK));
    };
    letter(q + 1, x);
    // The tape reaches 108 pixels, a quarter turn, to each side. The previous cardinal fits just
    // while the current one stands at the centre; the next one needs no test because x is at most
    // the centre.
    if (x - 108 >= p.cx - 108) letter(q, x - 108);
    letter(q + 2, x + 108);
    const int32_t k = ((2 * r) / 182) * 384 / 639;
    int32_t nx = p.cx - 72 - k;
    // A step of 36 pixels is 30 degrees. The steps of 72 jump over the place where a cardinal
    // letter stands.
    static constexpr int32_t STEPS[5] = {36, 72, 36, 72, 36};
    for (int i = 0; i < 6; ++i) {
        // The numbers move left with growing heading, so the first three can run off the left end
        // and the last three can lie beyond the right end; one test each is enough.
        const bool shown = i < 3 ? nx >= p.cx - 108 : nx <= p.cx + 108;
        if (shown) {
            char text[8];
            std::snprintf(text, sizeof text, "%d", TENS[2 * q + i]);
            p.text(nx, y, text, colour(HUDC_HEADING_TAPE));
        }
        if (i < 5) nx += STEPS[i];
    }
    // The ticks stand still, one for every ten degrees of tape, while letters and numbers slide
    // past them. Each third tick is longer.
    for (int i = 0; i <= 18; ++i) {
        const int32_t tx = p.cx + (20 * i - 180) * 384 / 639;
        p.line(tx, p.cy - 93, tx, i % 3 == 0 ? p.cy - 102 : p.cy - 100, colour(HUDC_HEADING_TAPE));
    }
}

void draw_gun_box(const Pen& p, const VortakData* v) {
    int32_t elevation = 0, azimuth = 0;
    // At level 3 or above the gun is not asked and both angles stay 0, which parks the box in its
    // neutral place.
    if (v->components[6].level < 3) {
        if (!weapon_system_gun_angles(v->weapon_system, &elevation, &azimuth)) return;
        // The limits keep the box inside the frame that draw_hud has drawn around it.
        elevation = std::clamp(elevation, -3640, 3640);
        azimuth = std::clamp(azimuth, -10920, 10920);
    }
    // The full azimuth of 10920 gives 57 design units and so 42 pixels; with the half width of 14
    // the box ends at 56, just inside the frame's 57. Positive azimuth goes left.
    const int32_t x = -((azimuth * 77 / 14560) * 480 / 639);
    // Elevation 3640 gives (132 - 11) * 360 / 479 = 90 and -3640 gives 107. With the half height
    // of 6 the box covers 84 to 113, inside the frame's 84 to 114.
    const int32_t y = (132 - elevation * 20 / 6370) * 360 / 479;
    p.rbox(x - 14, y - 6, x + 14, y + 6, colour(HUDC_GUN_BOX));
}

// ---- the weapon elements, from the weapon system

bool project(const int32_t* point, int32_t& x, int32_t& y) {
    int32_t distance = 0;
    return get_screen_coord(Vector{point[0], point[1], point[2]}, &x, &y, &distance) != 0;
}

// The gunner is asked just when there is one, and both callers and painters treat a disabled
// gunner like a missing one.
bool gunner_on(const VortakData* v) { return v->gunner != 0 && send1(v->gunner, sym.is_gunner_enabled) != 0; }

// Dashes of `length` at `pitch` from a to b along one axis.
void dashes(const Pen& p, bool across, int32_t fixed, int32_t a, int32_t b, int32_t length, int32_t pitch,
            uint32_t c) {
    // Dashes are drawn whole or left out. The + 1 admits a dash whose last pixel falls on b: from
    // -11 to 11 with length 4 and pitch 6 they start at -11, -5, 1 and 7.
    for (int32_t d = a; d + length <= b + 1; d += pitch) {
        if (across)
            p.line(d, fixed, d + length - 1, fixed, c);
        else
            p.line(fixed, d, fixed, d + length - 1, c);
    }
}

void draw_rocket_cue(const Pen& p, const VrtkwpnsData& w, const WorldData* own) {
    int32_t point[3] = {w.impact[0], w.impact[1], w.impact[2]};
    // A locked target's own position replaces the predicted impact. If the target has no base
    // data, the prediction stands.
    if (w.target != 0 && w.lock != 0)
        if (const BaseData* t = base_data(w.target)) point[0] = t->x, point[1] = t->y, point[2] = t->z;
    // In eighths of a metre, which is why the limit below reads 8000 * 8 for 8 km.
    const Vector d{(point[0] - own->base.x) / 128, (point[1] - own->base.y) / 128, (point[2] - own->base.z) / 128};
    if (approx_length_3d(d) > 8000 * 8) return;
    int32_t x = 0, y = 0;
    if (!project(point, x, y)) return;
    const int32_t width = graphics_state.config.width, height = graphics_state.config.height;
    if (x <= 0 || y <= 0 || x >= width - 1 || y >= height - 1) return;
    const uint32_t c = colour(HUDC_ROCKET_CUE);
    // The solid figure means a locked target; the dashed one below has the same outline and marks
    // an unlocked aim.
    if (w.target != 0 && w.lock != 0) {
        p.line(x, y - 18, x, y + 18, c);
        p.line(x - 11, y - 18, x + 11, y - 18, c);
        p.line(x - 11, y + 18, x + 11, y + 18, c);
        return;
    }
    for (int32_t by : {y - 18, y + 18}) dashes(p, true, by, x - 11, x + 11, 4, 6, c);
    dashes(p, false, x, y - 17, y + 17, 7, 9, c);
}

// k holds six distances from the middle of a side, falling from the half side g to the inner end
// f. They pair up into three dashes, mirrored to the other half and repeated on the four sides.
// With 35, 30, 26, 16, 12, 2 the dashes run 35 to 30, 26 to 16 and 12 to 2, leaving a gap of 4 in
// the middle.
void dashed_square(const Pen& p, int32_t x, int32_t y, const int32_t (&k)[6], uint32_t c) {
    const auto [g, m, v, a, e, f] = k;
    const int32_t spans[6][2] = {{-g, -m}, {-v, -a}, {-e, -f}, {f, e}, {a, v}, {m, g}};
    for (const auto& s : spans) {
        p.line(x + s[0], y - g, x + s[1], y - g, c);
        p.line(x + s[0], y + g, x + s[1], y + g, c);
        p.line(x - g, y + s[0], x - g, y + s[1], c);
        p.line(x + g, y + s[0], x + g, y + s[1], c);
    }
}

void draw_missile_reticle(const Pen& p, const VortakData* v, const VrtkwpnsData& w, const WorldData* own) {
    const bool air = w.current == WPN_AIR;
    const bool gunner = gunner_on(v);
    int32_t point[3];
    bool on_target = false;
    if (gunner && v->target != 0 && base_data(v->target) != nullptr) {
        const BaseData* t = base_data(v->target);
        point[0] = t->x, point[1] = t->y, point[2] = t->z;
        on_target = true;
    } else {
        // With no gunner target the reticle marks a point 100000 units, about 98 m, along the nose
        // axis. The orientation is used untested here; draw_hud checks it before any weapon
        // element is drawn.
        const Matrix& m = *own->orientation;
        for (int i = 0; i < 3; ++i)
            point[i] = (i == 0 ? own->base.x : i == 1 ? own->base.y : own->base.z) +
                       static_cast<int32_t>(int64_t{m.m[6 + i]} * 100000 / 4096);
    }
    int32_t x = 0, y = 0;
    if (!project(point, x, y)) return;
    const uint32_t c = colour(HUDC_MISSILE_RETICLE);
    // rbox adds the view centre, so it is taken off the screen position first. The small box comes
    // before the bounds tests and therefore stays when the larger figure is dropped near the edge.
    if (air) p.rbox(x - p.cx - 6, y - p.cy - 6, x - p.cx + 6, y - p.cy + 6, c);
    if (gunner || air) {
        if (x < 145 || x > 495 || y < 75 || y > 325) return;
        static constexpr int32_t LOAL[6] = {35, 30, 26, 16, 12, 2}, LOBL[6] = {23, 20, 17, 10, 8, 1};
        // The larger pattern needs a weapon other than WPN_AIR with loal set; otherwise the half
        // side is 23 rather than 35.
        const auto& k = !air && w.loal != 0 ? LOAL : LOBL;
        // A lock closes the square only when the point really is the target's, not the stand-by
        // point ahead of the nose.
        if (on_target && w.lock != 0) {
            const int32_t g = k[0];
            p.line(x - g, y - g, x + g, y - g, c);
            p.line(x + g, y - g, x + g, y + g, c);
            p.line(x + g, y + g, x - g, y + g, c);
            p.line(x - g, y + g, x - g, y - g, c);
        } else {
            dashed_square(p, x, y, k, c);
        }
        return;
    }
    if (x < 118 || x > 512 || y < 48 || y > 352) return;
    // With no gunner and a weapon other than WPN_AIR, a ten-pixel box open at the middle of each
    // side is drawn.
    for (int sign : {-1, 1}) {
        p.line(x - 5, y + sign * 5, x - 1, y + sign * 5, c);
        p.line(x + 1, y + sign * 5, x + 5, y + sign * 5, c);
        p.line(x + sign * 5, y - 5, x + sign * 5, y - 1, c);
        p.line(x + sign * 5, y + 1, x + sign * 5, y + 5, c);
    }
}

void draw_gun_pipper(const Pen& p, const VortakData* v, const VrtkwpnsData& w, const WorldData* own) {
    if (!gunner_on(v)) return;
    const VrtkStation& gun = w.stations[VRTK_GUN_STATION];
    Matrix turn = identity_matrix, m = identity_matrix;
    matrix_rotate_x(&turn, gun.value[0]);
    matrix_rotate_y(&turn, gun.value[1]);
    // The gun's own turn comes first and the helicopter's orientation after it, so m takes gun
    // axes to world axes.
    matrix_multiply(&turn, own->orientation, &m);
    Vector at{};
    // The muzzle offset is turned by the combined matrix, so the start of the shot moves with the
    // gun as well as with the helicopter.
    vector_times_matrix(Vector{gun.offset[0], gun.offset[1], gun.offset[2]}, at, &m);
    const int32_t muzzle[3] = {own->base.x + at.x, own->base.y + at.y, own->base.z + at.z};
    int32_t impact[3];
    if (!predict_gun_impact(muzzle, &m, weapon_row(GUN_ROUND_ROW), impact)) return;
    int32_t x = 0, y = 0;
    if (!project(impact, x, y)) return;
    const uint32_t c = colour(HUDC_GUN_PIPPER);
    // Solid arms need both a target and a gun component below level 2; otherwise the arms are
    // broken in two.
    if (v->target != 0 && v->components[COMP_GUN].level < 2) {
        p.line(x - 11, y, x + 11, y, c);
        p.line(x, y - 11, x, y + 11, c);
        return;
    }
    for (int sign : {-1, 1}) {
        p.line(x + sign * 7, y, x + sign * 11, y, c);
        p.line(x + sign * 1, y, x + sign * 5, y, c);
        p.line(x, y + sign * 7, x, y + sign * 11, c);
        p.line(x, y + sign * 1, x, y + sign * 5, c);
    }
}

// The target bearing caret: toward the gunner's live target, else where the
// gun points.
void draw_target_caret(const Pen& p, const VortakData* v, const VrtkwpnsData& w, const WorldData* own) {
    // Stays at the centre when the gunner is missing or disabled.
    int32_t x = p.cx;
    if (gunner_on(v)) {
        const auto target = static_cast<int32_t>(send1(v->gunner, sym.get_target));
        // The id comes fresh from the gunner, and its object record is looked up before its
        // position is read, so an id with no object falls back to the gun's direction.
        const BaseData* t = object_record(target) != nullptr ? base_data(target) : nullptr;
        if (t != nullptr) {
            const Vector l = to_local(*own->orientation, Vector{(t->x - own->base.x) >> 7, (t->y - own->base.y) >> 7,
                                                                (t->z - own->base.z) >> 7});
            // One quarter turn is 180 pixels here, so the caret reaches the clamp of 108 at an
            // angle of 9828.
            x = p.cx + atan2_angle(l.x, l.z) * 180 / 16380;
        } else {
            // The gun's azimuth is positive to the left, hence the minus, as in draw_gun_box.
            x = p.cx - w.stations[VRTK_GUN_STATION].value[1] * 180 / 16380;
        }
    }
    x = std::clamp(x, p.cx - 108, p.cx + 108);
    const Point2D caret[3] = {{x - 3, p.cy - 87}, {x, p.cy - 93}, {x + 3, p.cy - 87}};
    p.fill(3, caret, colour(HUDC_TARGET_CARET));
}

// Four chevrons pointing away from the player's target.
void draw_target_chevrons(const Pen& p, const VortakData* v) {
    if (!gunner_on(v) || v->target == 0) return;
    const BaseData* t = base_data(v->target);
    int32_t x = 0, y = 0;
    if (t == nullptr) return;
    const int32_t at[3] = {t->x, t->y, t->z};
    if (!project(at, x, y)) return;
    const uint32_t c = colour(HUDC_CHEVRONS);
    for (int sign : {-1, 1}) {
        p.line(x - 6, y + sign * 9, x, y + sign * 15, c);
        p.line(x + 6, y + sign * 9, x, y + sign * 15, c);
        p.line(x + sign * 9, y - 6, x + sign * 15, y, c);
        p.line(x + sign * 9, y + 6, x + sign * 15, y, c);
    }
}

// The caret and the chevrons are drawn whatever the weapon; after them comes the sight that
// belongs to the current weapon. The caller must have checked that own has an orientation.
void draw_weapon_elements(const Pen& p, const VortakData* v, const WorldData* own) {
    const VrtkwpnsData* w = vrtkwpns_data(v->weapon_system);
    if (w == nullptr) return;
    draw_target_caret(p, v, *w, own);
    draw_target_chevrons(p, v);
    if (w->current == WPN_ROCKETS) draw_rocket_cue(p, *w, own);
    if (w->current == WPN_MISSILE || w->current == WPN_AIR) draw_missile_reticle(p, v, *w, own);
    if (w->current == WPN_GUN) draw_gun_pipper(p, v, *w, own);
}

void draw_horizon_bars(const Pen& p, const Matrix& m) {
    auto horizontal = [](int32_t x, int32_t z) { return static_cast<int64_t>(std::hypot(double(x), double(z))); };
    // The rise of the nose axis against its length over the ground gives the pitch. The roll below
    // is found the same way from the axis to the right.
    const int32_t pitch = atan2_angle(m.m[7], horizontal(m.m[6], m.m[8]));
    const int32_t roll = atan2_angle(m.m[1], horizontal(m.m[0], m.m[2]));
    // Level flight puts the bars at 40 design units, 30 pixels below the centre. A pitch of 3640
    // adds 22 units and moves them to 46.
    const int32_t drop = vy(pitch * 100 / 16380 + 40);
    const int32_t c = cos_angle(roll), s = sin_angle(roll);
    // Four dashes to each side, each 16 units long around these distances from the middle, turned
    // by the roll before scaling to pixels.
    for (int32_t d : {34, 60, 86, 112}) {
        for (int side : {1, -1}) {
            const int32_t a = side * (d - 8), b = side * (d + 8);
            p.rline(hx(a * c / 4096), vy(a * s / 4096) + drop, hx(b * c / 4096), vy(b * s / 4096) + drop,
                    colour(HUDC_HORIZON_BARS));
        }
    }
}

void draw_waypoint(const Pen& p, int32_t player, const WorldData* w, int32_t heading) {
    if (network_game_flag) return;
    int32_t point[3];
    const int32_t number = current_route_point(player, point);
    // A number of zero or less means there is no route point to show.
    if (number <= 0) return;
    const int32_t dx = point[0] - w->base.x, dy = point[1] - w->base.y, dz = point[2] - w->base.z;
    const int32_t g = wrap_angle((atan2_angle(dx, dz) & 0xFFFF) - heading);
    // A point outside the tape's range holds the caret at the nearer end, so it still tells which
    // way to turn.
    const int32_t x = std::clamp(p.cx + g * 180 / 16380, p.cx - 108, p.cx + 108);
    p.line(x, p.cy - 93, x - 3, p.cy - 87, colour(HUDC_WAYPOINT_CARET));
    p.line(x, p.cy - 93, x + 3, p.cy - 87, colour(HUDC_WAYPOINT_CARET));
    const int32_t ax = std::abs(dx / 128), ay = std::abs(dy / 128), az = std::abs(dz / 128);
    const int32_t big = std::max({ax, ay, az});
    // Approximates the distance without a square root: the largest part plus a quarter of the
    // others, in eighths of a metre. Parts of 2400, 0 and 800 give 2600 / 8 = 325 m, where the
    // exact value is 316.
    const int32_t metres = (big + (ax + ay + az - big) / 4) / 8;
    char text[HUD_SLOT_SIZE * 2];
    std::snprintf(text, sizeof text, "WPT %d %dM", number, metres);
    // draw_hud calls this painter before draw_slots, so the new distance shows in the same frame.
    hud_text(5, text);
}

void draw_hover_marker(const Pen& p) {
    if (autopilot_state != 2) return;
    int32_t x = 0, y = 0, distance = 0;
    if (!get_screen_coord(Vector{hud_state.hover_point[0], hud_state.hover_point[1], hud_state.hover_point[2]},
                          &x, &y, &distance))
        return;
    const int32_t width = graphics_state.config.width;
    // r is the half size of an eight-sided ring and s the half length of its straight sides. A
    // width of 640 gives 20 and 15, and the sides scale with the screen.
    const int32_t r = width / 32, s = r - width / 128;
    for (int sign : {1, -1}) {
        p.line(x + sign * r, y - s, x + sign * r, y + s, HUD_GREEN);
        p.line(x - s, y + sign * r, x + s, y + sign * r, HUD_GREEN);
        p.line(x + sign * r, y + s, x + sign * s, y + r, HUD_GREEN);
        p.line(x + sign * r, y - s, x + sign * s, y - r, HUD_GREEN);
    }
}

void draw_slots(const Pen& p) {
    // Entry 0 is a filler because slots count from 1.
    static constexpr int32_t AT[HUD_SLOT_COUNT + 1][2] = {{0, 0},     {-123, 90}, {-123, 105}, {75, 90},
                                                          {75, 105},  {-123, 105}, {-24, 71}};
    for (int slot = 1; slot <= HUD_SLOT_COUNT; ++slot) {
        const char* text = hud_state.slots[static_cast<size_t>(slot)].data();
        if (text[0] == '\0') continue;
        // Slots 2 and 5 share one place on the screen, so the waypoint line gives way while slot 2
        // has text.
        if (slot == 5 && hud_state.slots[2][0] != '\0') continue;
        p.rtext(AT[slot][0], AT[slot][1], text, colour(HUDC_TEXT_SLOTS));
    }
}

void draw_flight_group(const Pen& p, const Matrix& m, int32_t height) {
    const PlayerFlightReadout& r = player_flight_readout;
    char text[16];
    // The torque figure is left out while the autopilot flies, and gets a box from 100 percent up.
    if (autopilot_state == 0) {
        std::snprintf(text, sizeof text, "%3d", r.torque_percent);
        p.rtext(-112, -79, text, colour(HUDC_TORQUE));
        if (r.torque_percent >= 100) p.rbox(-129, -82, -93, -70, colour(HUDC_TORQUE));
    }
    const uint32_t scale = colour(HUDC_ALTITUDE_SCALE);
    p.rbox(105, -9, 118, 66, scale);
    p.rline(109, -9, 109, 66, scale);
    p.rline(114, -9, 114, 66, scale);
    for (int k = 1; k <= 7; ++k) p.rline(114, 66 - 9 * k, 116, 66 - 9 * k, scale);
    p.rline(105, 28, 109, 28, scale);
    p.rline(114, 28, 118, 28, scale);
    if (height >= 0 && height <= RADAR_ALTITUDE_TOP) {
        // The lowest 15 m take half of the bar and the next 45 m the other half. Height 0 gives
        // 88, 15360 gives 38 by either formula and 61440 gives -12, which vy turns into 66, 28 and
        // -9: the foot, the middle mark and the top of the scale.
        const int32_t b = height < RADAR_ALTITUDE_MARK ? 88 - height * 50 / 15360
                                                      : (768000 - height * 50) / 46080 + 38;
        const int32_t top = vy(b);
        const Point2D quad[4] = {{p.cx + 109, p.cy + top}, {p.cx + 114, p.cy + top},
                                 {p.cx + 114, p.cy + 66},  {p.cx + 109, p.cy + 66}};
        p.fill(4, quad, colour(HUDC_RADAR_ALTITUDE));
    }
    const int32_t a = std::clamp(r.velocity[1] / 5, -36, 36);
    // Small rates are spread out: the first 12 steps cover 25 design units, the remaining 24 cover
    // another 25. Values 0, 12 and 36 give 38, 13 and -12, while -12 and -36 give 63 and 88, so
    // the caret keeps to the scale's ends.
    const int32_t v = std::abs(a) <= 11 ? 38 - a * 25 / 12 : a < -11 ? 63 - (a * 25 + 300) / 24 : (300 - a * 25) / 24 + 13;
    const int32_t y = vy(v);
    const Point2D caret[3] = {{p.cx + 96, p.cy + y - 3}, {p.cx + 102, p.cy + y}, {p.cx + 96, p.cy + y + 3}};
    p.fill(3, caret, colour(HUDC_VERTICAL_SPEED));

    const Vector velocity{r.velocity[0], r.velocity[1], r.velocity[2]};
    // The change since the group was last drawn, not divided by the frame time, so the circle's
    // swing depends on the frame rate too.
    const Vector change{velocity.x - hud_state.previous_velocity[0], velocity.y - hud_state.previous_velocity[1],
                        velocity.z - hud_state.previous_velocity[2]};
    const Vector dv = to_local(m, change);
    p.circle(p.cx + dv.x * 1800 / 350 * 480 / 639, p.cy - dv.z * 1800 / 350 * 360 / 479, 7, colour(HUDC_ACCELERATION));
    // Stored after the difference has been taken; storing earlier would make the change zero.
    hud_state.previous_velocity[0] = velocity.x;
    hud_state.previous_velocity[1] = velocity.y;
    hud_state.previous_velocity[2] = velocity.z;

    const Vector lv = to_local(m, velocity);
    // Both parts use hx, not vy for the second, so the line keeps its true direction on the
    // screen.
    int64_t fx = hx((lv.x / 5) * 65 / 160), fz = hx((lv.z / 5) * 65 / 160);
    // A line too long for the view is shortened in both parts, which keeps its direction. The
    // second test works on the result of the first, so after both the end lies inside the view.
    if (std::abs(fx) > p.cx) {
        fz = fz * p.cx / std::abs(fx);
        fx = fx > 0 ? p.cx : -p.cx;
    }
    if (std::abs(fz) > p.cy) {
        fx = fx * p.cy / std::abs(fz);
        fz = fz > 0 ? p.cy : -p.cy;
    }
    p.line(p.cx, p.cy, p.cx + static_cast<int32_t>(fx), p.cy - static_cast<int32_t>(fz), colour(HUDC_VELOCITY_VECTOR));
}

void draw_radar(const Pen& p, const WorldData* w, int32_t heading) {
    if (network_game_flag || user_settings[CFG_HUD_RADAR] == 0) return;
    const int32_t width = graphics_state.config.width;
    // All three come from the width, so the circle keeps its place and proportion: a width of 640
    // gives 560, 70 and 60.
    const int32_t cx = width * 560 / 639, cy = width * 70 / 639, radius = width * 60 / 639;
    const int32_t range = hud_radar_range_m();
    p.circle(cx, cy, radius, colour(HUDC_RADAR_CIRCLE));
    const int32_t threater = live_object("Threater");
    const int32_t c = cos_angle(heading), s = sin_angle(heading);
    const Vector at{w->base.x, w->base.y, w->base.z};
    // Side 2 goes first, so dots of side 1 are drawn over them where they meet.
    for (int32_t side : {2, 1}) {
        // Without the Threater object no dots are drawn, but the circle and the range text still
        // are.
        if (threater == 0) break;
        List* found = list_new();
        // The range goes over in world units, 1024 to the metre, and the receiver fills the list
        // in place.
        send5(threater, sym.get_targets_in_range, reinterpret_cast<intptr_t>(&at), range * 1024, side,
             reinterpret_cast<intptr_t>(found));
        // The list is a ring with found as its head, so the walk ends on coming back to it.
        for (ListNode* n = found->next; n != found; n = n->next) {
            const auto id = static_cast<int32_t>(n->item);
            const BaseData* b = base_data(id);
            if (b == nullptr) continue;
            const int64_t dx = (b->x - at.x) >> 7, dz = (b->z - at.z) >> 7;
            // Turns the offset by the heading so that what lies ahead of the nose is at the top of
            // the circle.
            const int64_t right = (dx * c - dz * s) / 4096, ahead = (dx * s + dz * c) / 4096;
            // range * 8 is the range in eighths of a metre, matching right and ahead. At 500 m, an
            // object 250 m ahead gives 60 * 2000 / 4000 = 30 pixels, half the radius.
            const int32_t x = cx + static_cast<int32_t>(radius * right / (int64_t{range} * 8));
            const int32_t y = cy - static_cast<int32_t>(radius * ahead / (int64_t{range} * 8));
            uint32_t dot;
            if (side == 2)
                dot = send1(id, sym.am_i_vortak) != 0 ? DARK_GREEN : BLUE;
            else
                dot = is_primary_target(id) ? PALE_YELLOW : RED;
            p.dot(x, y, dot);
        }
        // A new list is made for each side, so each is freed before the next pass.
        list_free(found);
    }
    char text[24];
    std::snprintf(text, sizeof text, "Range %d M", range);
    int16_t tw = 0, th = 0;
    text_extent(text, &tw, &th);
    p.text(cx - tw / 2, cy + radius + 2, text, HUD_GREEN);
}

}  // namespace

int32_t hud_on() { return *hud_switches().flat_hud == 0; }

int32_t hud_radar_range_m() {
    // The clamp bounds the shift below, giving 500, 1000, 2000 or 4000 m.
    const int32_t zoom = std::clamp(*hud_switches().zoom_level, 0, 3);
    return 500 << zoom;
}

void init_hud() {
    sym.am_i_vortak = getsym("am_i_vortak");
    sym.get_target = getsym("get_target");
    sym.is_gunner_enabled = getsym("is_gunner_enabled");
    sym.is_common = getsym("is_common");
    sym.get_targets_in_range = getsym("get_targets_in_range");
    hud_state.ihadss_on = 1;
    hud_state.hud_colour = HUD_GREEN;
    hud_colour_table.fill(HUD_GREEN);
    *hud_switches().vibration = 1;
}

// Moves the green part by 5 and stops at the ends: 252 goes up to 255 and 3 goes down to 0. It
// does nothing while the tutorial runs.
void change_hud_brightness(int32_t brighter) {
    if (tutorial_running) return;
    int32_t green = static_cast<int32_t>((hud_state.hud_colour >> 8) & 0xFF);
    if (brighter)
        green = green >= 250 ? 255 : green + 5;
    else
        green = green <= 5 ? 0 : green - 5;
    // The mask replaces the green byte and leaves the others. Filling the table afterwards gives
    // all elements the same colour, whatever they had before.
    hud_state.hud_colour = (hud_state.hud_colour & 0xFFFF00FFu) | (static_cast<uint32_t>(green) << 8);
    hud_colour_table.fill(hud_state.hud_colour);
}

// A slot outside the range is fatal. Null text empties the slot, which draw_slots then skips, and
// text too long for it is cut.
void hud_text(int32_t slot, const char* text) {
    if (slot < 1 || slot > HUD_SLOT_COUNT) stop("hud_num: invalid string type %d\n", slot);
    auto& to = hud_state.slots[static_cast<size_t>(slot)];
    std::snprintf(to.data(), to.size(), "%s", text != nullptr ? text : "");
}

void hud_num(int32_t slot, const char* label, int32_t value) {
    // Slots above 4 are refused here, although hud_text accepts them.
    if (slot < 1 || slot > 4) stop("hud_num: invalid string type %d\n", slot);
    auto& to = hud_state.slots[static_cast<size_t>(slot)];
    std::snprintf(to.data(), to.size(), "%s %d", label != nullptr ? label : "", value);
}

void set_ihadss(int32_t on) { hud_state.ihadss_on = on != 0; }

void set_autopilot_hover_point() {
    const int32_t player = vortak_player();
    const WorldData* w = world_data(player);
    if (w == nullptr || w->orientation == nullptr) return;
    const Matrix& m = *w->orientation;
    // Just the level parts of the nose axis are used, so a raised or lowered nose brings the point
    // nearer than 150 m. The point is fixed at the time of the call and does not follow the
    // helicopter.
    const int32_t x = w->base.x + static_cast<int32_t>(int64_t{m.m[6]} * HOVER_AHEAD / 4096);
    const int32_t z = w->base.z + static_cast<int32_t>(int64_t{m.m[8]} * HOVER_AHEAD / 4096);
    const int32_t ground = get_height_checked(x, z);
    hud_state.hover_point[0] = x;
    // Where there is no ground height, the point is put at height 0.
    hud_state.hover_point[1] = ground == NO_GROUND_HEIGHT ? 0 : ground;
    hud_state.hover_point[2] = z;
}

// A text given no colour (the objects' debug overlays) is drawn in the HUD's
// colour: the font draws no glyph without one.
void draw_hud_text(int x, int y, const char* text, const sColour* colour) {
    const sColour hud = to_colour(hud_state.hud_colour);
    draw_text(text, x + hud_state.shake_x, y + hud_state.shake_y, colour != nullptr ? colour : &hud);
}

// Slot 1: "AUTOPILOT" while the autopilot flies. Otherwise the line is the
// weapon system's, which it writes each frame before the HUD is drawn (the
// sight's "PNVSFAIL"): only the autopilot's own word is taken away, so a
// failed sight shows whenever the autopilot is off.
namespace {
void show_autopilot_line() {
    if (autopilot_state == 1 || autopilot_state == 2)
        hud_text(1, "AUTOPILOT");
    else if (std::strcmp(hud_state.slots[1].data(), "AUTOPILOT") == 0)
        hud_text(1, "");
}
}  // namespace

void draw_hud() {
    const HudSwitches sw = hud_switches();
    if (*sw.flat_hud != 0) return;
    const int32_t player = vortak_player();
    const VortakData* v = vortak_data(player);
    // Needed as well as the clearing in draw_shake, which is not called when there is no player
    // helicopter.
    hud_state.shake_x = hud_state.shake_y = 0;
    if (v != nullptr) draw_shake(v, player, sw);
    // There is no return between here and the end, so the font in use before is put back on each
    // path.
    sFont* const previous = current_font;
    if (sFontEntry* hud_font = find_font(main_font_name)) current_font = hud_font->font;
    if (*sw.frame_log != 0) write_frame_log();
    // Comes before the ihadss_on test, so the tutorial's message appears even with the symbols
    // switched off.
    if (tutorial_running) tutor_draw_message(480, 360);
    // The Pen copies the shake, so it has to be built after draw_shake has settled it.
    const Pen p{view_projection.centre_x, view_projection.centre_y, hud_state.shake_x, hud_state.shake_y};
    const WorldData* w = world_data(player);
    // The order matters: the pointers are tested before they are followed, and the painters below
    // rely on the orientation being there.
    const bool own_view = v != nullptr && w != nullptr && w->orientation != nullptr && viewer_object() == player &&
                          send1(player, sym.am_i_vortak) != 0;
    if (hud_state.ihadss_on != 0) {
        show_horizon_offset();
        if (own_view) {
            const Matrix& m = *w->orientation;
            const int32_t ground = get_height_checked(w->base.x, w->base.z);
            // Height above the ground below, or above 0 where no ground height is known.
            const int32_t height = w->base.y - (ground == NO_GROUND_HEIGHT ? 0 : ground);
            const int32_t heading = heading_of(m);
            p.rbox(-57, 84, 57, 114, colour(HUDC_GUN_FRAME));
            draw_heading_tape(p, heading);
            draw_gun_box(p, v);
            for (const auto& [x0, y0, x1, y1] : {std::array{0, -11, 0, -33}, std::array{0, 11, 0, 33},
                                                 std::array{-11, 0, -33, 0}, std::array{11, 0, 33, 0}})
                p.rline(x0, y0, x1, y1, colour(HUDC_CENTRE_CROSS));
            draw_horizon_bars(p, m);
            draw_waypoint(p, player, w, heading);
            draw_hover_marker(p);
            draw_weapon_elements(p, v, w);
            // The slot texts have to be settled before draw_slots, so this follows the weapon
            // elements and comes just ahead of it.
            show_autopilot_line();
            draw_slots(p);
            char text[16];
            if (v->pilot != 0) {
                const PlayerFlightReadout& r = player_flight_readout;
                const int32_t speed = vector_length(Vector{r.velocity[0], r.velocity[1], r.velocity[2]});
                std::snprintf(text, sizeof text, "%d", speed / 5);
                p.rtext(-126, -18, text, colour(HUDC_SPEED));
            }
            p.rtext(75, -18, "HI", colour(HUDC_ALTITUDE));
            p.rtext(75, 3, "LO", colour(HUDC_ALTITUDE));
            // Metres to feet at 3.28, with 1024 units to the metre: 61440 (60 m) gives 201523 and
            // then 196. The 64-bit product keeps great heights from overflowing.
            std::snprintf(text, sizeof text, "%d", static_cast<int32_t>((int64_t{height} * 328 / 100) >> 10));
            p.rtext(75, -7, text, colour(HUDC_ALTITUDE));
            // The torque, altitude bar and velocity symbols need a pilot on board and flight_model
            // at 0.
            if (v->pilot != 0 && *sw.flight_model == 0) draw_flight_group(p, m, height);
            draw_radar(p, w, heading);
        }
    }
    current_font = previous;
}
