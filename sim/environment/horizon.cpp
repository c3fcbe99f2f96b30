/*
 * Paints the sky, the ground and the gradients between them, either pixel by pixel from a colour
 * table or as up to four large quads. setup_horizon picks the way from the renderer's
 * capabilities, and draw_horizon runs it with zeros if it has not been called. draw_horizon deals
 * with plain and steep views by a flat fill and paints the pixel version; draw_horizon_band fits
 * the quads to terrain and cloud and sends them. Both ways work out their bands from the camera's
 * height, the ground's reach and the cloud deck, and share horizon_state.
 */
#include "sim/environment/horizon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dunmoss/graphics/draw2d.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/pixfmt.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/scene/clip.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/view_detail.h"
#include "sim/terrain/terrain.h"

HorizonSetup horizon = {11000, 8000, 0, false};

namespace {

constexpr int32_t BAND_EDGE = 2000;
constexpr int32_t OUTER_EDGE = 10500;
// The default gradient depth of 2000 band units is therefore the 16000 that mono_bands starts
// from.
constexpr int32_t MONO_SCALE = 8;  // mono units per band unit

// The ground's reach G (outermost non-zero ring, or the view's far
// distance when nearer), in 8192-unit steps, at least 1.
int64_t ground_extent() {
    int sizes[4] = {};
    get_terrain_levels(sizes);
    int64_t ring = 0;
    // Searched from the outermost level inwards, so the first size that is not zero gives the
    // reach.
    for (int l = 3; l >= 0; --l) {
        if (sizes[l] != 0) {
            ring = int64_t{sizes[l]} * terrain.spacing * 4;
            break;
        }
    }
    const int64_t far_distance = graphics_state.far_distance;
    // Both distances are rounded down to whole steps before they are compared. A ring of 100000 is
    // 12 steps and a far distance of 50000 is 6, so the result is 6.
    const int64_t g = std::min(ring & ~int64_t{0x1FFF}, far_distance & ~int64_t{0x1FFF}) >> 13;
    // Callers divide by this value, so a reach of less than one step must still count as 1.
    return std::max<int64_t>(g, 1);
}

// The cloud deck's width W (8192-unit steps >> 1, at least 1) and base B.
int64_t cloud_width() {
    // Widened to 64 bits before the product so that large decks do not overflow. Eight tiles of
    // 65536 make 524288, which gives 32. The lower limit of 1 matters because callers divide by
    // the result.
    return std::max<int64_t>((int64_t{sky_settings.tile_size} * sky_settings.tile_count) >> 14, 1);
}

sColour unpack(uint32_t c) { return sky_unpack(c | 0xFF000000u); }

void fill_screen(uint32_t colour) {
    const sColour c = unpack(colour);
    fill_rectangle(graphics_state.clip_left, graphics_state.clip_top, graphics_state.clip_right,
                   graphics_state.clip_bottom, &c);
    set_view_background(2, &c);
}

struct MonoBands {
    int64_t lift, upper, lower;  // mono units
};

MonoBands mono_bands(int64_t h) {
    const uint32_t flags = horizon_state.flags;
    MonoBands b{0, 16000, 16000};
    if (flags & HORIZON_FOLLOW_TERRAIN) {
        // The lift shrinks by one band unit for each 512 units of height and stops at 0. A lift of
        // 700 becomes 43 * 128 = 5504 mono units, which is 700 * 8 rounded down to a multiple of
        // 128.
        b.lift = (std::max<int64_t>(horizon.raise - (h >> 9), 0) / 16) << 7;
        const int64_t g = ground_extent();
        // Below a height of 8192 the shifted height is 0 and so is the product. The floor of 100
        // then keeps a thin band and gives mono_index a divisor that is not zero.
        b.lower = std::max<int64_t>(((horizon.ground_band_distance - g) * (h >> 13) / g) << 3, 100);
    }
    if (flags & HORIZON_ABOVE_CLOUD) {
        const int64_t w = cloud_width();
        b.upper = std::max<int64_t>((((int64_t{sky_settings.cloud_bottom} - h) >> 13) * (8000 - w) / w) << 3, 100);
    }
    return b;
}

// Table index of a pixel at signed distance t (mono units) from the
// horizon line, or -1 when the pixel is left unpainted.
inline int mono_index(int64_t t, const MonoBands& b, uint32_t flags) {
    // The table runs from sky at 0 through the horizon at 128 to ground at 255. With no lift and
    // bands of 16000, a pixel 4000 above the line gets 128 - 32 = 96 and one 8000 below gets 128 +
    // 64 = 192. Beyond a band the index stays at its end value.
    const int64_t p = t - b.lift;
    if (p >= 0) {
        if (p >= b.upper) return (flags & HORIZON_NO_SKY) ? -1 : 0;
        if (flags & HORIZON_NO_UPPER_BAND) return -1;
        return static_cast<int>(128 - p * 128 / b.upper);
    }
    const int64_t q = -p;
    if (q >= b.lower) return (flags & HORIZON_NO_GROUND) ? -1 : 255;
    if (flags & HORIZON_NO_LOWER_BAND) return -1;
    return static_cast<int>(std::min<int64_t>(128 + q * 128 / b.lower, 255));
}

constexpr int32_t RENDER_FLAG_GOURAUD = 0x4000;

// The corner colours of one quad are at most two: the first corner's and
// one other. A corner carries its place between them in a texture pair's u
// (0 the first, 65536 the other), so that the clipper's new points on an
// edge get the colour at that point.
struct QuadColours {
    sColour first, other;
};

// Corners that differ from the first must all share one colour. With two different ones the last
// would win, and the earlier corner would be drawn in the wrong colour.
QuadColours quad_colours(int q, std::array<TexturePair, 4>& place) {
    const auto& corners = horizon_state.corner_colours[static_cast<size_t>(q)];
    QuadColours c{unpack(corners[0]), unpack(corners[0])};
    for (size_t k = 0; k < 4; ++k) {
        const bool other = corners[k] != corners[0];
        if (other) c.other = unpack(corners[k]);
        place[k] = {other ? 65536 : 0, 0};
    }
    return c;
}

sColour colour_at(const QuadColours& c, int32_t u) {
    // Clamped so that a place slightly outside the range after clipping cannot wrap a colour byte.
    // Halfway, at 32768, a mix of 0 and 200 gives 100.
    const int32_t t = std::clamp(u, 0, 65536);
    const auto mix = [t](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(a + (((int32_t{b} - a) * t) >> 16));
    };
    return {mix(c.first.blue, c.other.blue), mix(c.first.green, c.other.green),
            mix(c.first.red, c.other.red), 255};
}

using EdgeClipper = int (*)(ViewPoint*&, ViewPoint*&, TexturePair*&, TexturePair*&);

// One pass of the clipper over the ring of points (and their colour places)
// for one plane; false when the pools ran out.
bool clip_ring(std::vector<ViewPoint*>& points, std::vector<TexturePair*>& places, uint8_t code,
               EdgeClipper clip) {
    std::vector<ViewPoint*> out_points;
    std::vector<TexturePair*> out_places;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        // These are local copies because the clipper takes the pointers by reference and may point
        // them at new points. The input ring keeps its own pointers for the next edge.
        ViewPoint* p = points[i];
        ViewPoint* q = points[(i + 1) % n];
        TexturePair* place_p = places[i];
        TexturePair* place_q = places[(i + 1) % n];
        // An edge with neither end marked for this plane skips the clipper and adds its start
        // alone, as its end is the start of the next edge. CLIP_EDGE_BOTH adds the end as well. An
        // empty ring never enters the loop, so the remainder by n is not reached with 0.
        int result = CLIP_EDGE_START;
        if (((p->clip_code | q->clip_code) & code) != 0) result = clip(p, q, place_p, place_q);
        if (result >= CLIP_EDGE_START) {
            out_points.push_back(p);
            out_places.push_back(place_p);
        }
        if (result == CLIP_EDGE_BOTH) {
            out_points.push_back(q);
            out_places.push_back(place_q);
        }
    }
    points.swap(out_points);
    places.swap(out_places);
    return !clip_pools_exhausted();
}

// One quad 8096 units ahead of the camera along its horizontal forward
// direction, turned by its heading, clipped at the near plane and the
// window's sides and sent with its corner colours.
void draw_quad(int q) {
    const Matrix& m = view_state.viewer_matrix;
    const double fx = m.m[6], fz = m.m[8];
    // The limit of 1 avoids dividing by zero when the camera looks straight up or down and has no
    // horizontal forward part.
    const double level = std::max(std::hypot(fx, fz), 1.0);
    const double ax = fx / level, az = fz / level;  // horizontal forward
    std::array<ViewPoint, 4> corners{};
    std::array<TexturePair, 4> place{};
    const QuadColours colours = quad_colours(q, place);
    std::vector<ViewPoint*> points;
    std::vector<TexturePair*> places;
    for (size_t k = 0; k < 4; ++k) {
        const Vector& p = horizon_state.view_points[static_cast<size_t>(q)][k];
        const double ahead = HORIZON_DISTANCE - p.z;
        ViewPoint& point = corners[k];
        // p.x is measured sideways and p.z is taken off the distance ahead, then both are turned
        // by the heading while the height is left alone. Facing along +z (ax 0, az 1), the point
        // (500, 20, 0) lands at (500, 20, 8096).
        point.local = {static_cast<int32_t>(std::lround(p.x * az + ahead * ax)), p.y,
                       static_cast<int32_t>(std::lround(-p.x * ax + ahead * az))};
        project_view_point(&point);
        points.push_back(&point);
        places.push_back(&place[k]);
    }
    // Reset once for each quad and not between passes, because points made by one pass are still
    // in use by the next and by the vertex loop.
    reset_clip_pools();
    // The near plane comes first, so the passes for the window's sides work on points in front of
    // the camera. A quad that runs out of pool points, or keeps fewer than three, is dropped
    // whole.
    if (!clip_ring(points, places, CLIP_NEAR, clip_edge_near) ||
        !clip_ring(points, places, CLIP_X, clip_view_edge_x) ||
        !clip_ring(points, places, CLIP_Y, clip_view_edge_y) || points.size() < 3) {
        return;
    }
    std::vector<DriverVertex> vertices(points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        DriverVertex& v = vertices[k];
        v.x = points[k]->screen_x;
        v.y = points[k]->screen_y;
        v.depth = points[k]->depth;
        v.colour = colour_at(colours, places[k]->u);
        v.fog = 0xFF000000u;
    }
    send_polygon(static_cast<int>(vertices.size()), vertices.data());
}

void draw_horizon_quads(int32_t pitch) {
    const uint32_t flags = horizon_state.flags;
    // Fog and texture would alter the corner colours, so both are switched off. The earlier fog
    // and shading settings are remembered here and put back at the end.
    const int fog_was = set_render_flag(RENDER_FLAG_FOG, 0);
    const int gouraud_was = (graphics_state.wanted_render_flags & RENDER_FLAG_GOURAUD) != 0;
    graphics_ops.set_texture(nullptr, 0);
    if (!(flags & HORIZON_NO_UPPER_BAND)) {
        // Shading between corners is needed only when the colours at the two edges of the band
        // differ.
        set_render_flag(RENDER_FLAG_GOURAUD, !horizon_state.sky_is_horizon);
        draw_quad(0);
    }
    if (!(flags & HORIZON_NO_LOWER_BAND)) {
        set_render_flag(RENDER_FLAG_GOURAUD, !horizon_state.horizon_is_ground);
        draw_quad(1);
    }
    set_render_flag(RENDER_FLAG_GOURAUD, 0);
    // One sky quad and one ground quad are used, chosen by the sign of the pitch. A level view
    // counts as looking down and takes quads 3 and 4.
    const bool looking_down = pitch <= 0;
    if (!(flags & HORIZON_NO_SKY)) draw_quad(looking_down ? 3 : 2);
    if (!(flags & HORIZON_NO_GROUND)) draw_quad(looking_down ? 4 : 5);
    set_render_flag(RENDER_FLAG_GOURAUD, gouraud_was);
    if (fog_was) set_render_flag(RENDER_FLAG_FOG, 1);
}

}  // namespace

void setup_horizon(uint32_t flags, int32_t offset) {
    horizon_state.flags = flags;
    horizon.set_up = true;
    // The offset is an angle in 65536ths of a turn, and the cast keeps its low 16 bits as a signed
    // value, so 65535 means -1. An offset of 1024 is 5.625 degrees: the tangent times 4096 rounds
    // to 403, and 403 * 8096 >> 12 raises the line by 796.
    const double tangent = std::tan(static_cast<double>(static_cast<int16_t>(offset)) * 2.0 * M_PI / 65536.0);
    horizon.raise = static_cast<int32_t>((static_cast<int64_t>(std::lround(tangent * 4096)) * HORIZON_DISTANCE) >> 12);
    horizon_state.mono = (graphics_state.capability_flags & RENDERER_HORIZON_QUADS) == 0;
    reset_horizon_polys();
    build_horizon_colour_table();
}

int32_t horizon_pitch() {
    Angles angles{};
    angles_from_matrix(&view_state.viewer_matrix, angles);
    return angles.pitch;
}

void draw_horizon() {
    if (!horizon.set_up) setup_horizon(0, 0);
    const int32_t pitch = horizon_pitch();
    const uint32_t flags = horizon_state.flags;
    const bool uniform = horizon_state.sky_is_horizon && horizon_state.horizon_is_ground;
    // One fill is enough when sky, horizon and ground share a colour or the view is too steep to
    // show the line. draw_horizon_band returns on the same tests, so no quads are drawn over the
    // fill.
    if ((!(flags & HORIZON_NO_GROUND) && uniform) || pitch > HORIZON_PITCH_LIMIT) {
        if (!(flags & HORIZON_NO_SKY)) fill_screen(horizon_state.colours[0]);
        return;
    }
    if (pitch < -HORIZON_PITCH_LIMIT) {
        if (!(flags & HORIZON_NO_GROUND)) fill_screen(horizon_state.colours[2]);
        return;
    }
    set_view_background(0, nullptr);
    if (horizon_state.mono) paint_mono_horizon(graphics_state.driver_kept->render_target);
}

void paint_mono_horizon(sSurface* surface) {
    if (surface == nullptr || horizon_state.colour_table == nullptr) return;
    sSurfaceLock lock{};
    lock.flags = LOCK_WRITE | LOCK_WHOLE_LEVEL;
    if (!lock_surface(surface, &lock)) return;
    // The clip rectangle is cut down to the locked surface here, since paint_mono_rows writes its
    // range without checking it. The bounds are inclusive, hence the - 1.
    const MonoTarget target = {lock.pixels,
                               lock.pitch,
                               static_cast<int>(surface->format.format & PIXFMT_BITS_MASK),
                               std::max(graphics_state.clip_left, 0),
                               std::min(graphics_state.clip_right, lock.width - 1),
                               std::max(graphics_state.clip_top, 0),
                               std::min(graphics_state.clip_bottom, lock.height - 1)};
    paint_mono_rows(target);
    unlock_surface(&lock);
}

void paint_mono_rows(const MonoTarget& target) {
    const uint32_t* table = horizon_state.colour_table;
    if (table == nullptr || target.pixels == nullptr) return;
    const int bits = target.bits;
    if (bits != 8 && bits != 16 && bits != 32) return;
    const uint32_t flags = horizon_state.flags;
    const MonoBands bands = mono_bands(view_state.viewer_position.y);

    // t(px, py) = (dx up.x + dy up.y + F up.z) / |forward horizontal| x
    // 8096 x 8, linear over the screen; up is the world's up in camera axes.
    const Matrix& m = view_state.viewer_matrix;
    const double focal = std::max(view_projection.zoom1024 / 4.0, 1.0);
    const double level = std::max(std::hypot(double(m.m[6]), double(m.m[8])), 1.0);
    const double k = double(HORIZON_DISTANCE) * MONO_SCALE / level;
    const double step_x = m.m[1] * k / focal;
    const double step_y = -m.m[4] * k / focal;
    const double centre = m.m[7] * k;
    const double cx = view_projection.centre_x;
    const double cy = view_projection.centre_y;
    constexpr double ONE = 65536.0;
    const auto dx = static_cast<int64_t>(std::llround(step_x * ONE));

    for (int y = target.y0; y <= target.y1; ++y) {
        uint8_t* row = target.pixels + static_cast<ptrdiff_t>(y) * target.pitch;
        // The start of each row is worked out afresh in floating point and then stepped in 16.16
        // fixed point. The rounding error of the steps therefore builds up along one row at most
        // and never passes to the next.
        const double start = centre + (target.x0 - cx) * step_x + (y - cy) * step_y;
        int64_t t = std::llround(start * ONE);
        int x = target.x0;
        if (bits == 16) {
            for (; x + 1 <= target.x1; x += 2) {
                const int a = mono_index(t >> 16, bands, flags);
                const int b = mono_index((t + dx) >> 16, bands, flags);
                t += 2 * dx;
                uint8_t* at = row + static_cast<ptrdiff_t>(x) * 2;
                if (a >= 0 && b >= 0) {
                    // Two pixels go out in one write, with b's taken from the high half of its
                    // entry. This relies on an entry holding the same 16-bit pixel in both halves,
                    // as the single writes below copy its first two bytes.
                    const uint32_t pair = (table[a] & 0xFFFFu) | (table[b] & 0xFFFF0000u);
                    std::memcpy(at, &pair, 4);
                    continue;
                }
                // When one of the pair is -1 the pixels are written apart, so the unpainted one
                // keeps what the surface already held.
                if (a >= 0) std::memcpy(at, &table[a], 2);
                if (b >= 0) std::memcpy(at + 2, &table[b], 2);
            }
            if (x == target.x1) {
                // An odd last pixel is written alone, never past the row.
                const int a = mono_index(t >> 16, bands, flags);
                if (a >= 0) std::memcpy(row + static_cast<ptrdiff_t>(x) * 2, &table[a], 2);
            }
        } else {
            const int bytes = bits / 8;
            for (; x <= target.x1; ++x, t += dx) {
                const int a = mono_index(t >> 16, bands, flags);
                if (a >= 0) std::memcpy(row + static_cast<ptrdiff_t>(x) * bytes, &table[a], static_cast<size_t>(bytes));
            }
        }
    }
}

// Heights are in the quads' units from the horizon line, with lower negative. upper stays 0 unless
// the cloud flag is set.
HorizonBands horizon_bands(int64_t h) {
    HorizonBands b{0, -BAND_EDGE, 0};
    const uint32_t flags = horizon_state.flags;
    if (flags & HORIZON_FOLLOW_TERRAIN) {
        const int64_t g = ground_extent();
        // With a ground band distance of 11000, a reach of 10 steps and a height of 81920, the
        // edge is -(10990 * 10 / 10) = -10990. Close to the ground the product is 0 and the edge
        // stops at -100, so the gradient never closes up.
        b.lower = static_cast<int32_t>(std::min<int64_t>(-((horizon.ground_band_distance - g) * (h >> 13) / g), -100));
        if (horizon.raise > 0) b.lift = static_cast<int32_t>(std::max<int64_t>(horizon.raise - (h >> 9), 0));
    }
    if (flags & HORIZON_ABOVE_CLOUD) {
        const int64_t w = cloud_width();
        int64_t g = (horizon.cloud_band_distance - w) * ((int64_t{sky_settings.cloud_bottom} - h) >> 13) / w;
        // A camera above the cloud base gives a negative value, which is turned round and made
        // eight times larger: -30 becomes 240. The clamp then holds it between 100 and 2000.
        if (g < 0) g = -g * 8;
        b.upper = static_cast<int32_t>(std::clamp<int64_t>(g, 100, 2000));
    }
    return b;
}

void draw_horizon_band() {
    if (horizon_state.mono) return;
    const uint32_t flags = horizon_state.flags;
    const int32_t pitch = horizon_pitch();
    const bool uniform = horizon_state.sky_is_horizon && horizon_state.horizon_is_ground;
    if ((!(flags & HORIZON_NO_GROUND) && uniform) || pitch < -HORIZON_PITCH_LIMIT || pitch > HORIZON_PITCH_LIMIT)
        return;
    auto& v = horizon_state.vertices;
    const HorizonBands b = horizon_bands(view_state.viewer_position.y);
    // Quads: 0 upper gradient, 1 lower gradient, 2 and 3 sky, 4 and 5 ground.
    // Points 0 and 3 of quad 0 and 1 lie on the horizon line.
    if (flags & HORIZON_FOLLOW_TERRAIN) {
        // The gradient's lower edge and the ground quads' upper edge get the same height, so no
        // gap opens between them. The ground keeps its depth of 8500, which is OUTER_EDGE less
        // BAND_EDGE.
        v[1][1].y = v[1][2].y = b.lower;
        if (!(flags & HORIZON_NO_GROUND)) {
            for (int q : {4, 5}) {
                v[q][0].y = v[q][3].y = b.lower;
                v[q][1].y = v[q][2].y = b.lower - 8500;
            }
        }
        if (horizon.raise > 0) {
            // The horizon line, the upper gradient and the sky all move up by the same lift, so
            // the gradient keeps its depth of 2000.
            const int32_t a = b.lift;
            v[0][0].y = v[0][3].y = a;
            v[1][0].y = v[1][3].y = a;
            v[0][1].y = v[0][2].y = a + BAND_EDGE;
            for (int q : {2, 3}) {
                v[q][0].y = v[q][3].y = a + BAND_EDGE;
                v[q][1].y = v[q][2].y = a + OUTER_EDGE;
            }
        }
    }
    if (flags & HORIZON_ABOVE_CLOUD) {
        // Comes after the terrain step because it replaces the upper edge set there. With a lift
        // of 700 and an upper band of 300, the gradient ends and the sky begins at 1000, and the
        // sky ends at 9500.
        const int32_t a = b.lift + b.upper;
        v[0][1].y = v[0][2].y = a;
        if (!(flags & HORIZON_NO_SKY)) {
            for (int q : {2, 3}) {
                v[q][0].y = v[q][3].y = a;
                v[q][1].y = v[q][2].y = a + 8500;
            }
        }
    }
    // draw_quad reads view_points, not vertices, so the new heights have to be copied before
    // drawing. With neither flag set nothing above has changed.
    if (flags & (HORIZON_FOLLOW_TERRAIN | HORIZON_ABOVE_CLOUD)) horizon_state.view_points = horizon_state.vertices;
    if (graphics_state.capability_flags & RENDERER_HORIZON_DRAWS) draw_horizon_quads(pitch);
}
