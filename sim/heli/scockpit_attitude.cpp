// The split cockpit's two horizons: the night-vision display's green one
// and the attitude indicator's sky, ground and scale lines under its bezel;
// and the 2D panel's horizon ball.
#include <cmath>

#include "dunmoss/graphics/surface.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/view_window.h"
#include "sim/common/draw_2d.h"
#include "sim/heli/cockpit_draw.h"
#include "sim/heli/dials.h"
#include "sim/heli/scockpit.h"

namespace {

constexpr int32_t QUARTER_TURN = 16380;  // the instruments' quarter turn
constexpr Point2D HORIZON_QUAD[4] = {{-80, -90}, {80, -90}, {80, 90}, {-80, 90}};

// A point of the display's design shifted down by `shift`, turned by
// `turn` and moved to the window's centre.
Point2D place(Point2D p, int32_t shift, int32_t turn, Point2D centre) {
    std::array<int32_t, 2> turned{};
    rotate_2d({p.x, p.y + shift}, turned, turn);
    return {turned[0] + centre.x, turned[1] + centre.y};
}

void fill_quad(int32_t shift, int32_t turn, Point2D centre, uint32_t colour) {
    Point2D q[4];
    for (int i = 0; i < 4; ++i) q[i] = place(HORIZON_QUAD[i], shift, turn, centre);
    draw_polygon_2d_flat(4, q, &colour);
}

void clip_to(const ScockpitWindow& w, int32_t hx, int32_t hy) {
    set_clip_window(w.x + hx, w.x + w.w - 1 - hx, w.y + hy, w.y + w.h - 1 - hy);
}

Point2D centre_of(const ScockpitWindow& w) { return {w.x + w.w / 2, w.y + w.h / 2}; }

}  // namespace

void scockpit_attitude(const Matrix& matrix, int32_t* pitch, int32_t* roll) {
    const auto& m = matrix.m;
    auto horizontal = [](int32_t x, int32_t z) { return static_cast<int64_t>(std::hypot(double(x), double(z))); };
    *pitch = atan2_angle(m[7], horizontal(m[6], m[8]));
    // The right side's height: up when banked left.
    *roll = -atan2_angle(m[1], horizontal(m[0], m[2]));
}

void draw_pnvs_horizon(const ScockpitLayout& layout, const Matrix& matrix, int32_t hx, int32_t hy) {
    int32_t p = 0, r = 0;
    scockpit_attitude(matrix, &p, &r);
    clip_to(layout.pnvs, hx, hy);
    const int32_t shift = p * 100 / QUARTER_TURN;
    const Point2D centre = centre_of(layout.pnvs);
    fill_quad(shift + 89, -r, centre, PNVS_GROUND);
    fill_quad(shift - 90, -r, centre, PNVS_SKY);
}

void draw_attitude_indicator(const ScockpitLayout& layout, const Matrix& matrix, sSurface* bezel) {
    int32_t p = 0, r = 0;
    scockpit_attitude(matrix, &p, &r);
    const ScockpitWindow& w = layout.attitude;
    clip_to(w, 0, 0);
    const int32_t f = p * layout.pitch_scale / QUARTER_TURN;
    const Point2D centre = centre_of(w);
    fill_quad(f - 90, -r, centre, ATTITUDE_SKY);
    fill_quad(f + 90, -r, centre, ATTITUDE_GROUND);
    const uint32_t grey = ATTITUDE_LINES;
    for (int i = 0; i < SCOCKPIT_LINES; ++i) {
        const ScockpitLine& l = layout.lines[i];
        const Point2D a = place({l.x1, l.y1}, f, -r, centre), b = place({l.x2, l.y2}, f, -r, centre);
        draw_line_2d(a.x, a.y, b.x, b.y, &grey);
        if (i == 0) draw_line_2d(a.x, a.y - 1, b.x, b.y - 1, &grey);
    }
    if (bezel != nullptr) blit_whole_surface(bezel, nullptr, w.x, w.y, 1);
}

void draw_artificial_horizon() {
    if (horizon_dial == 0) return;  // no dials before the player's helicopter is read
    const DialData* ball = dial_data(horizon_dial);
    if (ball == nullptr) stop("Couldn't get data for artifical horizon");
    cull_draw_cockpit_instance(ball->aworld.world.instance);
}
