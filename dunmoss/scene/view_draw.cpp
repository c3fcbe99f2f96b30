// View drawing, distance buckets and the viewer.
#include "dunmoss/scene/view_draw.h"

#include <vector>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/maths/sun.h"
#include "dunmoss/runtime/fatal.h"

namespace {

// Keeps the viewer and range of the 3D view and draws its elements once per draw_view call.
// move_viewer stores the viewer's position and rotation. draw_view puts the transposed rotation on
// the matrix stack, places the lights in view space, moves elements to the bucket of their present
// distance and draws from the highest bucket down. draw_element culls, lights and flags one
// element in units scaled by its own shift. These steps share view_state, vertex_lighting and the
// current stack matrix, so the rotation must be on the stack before lights or elements are
// handled.
struct Wide {
    int64_t x, y, z;
};

// v·M of the current stack matrix, not shifted back (4096 per unit).
Wide times_stack_matrix(const Wide& v) {
    const Matrix& m = *current_matrix();
    // The vector is a row, so result j uses entries j, 3 + j and 6 + j. With an identity whose
    // diagonal is 4096, x = 2 gives 8192, which the caller shifts right by 12.
    auto column = [&](int j) { return v.x * m.m[j] + v.y * m.m[3 + j] + v.z * m.m[6 + j]; };
    return {column(0), column(1), column(2)};
}

// Stops at the first shift that fits, so the least precision is lost; the limit itself fits. Range
// 5000 with limit 1024 passes 2500 and 1250 and stops at 625, shift 3. The cap of 31 keeps the
// shift defined for 32 bits.
int smallest_shift_within(int32_t range, int32_t limit) {
    int n = 0;
    while (n < 31 && (range >> n) > limit) ++n;
    return n;
}

// The sphere of a light or an element in view space, in view units.
struct Sphere {
    int64_t x, y, z, r;
};

// The side values carry 12 fraction bits. With r = 10, a side distance of -9 still counts as
// visible and -10 does not.
bool sphere_visible(const Sphere& s, int64_t near_units, int64_t far_units) {
    return s.z + s.r > near_units && s.z - s.r < far_units &&
           (side_value_x(s.x, s.z) >> 12) > -s.r && (side_value_y(s.y, s.z) >> 12) > -s.r;
}

void place_lights() {
    VertexLighting& lighting = vertex_lighting;
    lighting.visible_mask = 0;
    const int coordinate_shift = view_state.coordinate_shift;
    const Vector& viewer = view_state.viewer_position;
    const int64_t near_units =
        (int64_t{graphics_state.near_distance} << view_projection.zoom_class) >> coordinate_shift;
    const int64_t far_units = int64_t{graphics_state.far_distance} >> coordinate_shift;
    for (int i = 0; i < light_count(); ++i) {
        LightRecord& light = *light_at(i);
        const Vector offset = {view_saturate((int64_t{light.position.x} - viewer.x) >> coordinate_shift),
                               view_saturate((int64_t{light.position.y} - viewer.y) >> coordinate_shift),
                               view_saturate((int64_t{light.position.z} - viewer.z) >> coordinate_shift)};
        vector_times_stack_matrix(offset, light.view_position);
        vector_times_stack_matrix(light.direction, light.view_direction);
        light.range = light_range(light);
        const Sphere sphere = {light.view_position.x, light.view_position.y, light.view_position.z,
                               light.range};
        // Bit i stands for light i here and in element_light_mask, so light indices must stay
        // below 32.
        if (sphere_visible(sphere, near_units, far_units)) lighting.visible_mask |= 1u << i;
    }
}

// The visible lights whose reach touches the element's sphere (centre in the
// element's view units).
uint32_t element_light_mask(const ViewElement* e, const Wide& centre) {
    uint32_t mask = 0;
    const int coordinate_shift = view_state.coordinate_shift;
    for (int i = 0; i < light_count(); ++i) {
        if ((vertex_lighting.visible_mask & (1u << i)) == 0) continue;
        const LightRecord& light = *light_at(i);
        // The centre is in units of the element's shift and the light in units of
        // coordinate_shift, so the centre passes through world units: 300 at shift 4 is 4800,
        // which is 1200 at coordinate shift 2.
        const Wide d = {((centre.x << e->shift) >> coordinate_shift) - light.view_position.x,
                        ((centre.y << e->shift) >> coordinate_shift) - light.view_position.y,
                        ((centre.z << e->shift) >> coordinate_shift) - light.view_position.z};
        if (view_approx_length(d.x, d.y, d.z) < int64_t{light.range} + (e->radius >> coordinate_shift)) {
            mask |= 1u << i;
        }
    }
    return mask;
}

std::vector<ViewElement*>& ring_scratch() {
    static std::vector<ViewElement*> scratch;
    return scratch;
}

// Every element goes to the bucket of its distance now; elements that stay
// keep their place in the ring.
void rebucket() {
    std::vector<ViewElement*>& ring = ring_scratch();
    for (int32_t b = 1; b <= view_state.highest_bucket; ++b) {
        ViewElement* head = view_state.buckets[static_cast<size_t>(b)];
        if (head == nullptr) continue;
        // The ring is copied first because moving an element rewrites the links this walk follows.
        // An element moved to a higher bucket is met again when the loop gets there and is
        // compared once more.
        ring.clear();
        ViewElement* e = head;
        do {
            ring.push_back(e);
            e = e->next;
        } while (e != head);
        for (ViewElement* element : ring) {
            if (element_bucket_number(element) == element->bucket) continue;
            take_out_of_bucket(element);
            put_into_view(element);
        }
    }
}

void draw_element(ViewElement* e, ViewDrawRoutine routine) {
    const int s = e->shift;
    const int64_t near_scaled =
        (int64_t{graphics_state.near_distance} << (view_projection.zoom_class + 12)) >> s;
    // The far distance is cut to a multiple of 256 view units. With distance 100000 and s = 2,
    // 100000 >> 10 is 97, and the test below uses 97 * 256 = 24832 rather than 25000.
    const int64_t far_scaled = (int64_t{graphics_state.far_distance} >> (s + 8)) << 12;

    const Vector& viewer = view_state.viewer_position;
    const Wide d = {(int64_t{e->position.x} - viewer.x) >> s, (int64_t{e->position.y} - viewer.y) >> s,
                    (int64_t{e->position.z} - viewer.z) >> s};
    matrix_set_translation(view_saturate(d.x), view_saturate(d.y), view_saturate(d.z));
    // The sphere is placed in 64 bits: the stack's translation word may not
    // hold a far element at a small shift.
    const Wide t = times_stack_matrix(d);
    const Wide o = times_stack_matrix({e->offset.x, e->offset.y, e->offset.z});
    // The rotated offset and position are summed before the shift, so the fraction is dropped
    // once, not twice.
    const Wide centre = {(o.x + t.x) >> 12, (o.y + t.y) >> 12, (o.z + t.z) >> 12};
    const int64_t r = e->radius >> s;
    const Sphere sphere = {centre.x, centre.y, centre.z, r};
    // Leaving before matrix_push keeps the stack depth unchanged for a culled element.
    if (!sphere_visible(sphere, near_scaled >> 12, far_scaled >> 4)) return;

    matrix_push();
    if (e->matrix != nullptr) matrix_multiply_current(e->matrix);
    vertex_lighting.element_shift = s;
    vertex_lighting.light_mask = 0;
    if ((e->flags & ELEMENT_UNLIT) == 0 && vertex_lighting.visible_mask != 0) {
        vertex_lighting.light_mask = element_light_mask(e, centre);
    }

    // Crossing bits from an earlier draw are cleared, then set for the planes that cut the sphere:
    // with r = 10 a side distance of 5 crosses, 10 does not. They are stored before the draw
    // routine runs, so it can read them.
    uint32_t flags = e->flags & ~ELEMENT_CROSSING_BITS;
    if (centre.z - r < near_scaled >> 12) flags |= ELEMENT_CROSSES_NEAR;
    if (centre.z + r > far_scaled >> 4) flags |= ELEMENT_CROSSES_FAR;
    if ((side_value_x(centre.x, centre.z) >> 12) < r) flags |= ELEMENT_CROSSES_X;
    if ((side_value_y(centre.y, centre.z) >> 12) < r) flags |= ELEMENT_CROSSES_Y;
    e->flags = flags;

    set_projection_depth_limits(view_saturate(near_scaled), view_saturate(far_scaled));
    if (routine == nullptr) routine = e->draw;
    if (routine != nullptr) routine(e, view_saturate(centre.z), view_saturate(r));
    matrix_pop();
}

// Far to near: buckets from the highest down, each ring from its tail.
void draw_buckets() {
    for (int32_t b = view_state.highest_bucket; b >= 1; --b) {
        ViewElement* head = view_state.buckets[static_cast<size_t>(b)];
        if (head == nullptr) continue;
        ViewElement* e = head->prev;
        for (;;) {
            // Read before the draw, so a routine that unlinks its own element does not redirect
            // the walk.
            ViewElement* nearer = e->prev;
            if ((e->flags & ELEMENT_HIDDEN) == 0) draw_element(e, nullptr);
            if (e == head) break;
            e = nearer;
        }
    }
}

// Needs a ring of at least three and must not be given the head, or the bucket's head pointer
// would no longer name the first element. before and after may be the same element, as in a ring
// of exactly three.
void swap_with_next(ViewElement* a) {
    ViewElement* b = a->next;
    ViewElement* before = a->prev;
    ViewElement* after = b->next;
    before->next = b;
    b->prev = before;
    b->next = a;
    a->prev = b;
    a->next = after;
    after->prev = a;
}

}  // namespace

void init_view() {
    view_state.viewer_matrix = identity_matrix;
    view_state.buckets.fill(nullptr);
    view_state.highest_bucket = 0;
    view_state.reach = 0;
    set_view_range(VIEW_DEFAULT_RANGE);
}

void set_view_range(int32_t range) {
    view_state.range = range;
    view_state.range_shift = smallest_shift_within(range, VIEW_BUCKETS);
    view_state.coordinate_shift = smallest_shift_within(range, 0x40000);
}

int move_viewer(const Vector& position, Matrix* matrix) {
    if (matrix == nullptr) stop("viewer matrix cannot be NULL in move_viewer");
    view_state.viewer_position = position;
    // draw_view uses the transpose as the inverse rotation, which holds only for an orthonormal
    // matrix.
    matrix_normalise(matrix);
    matrix_orthonormalise(matrix);
    view_state.viewer_matrix = *matrix;
    return 1;
}

int draw_view(ViewFrameRoutine pre_draw, ViewFrameRoutine post_draw) {
    matrix_push();
    matrix_transpose(&view_state.viewer_matrix, current_matrix());
    matrix_set_translation(0, 0, 0);
    update_view_sun();
    place_lights();
    rebucket();

    ViewElement* far_bucket = view_state.buckets[VIEW_BUCKETS];
    // Sorting follows rebucket because that step can still add elements to this bucket.
    if (far_bucket != nullptr) sort_far_bucket(far_bucket);
    set_draw_mode(SCENE_3D);
    if (graphics_state.view_background_mode != 0) {
        graphics_ops.clear_viewport(graphics_state.view_background_mode,
                                    &graphics_state.background_colour);
    }
    if (pre_draw != nullptr) pre_draw();

    draw_buckets();

    // draw_element leaves its translation in the current matrix; clearing it gives post_draw the
    // view's rotation alone.
    matrix_set_translation(0, 0, 0);
    if (post_draw != nullptr) post_draw();
    graphics_ops.set_texture(nullptr, 0);
    set_draw_mode(SCENE_2D);
    graphics_state.translucency_mode = TRANSLUCENCY_OPAQUE;
    graphics_ops.set_translucency();
    matrix_pop();
    return 1;
}

void clear_view() {
    while (view_state.group_list != nullptr) remove_view_element(view_state.group_list);
    auto empty_bucket = [](int32_t b) {
        // A reference, so each pass rereads the bucket's head after the removal.
        ViewElement*& head = view_state.buckets[static_cast<size_t>(b)];
        while (head != nullptr) remove_view_element(head);
    };
    for (int32_t b = 1; b <= view_state.highest_bucket; ++b) empty_bucket(b);
    empty_bucket(VIEW_BUCKETS);
    view_state.highest_bucket = 0;
    view_state.buckets.fill(nullptr);
    view_state.reach = 0;
    clear_lights();
}

void draw_view_element(ViewElement* element, ViewDrawRoutine routine) {
    if (element == nullptr || (element->flags & ELEMENT_HIDDEN) != 0) return;
    draw_element(element, routine);
}

int sort_far_bucket(ViewElement* head) {
    if (head == nullptr) return 0;
    int swaps = 0;
    // After a swap e stays the same element one place further on, so the largest key sinks to the
    // tail, which draw_buckets draws first. Keys 5, 4, 3 after the head become 4, 3, 5 with two
    // swaps: one pass need not sort fully.
    ViewElement* e = head->next;
    while (e != head && e->next != head) {
        if (element_sort_key(e) > element_sort_key(e->next)) {
            swap_with_next(e);
            ++swaps;
        } else {
            e = e->next;
        }
    }
    return swaps;
}
