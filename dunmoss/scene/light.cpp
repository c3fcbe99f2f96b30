// Lights, vertex lighting and fog.
#include "dunmoss/scene/light.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "dunmoss/maths/sun.h"

namespace {

// Channel k of a packed blue, green, red, alpha colour.
uint8_t channel(uint32_t colour, int k) { return static_cast<uint8_t>((colour >> (8 * k)) & 0xFF); }

// Uses the same numbering as the packed form, 0 blue, 1 green, 2 red, with alpha for any other k.
// It returns a reference so that callers can change the channel in place.
uint8_t& channel(sColour& colour, int k) {
    switch (k) {
    case 0: return colour.blue;
    case 1: return colour.green;
    case 2: return colour.red;
    default: return colour.alpha;
    }
}

// A straight-line fall-off: entry 0 is 256, entry 128 is 128 and entry 255 is 1. No entry is zero,
// so the cut-off at the end of the range is made by add_attenuated.
constexpr std::array<int32_t, 256> make_attenuation() {
    std::array<int32_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = 256 - i;
    return table;
}

constexpr std::array<int32_t, 256> attenuation_table = make_attenuation();

// Dot products of two 4096-based vectors lie within ±2^24.
constexpr int64_t DOT_ONE = 0x1000000;
// cos 60° in the same units: the edge of a spot light's cone.
constexpr int64_t SPOT_CONE = 0x800000;

// Records stay packed in lights[0..count-1] so that loops can run straight through them. Callers
// hold handles from 1 up, and index_of_handle[handle - 1] gives the record's present place, which
// can change when another light is removed.
struct LightTable {
    std::array<LightRecord, MAX_LIGHTS> lights;
    int count;
    std::array<int, MAX_LIGHTS> index_of_handle;  // -1 for a handle not in use
};

// Ten handles are marked unused here. If MAX_LIGHTS grew, the entries left out would start as 0,
// which reads as a handle in use for light 0, until clear_lights fills the array.
LightTable table = {{}, 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};
int ramp_size = 32;

// Each product is widened to 64 bits first, because one argument may be an unnormalised offset in
// light units.
int64_t dot(const Vector& a, const Vector& b) {
    return int64_t{a.x} * b.x + int64_t{a.y} * b.y + int64_t{a.z} * b.z;
}

// Shifts right by n, or left by -n.
int64_t shift_signed(int64_t v, int n) {
    // Shifting a 64-bit value by 64 or more is undefined, so the count is capped; 63 leaves just
    // the sign. The left shift is done by multiplying, which also works for negative values.
    if (n >= 0) return v >> std::min(n, 63);
    return v * (int64_t{1} << std::min(-n, 32));
}

// Null for a handle out of range, including the 0 of a failed add_light, and for one not in use.
// The pointer should not be kept across remove_light, which moves records.
LightRecord* light_of_handle(int handle) {
    if (handle < 1 || handle > MAX_LIGHTS) return nullptr;
    const int index = table.index_of_handle[static_cast<size_t>(handle - 1)];
    return index < 0 ? nullptr : &table.lights[static_cast<size_t>(index)];
}

// Without coloured lighting the strongest of blue, green and red becomes the one intensity, in
// channel 0: (10, 200, 50) is stored as 200. The choice is made when the colour is stored, so a
// later change of lighting mode does not convert it.
void store_colour(LightRecord& light, uint32_t colour) {
    if (coloured_lighting()) {
        for (int k = 0; k < 4; ++k) light.colour[static_cast<size_t>(k)] = channel(colour, k);
    } else {
        light.colour = {std::max({channel(colour, 0), channel(colour, 1), channel(colour, 2)}), 0,
                        0, channel(colour, 3)};
    }
}

// The shift must be stored first, because light_range reads it from the record.
void store_range(LightRecord& light, int32_t range_shift) {
    light.range_shift = std::clamp(range_shift, 0, 31);
    light.range = light_range(light);
}

// The attenuated colour of a light at v (vertex minus light, light units).
void add_attenuated(const LightRecord& light, const Vector& v, LightAccumulators& sums) {
    // k is the distance in 256ths of the light's range. With range_shift 10 and coordinate_shift 2
    // the range is 65536; a vertex at 32768 gives (32768 << 2) >> 10 = 128, so f is 128 and a
    // colour byte of 200 adds 25600.
    const int64_t n = view_approx_length(v.x, v.y, v.z);
    const int64_t k = (n << view_state.coordinate_shift) >> light.range_shift;
    // Nothing is added at or beyond the range; this also keeps k inside the table.
    if (k > 255) return;
    const int32_t f = (*light.attenuation)[static_cast<size_t>(k)];
    if (coloured_lighting()) {
        for (size_t c = 0; c < 3; ++c) sums[c] += f * light.colour[c];
    } else {
        sums[0] += f * light.colour[0];
    }
}

// Works from view_position, a separate field from the position that add_light and the move
// routines write. The differences are taken in 64 bits and saturated, so a distant light cannot
// wrap round to the near side.
Vector from_light(const LightRecord& light, const Vector& position) {
    return {view_saturate(int64_t{position.x} - light.view_position.x),
            view_saturate(int64_t{position.y} - light.view_position.y),
            view_saturate(int64_t{position.z} - light.view_position.z)};
}

// A face lit from behind gets nothing.
bool faces_light(const Vector& v, const Vector& normal) { return dot(v, normal) < 0; }

// Takes v by value because normalising changes it, while the caller still needs the true length
// for the attenuation. A vertex exactly on the 60° edge is outside.
bool inside_cone(const LightRecord& light, Vector v) {
    vector_normalise(v);
    return dot(v, light.view_direction) > SPOT_CONE;
}

void point_light_vertex(const LightRecord& light, const Vector& position, const Vector& normal,
                        LightAccumulators& sums) {
    const Vector v = from_light(light, position);
    if (faces_light(v, normal)) add_attenuated(light, v, sums);
}

// The facing test comes first, as it spares the normalisation for vertices turned away.
void spot_light_vertex(const LightRecord& light, const Vector& position, const Vector& normal,
                       LightAccumulators& sums) {
    const Vector v = from_light(light, position);
    if (faces_light(v, normal) && inside_cone(light, v)) add_attenuated(light, v, sums);
}

// A line has no back, so there is no facing test. The unused direction stays in the signature
// because point and line routines are called through one expression in add_point_lights.
void point_light_line(const LightRecord& light, const Vector& position, const Vector&,
                      LightAccumulators& sums) {
    add_attenuated(light, from_light(light, position), sums);
}

void spot_light_line(const LightRecord& light, const Vector& position, const Vector&,
                     LightAccumulators& sums) {
    const Vector v = from_light(light, position);
    if (inside_cone(light, v)) add_attenuated(light, v, sums);
}

// Rounded vectors can be slightly longer than 4096; the clamp keeps the intensities within their
// range.
int64_t clamp_dot(int64_t d) { return std::clamp(d, -DOT_ONE, DOT_ONE); }

// Sun intensity 0..256 of a face whose normal has the dot product d with the
// sun's direction; soft shading keeps 64 for a face turned away.
int32_t sun_intensity(int64_t d) {
    // e runs from 0 to 8192. Facing the sun it is 8192 and both forms give 256; side on it is
    // 4096, giving 160 soft or 128 hard; turned away it is 0, giving 64 soft or 0 hard.
    const auto e = static_cast<int32_t>((clamp_dot(d) + DOT_ONE) >> 12);
    if (vertex_lighting.soft_shading) return ((e >> 1) + e + 4096) >> 6;
    return e >> 5;
}

// A line is brightest across the sun's direction.
int32_t line_intensity(int64_t d) {
    // The absolute value makes both directions along the line equal. Across the sun both forms
    // give 256; along it the soft form gives 64 and the hard one 0.
    const auto across = static_cast<int32_t>(DOT_ONE - std::llabs(clamp_dot(d)));
    if (vertex_lighting.soft_shading) return ((across >> 12) * 3 + 4096) >> 6;
    return across >> 16;
}

LightAccumulators sun_sums(int32_t intensity) {
    const Sun& sun = sun_state();
    if (coloured_lighting()) {
        return {intensity * sun.scale[0], intensity * sun.scale[1], intensity * sun.scale[2]};
    }
    return {intensity * sun.scale[0], 0, 0};
}

int channels_in_use() { return coloured_lighting() ? 3 : 1; }

// Bit i of light_mask stands for table index i, not for a handle, so a mask made before
// remove_light no longer matches the lights after it.
void add_point_lights(const Vector& position, const Vector& normal, bool line,
                      LightAccumulators& sums) {
    for (int i = 0; i < table.count; ++i) {
        if ((vertex_lighting.light_mask & (1u << i)) == 0) continue;
        const LightRecord& light = table.lights[static_cast<size_t>(i)];
        (line ? light.line_routine : light.vertex_routine)(light, position, normal, sums);
    }
}

bool lights_reach_element() { return table.count > 0 && vertex_lighting.light_mask != 0; }

// The point's view position (4096 per element view unit) in light units.
Vector vertex_light_position(const ViewPoint* point) {
    // The 12 drops the fraction bits of the view position. A negative n shifts left:
    // coordinate_shift 2 with a point shift of 16 gives n = -2, which multiplies by 4.
    const int n = view_state.coordinate_shift - point->shift + 12;
    return {view_saturate(shift_signed(point->view.x, n)),
            view_saturate(shift_signed(point->view.y, n)),
            view_saturate(shift_signed(point->view.z, n))};
}

Vector line_light_position(const ViewPoint* point) {
    auto convert = [point](int32_t c) {
        // Unlike vertex_light_position, this drops the fraction before scaling. With c = 6000, a
        // point shift of 3 and coordinate_shift 0, it gives 1 << 3 = 8, where the vertex form
        // gives 6000 >> 9 = 11.
        const int64_t units = int64_t{c >> 12} << point->shift;
        return view_saturate(units >> view_state.coordinate_shift);
    };
    return {convert(point->view.x), convert(point->view.y), convert(point->view.z)};
}

// Scales the colour already in the vertex by sum / 65536: a sum of 32768 turns 200 into 100. Full
// light leaves a channel as it is, and alpha is not touched. Without coloured lighting only
// channel 0 changes.
void modulate(const LightAccumulators& sums, DriverVertex* vertex) {
    for (int k = 0; k < channels_in_use(); ++k) {
        const int32_t a = sums[static_cast<size_t>(k)];
        if (a >= LIGHT_FULL) continue;
        uint8_t& c = channel(vertex->colour, k);
        c = static_cast<uint8_t>((c * std::max(a, 0)) >> 16);
    }
}

// Overwrites the colour with sum / 256, so 25600 gives 100. Sums above 64000, which would give 250
// or more, go straight to 255.
void replace(const LightAccumulators& sums, DriverVertex* vertex) {
    for (int k = 0; k < channels_in_use(); ++k) {
        const int32_t a = sums[static_cast<size_t>(k)];
        channel(vertex->colour, k) = a <= 64000 ? static_cast<uint8_t>(std::max(a, 0) >> 8) : 255;
    }
    vertex->flags |= VERTEX_TINTED;
}

void finish_fog(DriverVertex* vertex) {
    // Written before the tests, so that each early return, here and in fog_vertex, leaves the
    // vertex clear of fog.
    vertex->fog = FOG_WORD_CLEAR;
    if ((vertex_lighting.element_flags & ELEMENT_NO_FOG) != 0) return;
    if ((graphics_state.driver_kept->render_flags & RENDER_FLAG_FOG) == 0) return;
    if (fog_state.method != FOG_PER_VERTEX || vertex_lighting.fog_routine == nullptr) return;
    vertex_lighting.fog_routine(vertex);
}

}  // namespace

VertexLighting vertex_lighting = {
    0, 0, 0, 0, {0, 0, 0}, true, true, true, light_vertex, light_line_vertices, fog_vertex,
};

FogState fog_state = {0, FOG_NONE, 0, 0, 0, 0};

// Puts the standard routines back, passes the lighting mode to the sun before setting its present
// colour again, and drops all lights.
void init_lighting() {
    vertex_lighting.vertex_routine = light_vertex;
    vertex_lighting.line_routine = light_line_vertices;
    vertex_lighting.fog_routine = fog_vertex;
    set_sun_coloured_lighting(coloured_lighting());
    set_sun_colour(sun_state().colour);
    clear_lights();
}

// A sun sum already held in vertex_lighting.sun keeps the old shading until recompute is set.
void set_soft_shading(int on) { vertex_lighting.soft_shading = on != 0; }

// Returns a handle from 1 to MAX_LIGHTS, or 0 when the table is full. A direction makes it a spot
// light, and none makes it a point light, by the routines chosen here.
int add_light(const Vector& position, uint32_t colour, int32_t range_shift,
              const Vector* direction) {
    if (table.count >= MAX_LIGHTS) return 0;
    LightRecord& light = table.lights[static_cast<size_t>(table.count)];
    // The slot may still hold a removed light's record.
    light = LightRecord{};
    light.position = position;
    light.attenuation = &attenuation_table;
    if (direction != nullptr) {
        light.direction = *direction;
        light.vertex_routine = spot_light_vertex;
        light.line_routine = spot_light_line;
    } else {
        light.vertex_routine = point_light_vertex;
        light.line_routine = point_light_line;
    }
    store_colour(light, colour);
    store_range(light, range_shift);
    // Takes the lowest free handle. The search needs no bound: each light uses one handle and
    // count is below MAX_LIGHTS, so one is free.
    int handle = 1;
    while (table.index_of_handle[static_cast<size_t>(handle - 1)] >= 0) ++handle;
    table.index_of_handle[static_cast<size_t>(handle - 1)] = table.count;
    table.count += 1;
    return handle;
}

// Closes the gap in the records and adjusts the handles to match. With handles 1, 2, 3 at indices
// 0, 1, 2, removing handle 2 moves the last record to index 1, and handle 3 then maps to 1. The
// result is 0 whether or not the handle was in use.
int remove_light(int handle) {
    if (light_of_handle(handle) == nullptr) return 0;
    const int index = table.index_of_handle[static_cast<size_t>(handle - 1)];
    table.index_of_handle[static_cast<size_t>(handle - 1)] = -1;
    for (int i = index + 1; i < table.count; ++i) {
        table.lights[static_cast<size_t>(i - 1)] = table.lights[static_cast<size_t>(i)];
    }
    for (int& other : table.index_of_handle) {
        if (other > index) other -= 1;
    }
    table.count -= 1;
    return 0;
}

void move_light(int handle, const Vector& position) {
    if (LightRecord* light = light_of_handle(handle)) light->position = position;
}

// Giving a point light a direction here does not turn it into a spot light, since its routines
// stay as add_light chose them.
void move_light_direction(int handle, const Vector& position, const Vector& direction) {
    if (LightRecord* light = light_of_handle(handle)) {
        light->position = position;
        light->direction = direction;
    }
}

void set_light_range(int handle, int32_t range_shift) {
    if (LightRecord* light = light_of_handle(handle)) store_range(*light, range_shift);
}

void set_light_colour(int handle, uint32_t colour) {
    if (LightRecord* light = light_of_handle(handle)) store_colour(*light, colour);
}

// The masks are cleared too, as their bits refer to table indices that no longer hold lights.
void clear_lights() {
    table.count = 0;
    table.index_of_handle.fill(-1);
    vertex_lighting.visible_mask = 0;
    vertex_lighting.light_mask = 0;
}

int light_count() { return table.count; }

// Takes a table index, not a handle. The record at an index may be another light after
// remove_light.
LightRecord* light_at(int index) {
    if (index < 0 || index >= table.count) return nullptr;
    return &table.lights[static_cast<size_t>(index)];
}

// The distance at which k in add_attenuated reaches 256. It is worked out in 64 bits because 256
// << 31 does not fit in 32, and then saturated.
int32_t light_range(const LightRecord& light) {
    return view_saturate((int64_t{256} << light.range_shift) >> view_state.coordinate_shift);
}

// The sun's share is worked out only while recompute is set and is then reused for later vertices,
// whatever normal they pass. The caller must therefore set recompute again when the normal, the
// sun or the shading changes.
void light_vertex(ViewPoint* point, const Vector& normal, DriverVertex* vertex) {
    VertexLighting& state = vertex_lighting;
    if ((state.element_flags & ELEMENT_UNLIT) != 0) {
        if (!state.modulate) vertex->colour = {255, 255, 255, 255};
    } else {
        if (state.recompute) {
            state.sun = sun_sums(sun_intensity(dot(normal, sun_state().view_direction)));
            state.recompute = false;
        }
        // A copy, so that the point lights of this vertex do not get into the cached sun sum.
        LightAccumulators sums = state.sun;
        if (lights_reach_element()) add_point_lights(vertex_light_position(point), normal, false, sums);
        if (state.modulate) {
            modulate(sums, vertex);
        } else {
            replace(sums, vertex);
        }
    }
    finish_fog(vertex);
}

void light_vertex_tinted(ViewPoint* point, const Vector& normal, DriverVertex* vertex) {
    light_vertex(point, normal, vertex);
    for (int k = 0; k < 3; ++k) {
        uint8_t& c = channel(vertex->colour, k);
        // Dividing by 256 means that a full tint of 255 still darkens slightly: 255 becomes 254.
        // Alpha and the fog word stay as light_vertex left them.
        c = static_cast<uint8_t>(c * channel(point->colour, k) / 256);
    }
}

// The sun's share depends on the direction alone, so both ends use it, while point lights are
// added per end. The result scales the vertex colours, which must be filled in beforehand; an
// unlit line keeps them and gets just fog.
void light_line_vertices(ViewPoint* first, ViewPoint* second, const Vector& direction,
                         DriverVertex* first_vertex, DriverVertex* second_vertex) {
    const bool lit = (vertex_lighting.element_flags & ELEMENT_UNLIT) == 0;
    const LightAccumulators sun =
        sun_sums(line_intensity(dot(direction, sun_state().view_direction)));
    for (auto [point, vertex] : {std::pair{first, first_vertex}, std::pair{second, second_vertex}}) {
        if (lit) {
            LightAccumulators sums = sun;
            if (lights_reach_element()) {
                add_point_lights(line_light_position(point), direction, true, sums);
            }
            modulate(sums, vertex);
        }
        finish_fog(vertex);
    }
}

void fog_vertex(DriverVertex* vertex) {
    // A 32-bit depth shifted by at most 31 fits in 64 bits, so the scaled distance cannot
    // overflow.
    const uint64_t z = uint64_t{static_cast<uint32_t>(vertex->depth)}
                       << std::clamp(vertex_lighting.element_shift, 0, 31);
    const uint64_t near_distance = static_cast<uint32_t>(fog_state.near_distance);
    const uint64_t far_distance = static_cast<uint32_t>(fog_state.far_distance);
    if (z <= near_distance) return;
    const auto limit = static_cast<uint64_t>(fog_state.limit);
    uint64_t factor = limit;
    if (z < far_distance) {
        // Falls from 255 at the near distance to the limit at the far one. With near 1000, far
        // 3000 and limit 55, z = 2000 gives 55 + 1000 × 200 / 2000 = 155. Here z lies strictly
        // between the two distances, so the divisor is not zero.
        factor = limit + (far_distance - z) * (255 - limit) / (far_distance - near_distance);
    }
    vertex->fog = static_cast<uint32_t>(factor) << 24;
}

// Shades a colour as a face whose normal is the middle column of the viewer matrix. Alpha is kept,
// and a null colour is ignored.
void shade_by_sun(sColour* colour) {
    if (colour == nullptr) return;
    const Matrix& viewer = view_state.viewer_matrix;
    const Vector up_column = {viewer.m[1], viewer.m[4], viewer.m[7]};
    const LightAccumulators sums = sun_sums(sun_intensity(dot(up_column, sun_state().view_direction)));
    if (coloured_lighting()) {
        for (int k = 0; k < 3; ++k) {
            const int32_t a = sums[static_cast<size_t>(k)];
            if (a < LIGHT_FULL) channel(*colour, k) = static_cast<uint8_t>((channel(*colour, k) * a) >> 16);
        }
    } else if (sums[0] < LIGHT_FULL) {
        // The single intensity is applied to blue, green and red alike, so the colour keeps its
        // hue, whereas modulate changes channel 0 alone.
        for (int k = 0; k < 3; ++k) {
            channel(*colour, k) = static_cast<uint8_t>((channel(*colour, k) * sums[0]) >> 16);
        }
    }
}

void set_fog(int kind, uint32_t colour, int32_t near_distance, int32_t far_distance,
             int32_t limit) {
    // Switching fog off only withdraws the wanted flag; the stored fog state and the driver's
    // render states stay as they are.
    if (kind == 0) {
        graphics_state.wanted_render_flags &= ~RENDER_FLAG_FOG;
        return;
    }
    int32_t method = FOG_NONE;
    // Kind 2 needs table fog and other kinds need vertex fog; the last case is hardware with both.
    // Kind 1 with table fog alone therefore ends as FOG_NONE.
    switch (graphics_state.capability_flags & GFX_CAP_FOG_MASK) {
    case GFX_CAP_FOG_TABLE: method = kind == 2 ? FOG_BY_DRIVER : FOG_NONE; break;
    case GFX_CAP_FOG_VERTEX: method = kind == 2 ? FOG_NONE : FOG_PER_VERTEX; break;
    case GFX_CAP_FOG_MASK: method = kind == 2 ? FOG_BY_DRIVER : FOG_PER_VERTEX; break;
    default: break;
    }
    // fog_vertex relies on this clamp: a limit above 255 would make its unsigned 255 - limit wrap.
    fog_state = {kind, method, colour, near_distance, far_distance, std::clamp(limit, 0, 255)};

    // The fog states are set in 3D draw mode, and the caller's mode is put back at the end.
    const int previous = set_draw_mode(SCENE_3D);
    graphics_ops.set_render_state(RENDER_STATE_FOG_COLOUR, static_cast<int>(colour));
    graphics_ops.set_render_state(RENDER_STATE_FOG_NEAR, near_distance);
    graphics_ops.set_render_state(RENDER_STATE_FOG_FAR, far_distance);
    graphics_ops.set_render_state(RENDER_STATE_FOG_LIMIT, fog_state.limit);
    if (method != FOG_NONE) {
        graphics_state.wanted_render_flags |= RENDER_FLAG_FOG;
        graphics_ops.set_render_state(RENDER_STATE_FOG_METHOD, method);
    }
    set_draw_mode(previous);
}

// A size outside 2..32 is ignored and the previous one stays.
void set_ramp_size(int size) {
    if (size >= 2 && size <= 32) ramp_size = size;
}

int get_ramp_size() { return ramp_size; }
