// Pixels, runs, lines, the one-pass polygon fill and the 3D points and lines,
// all drawn into the render target through the screen lock, which stays held
// between primitives. The engine clips first; what still lies outside the
// locked level here is dropped, never written.
#include <cstddef>
#include <cstdlib>
#include <utility>

#include "dunmoss/graphics/draw2d.h"
#include "dunmoss/render_soft/soft_2d.h"
#include "dunmoss/render_soft/soft_surface.h"

namespace {

// The locked render target: rows of 16-bit pixels.
struct Target {
    sSurfaceLock* lock;
    uint16_t pixel;

    int width() const { return lock->width; }
    int height() const { return lock->height; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < lock->width && y < lock->height; }
    uint16_t* row(int y) const {
        return reinterpret_cast<uint16_t*>(lock->pixels + static_cast<ptrdiff_t>(y) * lock->pitch);
    }
};

// Locks the render target when needed and packs the colour for it; false
// when there is nothing to draw into.
bool open_target(const sColour* colour, Target* t) {
    if (!colour || !swr_lock_screen()) return false;
    sSurfaceLock* lock = &swr_state.screen_lock;
    const sSurface* surface = lock->surface;
    if (!surface || !lock->pixels || !surface->format.pack) return false;
    t->lock = lock;
    t->pixel = static_cast<uint16_t>(surface->format.pack(surface, *colour));
    return true;
}

// The 16-bit span filler: row y from the smaller to the larger of xa and xb,
// both included. The polygon walk's rounded steps can overshoot an edge's end
// by a few pixels on tall edges, so the span is held to the row.
void fill_span(const Target& t, int xa, int xb, int y) {
    if (xa > xb) std::swap(xa, xb);
    if (y < 0 || y >= t.height() || xb < 0 || xa >= t.width()) return;
    if (xa < 0) xa = 0;
    if (xb >= t.width()) xb = t.width() - 1;
    uint16_t* row = t.row(y);
    for (int x = xa; x <= xb; ++x) row[x] = t.pixel;
}

// The outline walk of put_polygon. Pending x positions (16.16) of edges
// going one way wait on the polygon stack for the edges going the other way.
class PolygonWalk {
public:
    explicit PolygonWalk(const Target& t)
        : target_(t),
          stack_(swr_buffers.polygon_stack.data()),
          capacity_(static_cast<int>(swr_buffers.polygon_stack.size())) {}

    // False when the outline needs more than the stack holds; what was
    // drawn until then stays.
    bool edge(GfxPoint p, GfxPoint q) {
        const int dy = q.y - p.y;
        row_ = p.y;
        if (dy == 0) return true;
        const int n = std::abs(dy);
        if (n >= static_cast<int>(swr_buffers.reciprocal.size())) return false;
        int row_step;
        int32_t x;
        if (dy > 0) {
            if (previous_direction_ < 0 && !turn()) return false;
            x = p.x * 65536 + 65535;
            row_step = 1;
        } else {
            if (previous_direction_ > 0 && !turn()) return false;
            x = p.x * 65536;
            row_step = -1;
        }
        const int32_t step = (q.x - p.x) * swr_buffers.reciprocal[n];
        previous_direction_ = dy;
        running_x_ = x;
        for (int k = 0; k < n; ++k) {
            if (pushing_) {
                if (depth_ >= capacity_) return false;
                stack_[depth_++] = running_x_;
            } else {
                const int32_t other = stack_[--depth_];
                fill_span(target_, running_x_ >> 16, other >> 16, row_);
                row_ += row_step;
                if (depth_ == 0) pushing_ = true;
            }
            running_x_ += step;
        }
        return true;
    }

    bool all_horizontal() const { return previous_direction_ == 0; }

private:
    // The direction changed: the turning point's x joins the stack and the
    // edges start taking their partners from it.
    bool turn() {
        if (depth_ >= capacity_) return false;
        stack_[depth_++] = running_x_;
        pushing_ = false;
        return true;
    }

    const Target& target_;
    int32_t* stack_;
    int capacity_;
    int depth_ = 0;
    bool pushing_ = true;
    int previous_direction_ = 0;
    int32_t running_x_ = 0;
    int row_ = 0;
};

}  // namespace

void swr_put_pixel(int x, int y, const sColour* colour) {
    if (!colour || !swr_lock_screen()) return;
    sSurfaceLock* lock = &swr_state.screen_lock;
    // The row function keeps the write inside the lock.
    lock->rows.put_rgba_row(lock, x, y, 1, colour);
}

void swr_put_pixels(int count, const GfxPoint* points, const sColour* const* colours) {
    if (!points || !colours) return;
    for (int i = 0; i < count; ++i) swr_put_pixel(points[i].x, points[i].y, colours[i]);
}

void swr_put_hline(int x0, int x1, int y, const sColour* colour) {
    Target t;
    if (!open_target(colour, &t)) return;
    if (x0 > x1 || !t.inside(x0, y) || !t.inside(x1, y)) return;
    uint16_t* row = t.row(y);
    for (int x = x0; x <= x1; ++x) row[x] = t.pixel;
}

void swr_put_pattern_hline(int x, int y, int length, int mask, const sColour* colour) {
    Target t;
    if (!open_target(colour, &t)) return;
    // Bits 15 down to 0 of the mask: no pixel after the sixteenth.
    for (int i = 0; i < length && i < 16; ++i)
        if ((mask & (0x8000 >> i)) && t.inside(x + i, y)) t.row(y)[x + i] = t.pixel;
}

void swr_put_line(int x0, int y0, int x1, int y1, const sColour* colour) {
    Target t;
    if (!open_target(colour, &t)) return;
    // Every pixel lies in the box of the two ends.
    if (x0 > x1 || !t.inside(x0, y0) || !t.inside(x1, y1)) return;
    const int dx = x1 - x0;
    const int dy = std::abs(y1 - y0);
    const int row_step = y1 >= y0 ? 1 : -1;
    int x = x0, y = y0;
    if (dx > dy) {
        int error = dx / 2;
        for (int i = 0; i <= dx; ++i) {
            t.row(y)[x] = t.pixel;
            ++x;
            error -= dy;
            if (error < 0) {
                y += row_step;
                error += dx;
            }
        }
    } else {
        int error = dy / 2;
        for (int i = 0; i <= dy; ++i) {
            t.row(y)[x] = t.pixel;
            y += row_step;
            error -= dx;
            if (error < 0) {
                ++x;
                error += dy;
            }
        }
    }
}

void swr_put_polygon(int count, const GfxPoint* points, const sColour* colour) {
    if (count < 1 || !points) return;
    Target t;
    if (!open_target(colour, &t)) return;
    // 16.16 positions must not overflow 32 bits.
    if (t.width() > 16384) return;
    // Corners outside the level would give edges taller than the reciprocal
    // table and more rows than the stack holds.
    for (int i = 0; i < count; ++i)
        if (!t.inside(points[i].x, points[i].y)) return;

    PolygonWalk walk(t);
    GfxPoint previous = points[count - 1];
    for (int i = 0; i < count; ++i) {
        if (!walk.edge(previous, points[i])) return;
        previous = points[i];
    }
    if (!walk.all_horizontal()) return;
    // Every corner on one row: the runs between corners.
    previous = points[count - 1];
    for (int i = 0; i < count; ++i) {
        if (points[i].x != previous.x) fill_span(t, previous.x, points[i].x, points[i].y);
        previous = points[i];
    }
}

void swr_draw_3d_points(int count, const DriverVertex* vertices) {
    if (!vertices) return;
    for (int i = 0; i < count; ++i) swr_put_pixel(vertices[i].x >> 2, vertices[i].y >> 2, &vertices[i].colour);
}

void swr_draw_3d_line(const DriverVertex* a, const DriverVertex* b) {
    if (!a || !b) return;
    draw_line(a->x >> 2, a->y >> 2, b->x >> 2, b->y >> 2, &a->colour);
}

void swr_draw_3d_lines(int count, const DriverVertex* vertices) {
    if (!vertices) return;
    // Pairs only: an odd last vertex has no partner to read.
    for (int i = 0; i + 1 < count; i += 2) swr_draw_3d_line(&vertices[i], &vertices[i + 1]);
}
