// The path table in use: filled at start-up from the processor probe, and
// switchable for tests and benchmarks.
#include "dunmoss/render_soft/soft_raster_paths.h"

#include <utility>

#include "dunmoss/runtime/cpu.h"

namespace {

// The reference path's polygon loop: the walkers with the reference span
// loop behind their pointer.
template <SwrLayout Layout, SwrPixelMode M, bool Perspective>
void reference_polygon(const SwrSpanContext& context, int count, SwrRasterEdge* edges) {
    // The loop is looked up once per polygon, and the walk then calls it through the pointer for
    // each row. The walk only borrows the context, so it must not outlive this call.
    const SwrWalk walk{&context, swr_reference_span_loop(Layout, Perspective, M)};
    if (count == 3) {
        if constexpr (Perspective)
            draw_perspective_triangle(walk, edges[0], edges[1], edges[2]);
        else
            draw_affine_triangle(walk, edges[0], edges[1], edges[2]);
    } else if (count == 4) {
        if constexpr (Perspective)
            draw_perspective_quad(walk, edges);
        else
            draw_affine_quad(walk, edges);
    } else if constexpr (Perspective) {
        draw_perspective_fan(walk, count, edges);
    } else {
        draw_affine_fan(walk, count, edges);
    }
}

// The fold assigns one instantiation per mode index. It sets only the polygon member; span and
// triangle stay null until reference_table fills them.
template <SwrLayout Layout, bool Perspective, size_t... Modes>
void fill_reference(SwrRasterTable& table, std::index_sequence<Modes...>) {
    ((table.loops[swr_raster_slot(Layout, Perspective, static_cast<SwrPixelMode>(Modes))].polygon =
          reference_polygon<Layout, static_cast<SwrPixelMode>(Modes), Perspective>),
     ...);
}

// Span loops are looked up when the path is chosen; polygon loops are fixed.
SwrRasterTable reference_table() {
    SwrRasterTable table{};
    constexpr auto modes = std::make_index_sequence<SWR_PIXEL_MODE_COUNT>();
    fill_reference<SwrLayout::rgb565, false>(table, modes);
    fill_reference<SwrLayout::rgb565, true>(table, modes);
    fill_reference<SwrLayout::rgb555, false>(table, modes);
    fill_reference<SwrLayout::rgb555, true>(table, modes);
    // Visits the same slots as the four fills above. For example, rgb555 with perspective is
    // family 3, so its modes start at 3 * SWR_PIXEL_MODE_COUNT.
    for (const SwrLayout layout : {SwrLayout::rgb565, SwrLayout::rgb555})
        for (const bool perspective : {false, true})
            for (int m = 0; m < SWR_PIXEL_MODE_COUNT; ++m) {
                const auto mode = static_cast<SwrPixelMode>(m);
                SwrRasterLoops& loops = table.loops[swr_raster_slot(layout, perspective, mode)];
                loops.span = swr_reference_span_loop(layout, perspective, mode);
                loops.triangle = swr_no_direct_triangle;
            }
    return table;
}

const SwrRasterTable* table_of(SwrRasterPath path) {
    // Built on the first call, whichever path is asked for, and kept for the life of the program,
    // so pointers into it stay valid after a switch.
    static const SwrRasterTable reference = reference_table();
    switch (path) {
        case SwrRasterPath::reference:
            return &reference;
        case SwrRasterPath::baseline:
            return &swr_baseline_table;
        case SwrRasterPath::avx2:
#ifdef SWR_HAVE_AVX2_PATH
            return &swr_avx2_table;
#else
            return nullptr;
#endif
    }
    return nullptr;
}

// The probe has to run before the flag is read. If avx2 is picked in a build without that table,
// swr_use_raster_path refuses it and the baseline stays in use.
SwrRasterPath fastest_path() {
    detect_cpu();
    return cpu_has_avx2 ? SwrRasterPath::avx2 : SwrRasterPath::baseline;
}

// The baseline until the start-up choice below has run.
SwrRasterPath path_in_use = SwrRasterPath::baseline;

}  // namespace

// Initialised with a constant address, so it already points at a usable table if another static
// initialiser draws before start_up_choice has run.
const SwrRasterTable* swr_raster_table_in_use = &swr_baseline_table;

// Reads the flag without probing, relying on detect_cpu having run at start-up.
bool swr_raster_path_available(SwrRasterPath path) {
    if (path == SwrRasterPath::avx2) return table_of(path) != nullptr && cpu_has_avx2;
    return true;
}

// The path and its table change together, after the check, so a refusal leaves both as they were.
// The writes are unsynchronised: switch only while no other thread is drawing.
bool swr_use_raster_path(SwrRasterPath path) {
    if (!swr_raster_path_available(path)) return false;
    path_in_use = path;
    swr_raster_table_in_use = table_of(path);
    return true;
}

namespace {
// The fastest path the processor runs, chosen before main.
[[maybe_unused]] const bool start_up_choice = swr_use_raster_path(fastest_path());
}  // namespace

// Gives these slots a callable entry, so draw_piece needs no null test before trying the direct
// route.
bool swr_no_direct_triangle(const SwrSpanContext&, const SwrSetupVertex*) {
    return false;
}

SwrRasterPath swr_raster_path() {
    return path_in_use;
}

// The pointer belongs to the path in use now; a later switch does not redirect it.
SwrSpanLoop swr_span_loop(SwrLayout layout, bool perspective, SwrPixelMode mode) {
    return swr_raster_loops(layout, perspective, mode).span;
}
