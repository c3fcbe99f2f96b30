// The fast span loops and the polygon loops around them, as compiled into
// the baseline and the AVX2 paths. Included inside a namespace of the
// including source after soft_walk.h and soft_span_rules.h, with
// SWR_ISA_TARGET defined (see soft_walk.h); needs <algorithm>, <cmath>,
// <cstdint>, <cstring> and <utility>. No include guard: one inclusion per
// namespace.
//
// They draw exactly what the reference loops draw: the same float
// operations in the same order for every pixel (no fused multiply-adds,
// the library is built without contraction), a vector of pixels at a time.
// What they save: the clamping of every coordinate when a span's ends show
// that no coordinate needs it, the call per row (the span is inlined into
// the row walker) and the separate divisions for the steps.

#define SWR_INLINE __attribute__((always_inline)) inline

// Coordinate vectors of SWR_LANES pixels, as wide as the instruction set's
// registers (defined by the including source: 4 or 8).
constexpr int LANES = SWR_LANES;
typedef float FV __attribute__((vector_size(4 * LANES)));
typedef int32_t IV __attribute__((vector_size(4 * LANES)));
typedef uint32_t UV __attribute__((vector_size(4 * LANES)));
typedef float F4 __attribute__((vector_size(16)));
static_assert(CHUNK % LANES == 0, "index buffers hold whole vectors");

// A span's left texture coordinates and their steps per pixel.
struct SpanSteps {
    float s, t, w;
    float ds, dt, dw;
};

// Truncation toward zero of a vector of coordinates; clamped to +-2^30 first
// (NaN to -2^30) as swr_truncate does, or not where the span's check has
// shown them inside.
template <bool Clamp>
SWR_ISA_TARGET SWR_INLINE void truncate_lanes(FV f, IV& out) {
    if constexpr (Clamp) {
        f = f > -SWR_CONVERSION_LIMIT ? f : -SWR_CONVERSION_LIMIT;
        f = f < SWR_CONVERSION_LIMIT ? f : SWR_CONVERSION_LIMIT;
    }
    out = __builtin_convertvector(f, IV);
}

// True when every pixel first to last - 1 converts its coordinates without
// clamping. Each coordinate (perspective: s x w, t x w and w) is left +
// i x step rounded, monotonic in i, so its extremes lie at the span's ends.
// A perspective coordinate is then at most the largest |s x w| times
// 1 / the smallest w (w positive at both ends, so everywhere), and rounding
// keeps that order. Smoothing also converts 4 x the coordinate. NaN and
// infinities fail the comparisons.
template <bool Perspective, bool Smoothing>
SWR_ISA_TARGET SWR_INLINE bool inside_conversion_range(const SpanSteps& p, int64_t first, int64_t last) {
    constexpr float limit = Smoothing ? SWR_CONVERSION_LIMIT / 4.0f : SWR_CONVERSION_LIMIT;
    const auto ia = static_cast<float>(first), ib = static_cast<float>(last - 1);
    const float sa = p.s + ia * p.ds, sb = p.s + ib * p.ds;
    const float ta = p.t + ia * p.dt, tb = p.t + ib * p.dt;
    float z = 1.0f;
    if constexpr (Perspective) {
        const float wa = p.w + ia * p.dw, wb = p.w + ib * p.dw;
        if (!(wa > 0.0f && wb > 0.0f)) return false;
        z = 1.0f / std::min(wa, wb);
    }
    return std::fabs(sa) * z <= limit && std::fabs(sb) * z <= limit && std::fabs(ta) * z <= limit &&
           std::fabs(tb) * z <= limit;
}

// Texel indices (and smoothing neighbours) of the m pixels from `start`,
// a vector at a time; lanes past the last pixel of the span repeat it, so
// every lane stays inside the checked range.
template <bool Perspective, bool Smoothing, bool Clamp>
SWR_ISA_TARGET SWR_INLINE void texel_indices(const SwrSpanContext& c, const SpanSteps& p, int64_t start,
                                             int m, float last, uint32_t* index, uint32_t* near_index) {
    FV lane;
    for (int k = 0; k < LANES; ++k) lane[k] = static_cast<float>(k);
    const uint32_t mask_u = c.mask_u, mask_v = c.mask_v;
    const int log2_width = c.log2_width;
    const int32_t width = c.texture_width, texel_count = c.texel_count;
    for (int j = 0; j < m; j += LANES) {
        FV i = static_cast<float>(start + j) + lane;
        i = i < last ? i : last;
        FV s = p.s + i * p.ds;
        FV t = p.t + i * p.dt;
        if constexpr (Perspective) {
            const FV z = 1.0f / (p.w + i * p.dw);
            s *= z;
            t *= z;
        }
        IV column, row;
        truncate_lanes<Clamp>(s, column);
        truncate_lanes<Clamp>(t, row);
        const UV texel = ((UV)column & mask_u) + (((UV)row & mask_v) << log2_width);
        std::memcpy(index + j, &texel, sizeof texel);
        if constexpr (Smoothing) {
            // Quarter 0 steps back (-1), quarter 3 forward (+1).
            IV qs, qt;
            truncate_lanes<Clamp>(4.0f * s, qs);
            truncate_lanes<Clamp>(4.0f * t, qt);
            qs &= 3;
            qt &= 3;
            const IV step_s = (qs == 0) - (qs == 3), step_t = (qt == 0) - (qt == 3);
            const IV own = (IV)texel;
            const IV n = own + step_t * width + step_s;
            const IV near = ((n >= 0) & (n < texel_count)) ? n : own;
            std::memcpy(near_index + j, &near, sizeof near);
        }
    }
}

// The pixels of a span, always inline: the small triangles' spans, which
// would lose to a call per row what they save.
template <class L, SwrPixelMode M, bool Perspective, bool Clamp>
SWR_ISA_TARGET SWR_INLINE void inline_span_pixels(const SwrSpanContext& c, const SpanSteps& p, int64_t first,
                                                  int n, uint16_t* out, const uint16_t* destination) {
    alignas(32) uint32_t index[CHUNK];
    alignas(32) uint32_t near_index[CHUNK];
    const auto last = static_cast<float>(first + n - 1);
    for (int base = 0; base < n; base += CHUNK) {
        const int m = std::min(CHUNK, n - base);
        texel_indices<Perspective, is_smoothed(M), Clamp>(c, p, first + base, m, last, index, near_index);
        write_pixels<L, M>(out + base, destination + base, m, c, index, near_index);
    }
}

// The same where the compiler weighs the call (the fast span loops).
template <class L, SwrPixelMode M, bool Perspective, bool Clamp>
SWR_ISA_TARGET inline void span_pixels(const SwrSpanContext& c, const SpanSteps& p, int64_t first, int n,
                                       uint16_t* out, const uint16_t* destination) {
    inline_span_pixels<L, M, Perspective, Clamp>(c, p, first, n, out, destination);
}

// A span's left coordinates and its steps over count pixels (none for
// one pixel): the three steps in one division, or one reciprocal when
// translucent.
template <bool Perspective, bool Translucent>
SWR_ISA_TARGET SWR_INLINE SpanSteps span_steps(const SwrSpanEnds& e, int64_t count) {
    SpanSteps p{e.s_left, e.t_left, e.w_left, 0.0f, 0.0f, 0.0f};
    if (count > 1) {
        const auto n = static_cast<float>(count);
        const F4 delta = {e.s_right - e.s_left, e.t_right - e.t_left, e.w_right - e.w_left, 0.0f};
        F4 d;
        if constexpr (Translucent)
            d = delta * (1.0f / n);
        else
            d = delta / n;
        p.ds = d[0];
        p.dt = d[1];
        if constexpr (Perspective) p.dw = d[2];
    }
    return p;
}

template <class L, SwrPixelMode M, bool Perspective>
SWR_ISA_TARGET SWR_INLINE void fast_span(const SwrSpanContext& c, int y, const SwrSpanEnds& e) {
    constexpr bool translucent = swr_is_translucent_mode(M);
    SpanPlace at;
    if (!place_span<translucent>(c, y, e, at)) return;
    const SpanSteps p = span_steps<Perspective, translucent>(e, at.count);
    if (inside_conversion_range<Perspective, is_smoothed(M)>(p, at.first, at.first + at.n))
        span_pixels<L, M, Perspective, false>(c, p, at.first, at.n, at.out, at.destination);
    else
        span_pixels<L, M, Perspective, true>(c, p, at.first, at.n, at.out, at.destination);
}

// The span as the row walker calls it, inline.
template <class L, SwrPixelMode M, bool Perspective>
struct FastSpan {
    const SwrSpanContext& context;
    SWR_ISA_TARGET SWR_INLINE void operator()(int y, const SwrSpanEnds& ends) const {
        fast_span<L, M, Perspective>(context, y, ends);
    }
};

template <class L, SwrPixelMode M, bool Perspective>
SWR_ISA_TARGET void fast_span_loop(const SwrSpanContext& c, int y, const SwrSpanEnds& e) {
    fast_span<L, M, Perspective>(c, y, e);
}

// Spans of a small affine triangle that lies inside the target with a
// pixel to spare and whose texture coordinates are small (small_triangle):
// no row or column is clipped and no coordinate needs clamping, so the span
// keeps only what draws. Columns truncate, which is the floor of the
// positive x they see.
// The count pixels of row y from column xl on.
template <class L, SwrPixelMode M>
SWR_ISA_TARGET SWR_INLINE void small_span_pixels(const SwrSpanContext& c, int y, int32_t xl, int32_t count,
                                                 const SpanSteps& p) {
    uint16_t* const out = reinterpret_cast<uint16_t*>(c.pixels + static_cast<ptrdiff_t>(y) * c.pitch) + xl;
    const uint16_t* destination = out;
    if constexpr (swr_is_translucent_mode(M)) {
        std::memcpy(c.span_copy, out, static_cast<size_t>(count) * sizeof(uint16_t));
        destination = c.span_copy;
    }
    inline_span_pixels<L, M, false, false>(c, p, 0, count, out, destination);
}

template <class L, SwrPixelMode M>
SWR_ISA_TARGET SWR_INLINE void small_span(const SwrSpanContext& c, int y, const SwrSpanEnds& e) {
    constexpr bool translucent = swr_is_translucent_mode(M);
    const int32_t xl = static_cast<int32_t>(e.x_left);
    const int32_t xr = static_cast<int32_t>(e.x_right);
    int32_t count = translucent ? xr - xl : xr - xl + 1;
    if (translucent && count < 1) count = 1;
    if (count < 1) return;
    small_span_pixels<L, M>(c, y, xl, count, span_steps<false, translucent>(e, count));
}

template <class L, SwrPixelMode M>
struct SmallSpan {
    const SwrSpanContext& context;
    SWR_ISA_TARGET SWR_INLINE void operator()(int y, const SwrSpanEnds& ends) const {
        small_span<L, M>(context, y, ends);
    }
};

// Corners further apart than this (pixels) make no small triangle; nor
// texture coordinates beyond +-SMALL_COORDINATE texels. Along a side x,
// s and t are stepped once a row, so over at most SMALL_EXTENT rows the
// rounding stays far below a pixel and far below what would need
// clamping (2^30, or 2^28 where smoothing takes four times a coordinate).
constexpr float SMALL_EXTENT = 64.0f;
constexpr float SMALL_COORDINATE = 16777216.0f;

// A triangle whose spans may take small_span: inside the target with a
// column and a row to spare on every side, at most SMALL_EXTENT across and
// tall, and with small texture coordinates.
SWR_ISA_TARGET SWR_INLINE bool small_triangle(const SwrSpanContext& c, const SwrSetupVertex& a,
                                              const SwrSetupVertex& b, const SwrSetupVertex& d) {
    const float x_min = std::min(a.x, std::min(b.x, d.x)), x_max = std::max(a.x, std::max(b.x, d.x));
    const float y_min = std::min(a.y, std::min(b.y, d.y)), y_max = std::max(a.y, std::max(b.y, d.y));
    const float st = std::max(std::max(std::max(std::fabs(a.s), std::fabs(a.t)), std::max(std::fabs(b.s), std::fabs(b.t))),
                              std::max(std::fabs(d.s), std::fabs(d.t)));
    return x_min >= 1.0f && x_max <= static_cast<float>(c.width) - 2.0f && y_min >= 1.0f &&
           y_max <= static_cast<float>(c.height) - 2.0f && x_max - x_min <= SMALL_EXTENT &&
           y_max - y_min <= SMALL_EXTENT && st <= SMALL_COORDINATE;
}

// The walker's roles of a triangle's edges (edge i runs from corner i to
// corner i + 1), by the rules classify applies to the edge records: the
// upper short edge is the one whose lower end lies above both others'; the
// long edge starts where it starts. When the two lower corners share a row
// the horizontal edge is the lower short one and the other two, in order,
// the upper short and the long. With the corners the walk starts from and
// ends at.
struct EdgeRoles {
    int upper, longest, lower;
    int first_corner, middle_corner, last_corner;  // the long edge's top, the lower edge's top, the long edge's bottom
};

constexpr EdgeRoles edge_roles(const int* y) {
    int top[3], bottom[3];
    for (int i = 0; i < 3; ++i) {
        const int to = i == 2 ? 0 : i + 1;
        const bool upward = y[to] < y[i];  // a tie keeps `from` on top
        top[i] = upward ? to : i;
        bottom[i] = upward ? i : to;
    }
    const auto with_corners = [&](int upper, int longest, int lower) {
        return EdgeRoles{upper, longest, lower, top[longest], top[lower], bottom[longest]};
    };
    for (int i = 0; i < 3; ++i) {
        int a = i == 2 ? 0 : i + 1;
        int b = a == 2 ? 0 : a + 1;
        const int low = y[bottom[i]];
        if (low < y[bottom[a]] && low < y[bottom[b]]) {
            if (top[b] == top[i] && top[a] != top[i]) std::swap(a, b);
            return with_corners(i, a, b);
        }
    }
    const int lower = y[0] == y[1] ? 0 : y[1] == y[2] ? 1 : 2;
    return with_corners(lower == 0 ? 1 : 0, lower == 2 ? 1 : 2, lower);
}

// The roles depend only on how the corners' rows compare: a key of the
// three comparisons, corner 0 with 1, 1 with 2 and 2 with 0 (each below,
// level or above), and a table of the roles of every key, so that the
// set-up takes no branch on the triangle's turn.
constexpr int order_key(int below_01, int above_01, int below_12, int above_12, int below_20, int above_20) {
    return 9 * (1 + below_01 - above_01) + 3 * (1 + below_12 - above_12) + (1 + below_20 - above_20);
}

constexpr std::array<EdgeRoles, 27> edge_role_table() {
    std::array<EdgeRoles, 27> table{};
    for (int k = 0; k < 27; ++k) {
        const int y[3] = {k / 9, k / 3 % 3, k % 3};  // every order of three rows shows among these
        table[static_cast<size_t>(order_key(y[0] < y[1], y[0] > y[1], y[1] < y[2], y[1] > y[2], y[2] < y[0],
                                            y[2] > y[0]))] = edge_roles(y);
    }
    return table;
}

constexpr std::array<EdgeRoles, 27> EDGE_ROLES = edge_role_table();

// The spans of a small triangle's rows: the left column and pixel count,
// the left texture coordinates and their steps per pixel (before steps():
// the right coordinates less the left).
struct SmallRows {
    static constexpr int GROUP = 8;
    static constexpr int MOST = static_cast<int>(SMALL_EXTENT) + GROUP;  // whole groups
    typedef float FG __attribute__((vector_size(4 * GROUP)));
    typedef int32_t IG __attribute__((vector_size(4 * GROUP)));
    alignas(32) int32_t column[MOST];
    alignas(32) int32_t count[MOST];
    alignas(32) float s[MOST], t[MOST], ds[MOST], dt[MOST];

    // The differences become steps over each span's count, GROUP rows a
    // time, as span_steps makes them one by one (none for one pixel).
    template <bool Translucent>
    SWR_ISA_TARGET SWR_INLINE void steps(int rows) {
        // The rows past the last up to a whole group: one pixel, no step
        // (a group's worth written at once, which MOST leaves room for).
        const IG one = IG{} + 1;
        const FG none{};
        std::memcpy(count + rows, &one, sizeof one);
        std::memcpy(ds + rows, &none, sizeof none);
        std::memcpy(dt + rows, &none, sizeof none);
        for (int k = 0; k < rows; k += GROUP) {
            IG n;
            FG delta_s, delta_t;
            std::memcpy(&n, count + k, sizeof n);
            std::memcpy(&delta_s, ds + k, sizeof delta_s);
            std::memcpy(&delta_t, dt + k, sizeof delta_t);
            const FG nf = __builtin_convertvector(n, FG);
            if constexpr (Translucent) {
                const FG r = 1.0f / nf;
                delta_s *= r;
                delta_t *= r;
            } else {
                delta_s /= nf;
                delta_t /= nf;
            }
            delta_s = n > 1 ? delta_s : 0.0f;
            delta_t = n > 1 ? delta_t : 0.0f;
            std::memcpy(ds + k, &delta_s, sizeof delta_s);
            std::memcpy(dt + k, &delta_t, sizeof delta_t);
        }
    }
};

// The pixels of a small triangle's rows (from first_row on), a vector of
// LANES columns at a time. Every pixel's rule reads its destination before
// the pixel is written, so translucent rows need no copy of the target.
template <class L, SwrPixelMode M>
SWR_ISA_TARGET SWR_INLINE void small_rows_pixels(const SwrSpanContext& c, const SmallRows& rows, int first_row,
                                                 int row_count) {
    alignas(32) uint32_t index[LANES];
    alignas(32) uint32_t near_index[LANES];
    const ptrdiff_t pitch = c.pitch;
    uint8_t* line = c.pixels + first_row * pitch;
    for (int k = 0; k < row_count; ++k, line += pitch) {
        uint16_t* const out = reinterpret_cast<uint16_t*>(line) + rows.column[k];
        const int count = rows.count[k];
        const SpanSteps p{rows.s[k], rows.t[k], 0.0f, rows.ds[k], rows.dt[k], 0.0f};
        const auto last = static_cast<float>(count - 1);
        for (int j = 0; j < count; j += LANES) {
            texel_indices<false, is_smoothed(M), false>(c, p, j, LANES, last, index, near_index);
            write_pixels<L, M>(out + j, out + j, std::min(LANES, count - j), c, index, near_index);
        }
    }
}

// A small affine triangle straight from its corners: the gradients of its
// three edges from one division, the roles of the edges from the corners'
// rows, the spans as small_span draws them. The same float operations as
// the edge records, walk_triangle and small_span, so the same pixels; but
// one pass over the rows, the long side against the upper short side and
// from the middle corner's row on against the lower one, each side (x, s,
// t) a vector held in a register, the choice of the left side and of the
// short side by lane masks rather than branches, and the spans' steps
// divided for eight rows at a time.
template <class L, SwrPixelMode M>
SWR_ISA_TARGET bool direct_triangle(const SwrSpanContext& c, const SwrSetupVertex* v) {
    typedef int32_t I4 __attribute__((vector_size(16)));
    if (!small_triangle(c, v[0], v[1], v[2])) return false;
    const float y[3] = {v[0].y, v[1].y, v[2].y};
    // Edge i from corner i to corner i + 1; an edge's gradients are the same
    // whichever way it is taken.
    const F4 dy = {y[1] - y[0], y[2] - y[1], y[0] - y[2], 1.0f};
    const F4 r = 1.0f / (dy == 0.0f ? 1.0f : dy);
    const F4 dx = F4{v[1].x - v[0].x, v[2].x - v[1].x, v[0].x - v[2].x, 0.0f} * r;
    const F4 ds = F4{v[1].s - v[0].s, v[2].s - v[1].s, v[0].s - v[2].s, 0.0f} * r;
    const F4 dt = F4{v[1].t - v[0].t, v[2].t - v[1].t, v[0].t - v[2].t, 0.0f} * r;
    const EdgeRoles& roles = EDGE_ROLES[static_cast<size_t>(
        order_key(y[0] < y[1], y[0] > y[1], y[1] < y[2], y[1] > y[2], y[2] < y[0], y[2] > y[0]))];
    const auto start = [&](int corner) { return F4{v[corner].x, v[corner].s, v[corner].t, 0.0f}; };
    const auto gradient = [&](int e) { return F4{dx[e], ds[e], dt[e], 0.0f}; };
    const auto row = [&](int corner) { return static_cast<int>(y[corner]); };  // whole, positive
    // The upper short edge starts where the long one does (or, horizontal,
    // on its row) and ends on the lower short edge's first row.
    const int first_row = row(roles.first_corner), middle_row = row(roles.middle_corner);
    const int end_row = row(roles.last_corner);
    F4 longest = start(roles.first_corner);
    const F4 long_step = gradient(roles.longest);
    F4 side = start(roles.first_corner), side_step = gradient(roles.upper);
    const F4 lower = start(roles.middle_corner), lower_step = gradient(roles.lower);
    // First every row's ends, then the steps of SmallRows::GROUP rows at a
    // time, then the pixels: the divisions are done before the first pixel.
    constexpr bool translucent = swr_is_translucent_mode(M);
    SmallRows rows;
    const int row_count = end_row - first_row;
    for (int k = 0; k < row_count; ++k) {
        const I4 at_middle = I4{} + (first_row + k) == middle_row;
        side = at_middle ? lower : side;
        side_step = at_middle ? lower_step : side_step;
        // The short side is left only when strictly left of the long one.
        const I4 short_left = F4{} + side[0] < F4{} + longest[0];
        const F4 left = short_left ? side : longest;
        const F4 right = short_left ? longest : side;
        // Columns truncate, which is the floor of the positive x they see;
        // the left x is never right of the right one, so an opaque span
        // has a pixel at least, and a translucent one keeps one.
        const int32_t xl = static_cast<int32_t>(left[0]);
        const int32_t xr = static_cast<int32_t>(right[0]);
        rows.column[k] = xl;
        rows.count[k] = translucent ? std::max(xr - xl, 1) : xr - xl + 1;
        rows.s[k] = left[1];
        rows.t[k] = left[2];
        rows.ds[k] = right[1] - left[1];
        rows.dt[k] = right[2] - left[2];
        side += side_step;
        longest += long_step;
    }
    rows.steps<translucent>(row_count);
    small_rows_pixels<L, M>(c, rows, first_row, row_count);
    return true;
}

template <class L, SwrPixelMode M, bool Perspective>
SWR_ISA_TARGET void fast_polygon(const SwrSpanContext& c, int count, SwrRasterEdge* edges) {
    if constexpr (!Perspective) {
        if (count == 3 && small_triangle(c, *edges[0].from, *edges[1].from, *edges[2].from)) {
            walk_triangle<false>(SmallSpan<L, M>{c}, edges[0], edges[1], edges[2]);
            return;
        }
    }
    walk_polygon<Perspective>(FastSpan<L, M, Perspective>{c}, count, edges);
}

template <class L, bool Perspective, size_t... Modes>
constexpr void fill_fast(SwrRasterTable& table, SwrLayout layout, std::index_sequence<Modes...>) {
    ((table.loops[swr_raster_slot(layout, Perspective, static_cast<SwrPixelMode>(Modes))] = {
          fast_span_loop<L, static_cast<SwrPixelMode>(Modes), Perspective>,
          fast_polygon<L, static_cast<SwrPixelMode>(Modes), Perspective>,
          Perspective ? swr_no_direct_triangle
                      : direct_triangle<L, static_cast<SwrPixelMode>(Modes)>}),
     ...);
}

constexpr SwrRasterTable fast_table() {
    SwrRasterTable table{};
    constexpr auto modes = std::make_index_sequence<SWR_PIXEL_MODE_COUNT>();
    fill_fast<SwrPixels565, false>(table, SwrLayout::rgb565, modes);
    fill_fast<SwrPixels565, true>(table, SwrLayout::rgb565, modes);
    fill_fast<SwrPixels555, false>(table, SwrLayout::rgb555, modes);
    fill_fast<SwrPixels555, true>(table, SwrLayout::rgb555, modes);
    return table;
}

#undef SWR_INLINE
