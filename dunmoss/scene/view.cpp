// View elements, their pools and the distance buckets they live in.
#include "dunmoss/scene/view.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dunmoss/scene/light.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"

// Creates, places, changes and frees the elements of the view, all drawn from four record pools. A
// shape is checked first, then its polygons are made with points they share, and the finished
// element goes into a distance bucket, a ring sorted by distance from the viewer. Groups stand in
// a list of their own while their polygons go into buckets as separate elements. view_state
// carries what the steps share: the viewer's position, the buckets, the scratch point table, the
// bake switch and the flags for the next element. Removal unlinks an element before its records
// return to the pools.
ViewState view_state = {
    {0, 0, 0}, identity_matrix, 0, 0, nullptr, {}, 0, VIEW_DEFAULT_RANGE, 10, 2, false, {},
};

// The longest side plus a quarter of each other side stands in for the square root. (300, 400, 0)
// gives 400 + 75 = 475 where the true length is 500. The result can fall short by about 13
// percent, at worst when all sides are equal.
int64_t view_approx_length(int64_t x, int64_t y, int64_t z) {
    const int64_t a = std::llabs(x);
    const int64_t b = std::llabs(y);
    const int64_t c = std::llabs(z);
    if (a >= b && a >= c) return a + (b >> 2) + (c >> 2);
    if (b >= c) return b + (a >> 2) + (c >> 2);
    return c + (a >> 2) + (b >> 2);
}

int32_t view_saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

namespace {

// Pools. A free record holds the link to the next free one in its first
// bytes; every other field keeps its value, so a pooled point still shows
// POINT_POOLED and a pooled element kind 0. Blocks are never given back.
template <typename T>
struct Pool {
    const char* exhausted;
    T* free;
    ViewPoolCount count;
    std::vector<std::pair<T*, int>>* blocks;  // every block made, for walks over the records
};

Pool<ViewPoint> point_pool = {"No memory for new view points", nullptr, {}, nullptr};
Pool<GPolygon> polygon_pool = {"No memory for new view polygons", nullptr, {}, nullptr};
Pool<ViewElement> element_pool = {"No memory for new view elements", nullptr, {}, nullptr};
Pool<ViewInstance> instance_pool = {"No memory for new view shapes", nullptr, {}, nullptr};

// The link to the next free record overwrites the first bytes, so the fields still read on a free
// record must lie beyond them.
static_assert(offsetof(ViewPoint, shift) >= sizeof(void*));
static_assert(offsetof(ViewElement, kind) >= sizeof(void*));

template <typename T>
T* next_free(const T* record) {
    T* next = nullptr;
    std::memcpy(&next, record, sizeof next);
    return next;
}

template <typename T>
void set_next_free(T* record, T* next) {
    std::memcpy(static_cast<void*>(record), &next, sizeof next);
}

// A block of 64 records, or the largest smaller block down to 2 that the
// allocator still gives.
template <typename T>
void refill(Pool<T>& pool) {
    // Records are linked from the last to the first, so the block is later handed out in address
    // order. Blocks come zeroed, so an element never yet taken also shows kind 0.
    for (int n = VIEW_POOL_BLOCK; n >= 2; --n) {
        auto* block = static_cast<T*>(block_alloc_zeroed(sizeof(T) * static_cast<size_t>(n)));
        if (block == nullptr) continue;
        for (int i = n - 1; i >= 0; --i) {
            set_next_free(&block[i], pool.free);
            pool.free = &block[i];
        }
        if (pool.blocks == nullptr) pool.blocks = new std::vector<std::pair<T*, int>>;
        pool.blocks->emplace_back(block, n);
        pool.count.blocks += 1;
        pool.count.records += n;
        pool.count.free += n;
        return;
    }
    stop("%s", pool.exhausted);
}

template <typename T>
T* take(Pool<T>& pool) {
    if (pool.free == nullptr) refill(pool);
    T* record = pool.free;
    // The link has to be read before the record is reset, because the reset wipes it.
    pool.free = next_free(record);
    pool.count.free -= 1;
    *record = T{};
    return record;
}

// Nothing here notices a record returned twice, which would make the free list loop. Callers check
// kind or POINT_POOLED first.
template <typename T>
void give_back(Pool<T>& pool, T* record) {
    set_next_free(record, pool.free);
    pool.free = record;
    pool.count.free += 1;
}

struct Wide {
    int64_t x, y, z;
};

int64_t approx_length_wide(const Wide& v) { return view_approx_length(v.x, v.y, v.z); }

int32_t shifted_up(int32_t value, int32_t shift) { return view_saturate(int64_t{value} << shift); }

int32_t clamp_shift(int32_t shift) { return std::clamp(shift, 0, 31); }

// The sum is made in 64 bits, since an offset shifted by up to 31 places does not fit in 32. The
// offset is added as stored, without being turned by the element's matrix.
Wide centre_wide(const ViewElement* e) {
    return {int64_t{e->position.x} + (int64_t{e->offset.x} << e->shift),
            int64_t{e->position.y} + (int64_t{e->offset.y} << e->shift),
            int64_t{e->position.z} + (int64_t{e->offset.z} << e->shift)};
}

Wide from_viewer(const ViewElement* e) {
    const Wide c = centre_wide(e);
    const Vector& v = view_state.viewer_position;
    return {c.x - v.x, c.y - v.y, c.z - v.z};
}

// Rings: circular through next and prev, the head the element with the
// smallest key. A new element goes behind every element of an equal key.
void ring_link_before(ViewElement* e, ViewElement* at) {
    e->next = at;
    e->prev = at->prev;
    at->prev->next = e;
    at->prev = e;
}

void ring_insert_sorted(ViewElement*& head, ViewElement* e) {
    if (head == nullptr) {
        head = e;
        e->next = e->prev = e;
        return;
    }
    // Keys are worked out from the viewer's present position, so they can differ from those the
    // ring was built with. Adding 20 to keys 10, 20, 20 walks round to the head and lands at the
    // tail; adding 5 also links before the head but then moves it.
    const int64_t key = element_sort_key(e);
    const bool before_head = element_sort_key(head) > key;
    ViewElement* at = head;
    if (!before_head) {
        at = head->next;
        while (at != head && element_sort_key(at) <= key) at = at->next;
    }
    ring_link_before(e, at);
    if (before_head) head = e;
}

void ring_unlink(ViewElement*& head, ViewElement* e) {
    if (e->next == e) {
        head = nullptr;
    } else {
        e->prev->next = e->next;
        e->next->prev = e->prev;
        // The head must move on before the element's links are cleared, or the rest of the ring
        // would be lost.
        if (head == e) head = e->next;
    }
    e->next = e->prev = nullptr;
}

// The reach only grows here. The flags and radius must be set before an element is put into the
// view, because this is where they are read.
void raise_reach(const ViewElement* e) {
    if ((e->flags & ELEMENT_NO_REACH) != 0) return;
    const Wide offset = {int64_t{e->offset.x} << e->shift, int64_t{e->offset.y} << e->shift,
                         int64_t{e->offset.z} << e->shift};
    const int32_t reach = view_saturate(approx_length_wide(offset) + e->radius);
    if (reach > view_state.reach) view_state.reach = reach;
}

void free_polygon(GPolygon* polygon) {
    for (int i = 0; i < polygon->point_count && i < SHAPE_POLYGON_MAX_POINTS; ++i) {
        ViewPoint* point = polygon->points[i];
        // Polygons of one shape share points, and the first to be freed returns them. The mark
        // makes the others pass over a point already in the pool; this holds because no point is
        // taken while the polygons are being freed.
        if (point == nullptr || point->shift == POINT_POOLED) continue;
        point->shift = POINT_POOLED;
        give_back(point_pool, point);
    }
    give_back(polygon_pool, polygon);
}

void free_instance(ViewInstance* instance) {
    GPolygon* polygon = instance->polygons;
    while (polygon != nullptr) {
        // The next polygon is read first, because returning the record writes a link over its
        // first bytes.
        GPolygon* next = polygon->next;
        free_polygon(polygon);
        polygon = next;
    }
    if (instance->point_table != nullptr) {
        // The size is worked out again from point_count, so the count must stay as point_table_for
        // stored it.
        block_free(instance->point_table,
                   sizeof(ViewPoint*) * static_cast<size_t>(instance->point_count));
    }
    for (List* order : instance->octant_orders) list_free(order);
    if (instance->children != nullptr) list_free(instance->children);
    give_back(instance_pool, instance);
}

List* new_child_list() {
    List* list = list_new();
    if (list == nullptr) stop("%s", element_pool.exhausted);
    return list;
}

void append_child(ViewInstance* instance, ViewElement* child) {
    if (list_append(reinterpret_cast<ListItem>(child), instance->children) == nullptr) {
        stop("%s", element_pool.exhausted);
    }
}

// Whether the view can build the shape: the shared point table holds at most
// SHAPE_MAX_POINTS, and every point index must name one of the shape's
// points. A polygon of more than four points is fatal, as in new_gpolygon.
bool shape_fits(const ViewShape* shape, bool own_table) {
    if (shape == nullptr || shape->point_count < 0 || shape->polygon_count < 0) return false;
    // Only the shared scratch table has a fixed size. A shape with a table of its own may have
    // more points.
    if (!own_table && shape->point_count > SHAPE_MAX_POINTS) {
        debug_trace("WARNING", "View shape of %d points refused, the point table holds %d\n",
                    shape->point_count, SHAPE_MAX_POINTS);
        return false;
    }
    if (shape->point_count > 0 && shape->points == nullptr) return false;
    if (shape->polygon_count > 0 && shape->polygons == nullptr) return false;
    for (int32_t i = 0; i < shape->polygon_count; ++i) {
        const ShapePolygon* polygon = shape->polygons[i];
        if (polygon == nullptr) return false;
        if (polygon->point_count > SHAPE_POLYGON_MAX_POINTS) {
            stop("More than 4 points in new GPolygon");
        }
        if (polygon->point_count < 1 || polygon->point_indices == nullptr) return false;
        // Every index is checked before a record is taken, so a refused shape leaves nothing half
        // built and the callers can use new_gpolygon's result without a null check.
        for (int32_t k = 0; k < polygon->point_count; ++k) {
            const int32_t index = polygon->point_indices[k];
            if (index < 0 || index >= shape->point_count) {
                debug_trace("WARNING", "View shape refused: point index %d of %d points\n", index,
                            shape->point_count);
                return false;
            }
        }
    }
    return true;
}

// The shape's own table (kept in the instance) or the cleared scratch table.
std::span<ViewPoint*> point_table_for(const ViewShape* shape, ViewInstance* instance,
                                      bool own_table) {
    const auto count = static_cast<size_t>(shape->point_count);
    if (own_table) {
        if (count == 0) return {};
        auto* table = static_cast<ViewPoint**>(block_alloc_zeroed(sizeof(ViewPoint*) * count));
        if (table == nullptr) stop("%s", instance_pool.exhausted);
        instance->point_table = table;
        instance->point_count = shape->point_count;
        return {table, count};
    }
    // Only the entries this shape can use are cleared. Without that, its polygons would pick up
    // points of the shape built before.
    std::fill_n(view_state.scratch_points.begin(), count, nullptr);
    return {view_state.scratch_points.data(), count};
}

// The element is not in the view yet. The caller fills in its radius, flags and contents and then
// calls put_into_view or links it into the group list.
ViewElement* new_element(int32_t kind, const Vector& position, int32_t shift) {
    ViewElement* e = take(element_pool);
    e->kind = kind;
    e->position = position;
    e->shift = clamp_shift(shift);
    return e;
}

std::span<const Vector> shape_points(const ViewShape* shape) {
    return {shape->points, static_cast<size_t>(shape->point_count)};
}

// The flags serve one element or group and are then cleared, so that they do not leak into the
// next one made.
uint32_t take_next_flags() {
    const uint32_t flags = view_state.next_element_flags;
    view_state.next_element_flags = 0;
    return flags;
}

// An E_POLYGON for one polygon of a group: its sphere from the polygon's points.
ViewElement* new_group_polygon(const ViewElement* group, GPolygon* polygon) {
    ViewElement* child = new_element(E_POLYGON, group->position, group->shift);
    child->draw = draw_polygon_element;
    child->matrix = group->matrix;
    child->polygon = polygon;
    const int32_t r = polygon_bounds(polygon, child->offset, &child->bounds_min, &child->bounds_max);
    // The bounds are in the polygon's own units. Shifting up brings the radius to world units, in
    // which distances to the viewer are measured.
    child->radius = shifted_up(r, child->shift);
    child->sort_radius = child->radius;
    return child;
}

int32_t scale_value(int32_t value, float factor) {
    // Fractions are dropped towards zero, so -10 scaled by 0.25 gives -2. The clamp comes before
    // the cast because converting a double outside the 32-bit range is undefined.
    const double scaled = std::trunc(static_cast<double>(value) * static_cast<double>(factor));
    return static_cast<int32_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
}

void scale_vector(Vector& v, float factor) {
    v = {scale_value(v.x, factor), scale_value(v.y, factor), scale_value(v.z, factor)};
}

// Every point is scaled once, however many polygons (or group children)
// share it.
void scale_polygon_points(const GPolygon* polygon, float factor,
                          std::unordered_set<ViewPoint*>& done) {
    for (int i = 0; i < polygon->point_count; ++i) {
        ViewPoint* point = polygon->points[i];
        if (point != nullptr && done.insert(point).second) scale_vector(point->local, factor);
    }
}

void scale_element(ViewElement* e, float factor, std::unordered_set<ViewPoint*>& done) {
    switch (e->kind) {
    case E_POLYGON:
        scale_polygon_points(e->polygon, factor, done);
        e->radius = scale_value(e->radius, factor);
        e->sort_radius = scale_value(e->sort_radius, factor);
        break;
    case E_SHAPE:
        for (GPolygon* p = e->instance->polygons; p != nullptr; p = p->next) {
            scale_polygon_points(p, factor, done);
        }
        e->radius = scale_value(e->radius, factor);
        break;
    case E_GROUP:
        for (ListNode* n = e->instance->children->next; n != e->instance->children; n = n->next) {
            // The children get the same set, because they share points through the group's table
            // and would otherwise scale a shared point more than once.
            scale_element(reinterpret_cast<ViewElement*>(n->item), factor, done);
        }
        e->radius = scale_value(e->radius, factor);
        break;
    default:
        break;
    }
    scale_vector(e->offset, factor);
}

// Vertex normals of a shape: the sum of the face normals of the polygons
// that use each point, normalised. The sums are kept beside the points.
void smooth_shape(ViewInstance* instance) {
    std::unordered_map<ViewPoint*, Wide> sums;
    for (const GPolygon* p = instance->polygons; p != nullptr; p = p->next) {
        for (int i = 0; i < p->point_count; ++i) {
            // A point met for the first time starts from a zero sum. Each face adds its normal as
            // it is, whatever its area.
            Wide& sum = sums[p->points[i]];
            sum.x += p->normal.x;
            sum.y += p->normal.y;
            sum.z += p->normal.z;
        }
    }
    for (auto& [point, sum] : sums) {
        // Brought into 32 bits first; the direction is all that counts.
        while (approx_length_wide(sum) > (int64_t{1} << 30)) sum = {sum.x / 2, sum.y / 2, sum.z / 2};
        Vector normal = {static_cast<int32_t>(sum.x), static_cast<int32_t>(sum.y),
                         static_cast<int32_t>(sum.z)};
        vector_normalise(normal);
        point->normal = normal;
    }
}

void smooth_polygon(GPolygon* polygon) {
    // In a group the polygons may share points, and a shared point ends with the normal of the
    // child handled last.
    for (int i = 0; i < polygon->point_count; ++i) polygon->points[i]->normal = polygon->normal;
}

// One piece of a split: a new E_SHAPE whose instance holds a copy of the
// polygon (and its back face) on points of its own.
ViewElement* split_piece(const ViewElement* source, const GPolygon* polygon, bool back_faces) {
    ViewElement* piece = new_element(E_SHAPE, source->position, source->shift);
    piece->draw = draw_shape_instance;
    piece->user_value = source->user_value;

    Vector offset = {0, 0, 0};
    const int32_t r = polygon_bounds(polygon, offset, nullptr, nullptr);
    // The offset is in the shape's axes. It is turned by the matrix split_shape_instance has
    // pushed before it moves the position, while the points and bounds below are shifted by the
    // unturned offset.
    Vector turned = {0, 0, 0};
    vector_times_stack_matrix(offset, turned);
    piece->radius = shifted_up(r, piece->shift);
    piece->sort_radius = piece->radius;
    // The piece's points are centred on its position, so its sphere is too.
    piece->position = {view_saturate(int64_t{source->position.x} + (int64_t{turned.x} << piece->shift)),
                       view_saturate(int64_t{source->position.y} + (int64_t{turned.y} << piece->shift)),
                       view_saturate(int64_t{source->position.z} + (int64_t{turned.z} << piece->shift))};
    piece->bounds_min = {source->bounds_min.x - offset.x, source->bounds_min.y - offset.y,
                         source->bounds_min.z - offset.z};
    piece->bounds_max = {source->bounds_max.x - offset.x, source->bounds_max.y - offset.y,
                         source->bounds_max.z - offset.z};

    ViewInstance* instance = take(instance_pool);
    GPolygon* front = take(polygon_pool);
    *front = *polygon;
    // The copy brought along the source's link, which would chain the rest of the source's
    // polygons to this piece.
    front->next = nullptr;
    for (int i = 0; i < front->point_count; ++i) {
        ViewPoint* point = take(point_pool);
        *point = *polygon->points[i];
        point->local = {point->local.x - offset.x, point->local.y - offset.y,
                        point->local.z - offset.z};
        front->points[i] = point;
    }
    instance->polygons = front;
    if (back_faces) {
        GPolygon* back = take(polygon_pool);
        *back = *front;
        const int n = front->point_count;
        // Reversing the order while keeping point 0 makes the back face wind the other way: 0, 1,
        // 2, 3 becomes 0, 3, 2, 1. The texture pairs move with their points. Both faces use the
        // same points, which free_polygon allows for.
        for (int i = 1; i < n; ++i) {
            back->points[i] = front->points[n - i];
            back->uv[i] = front->uv[n - i];
        }
        back->normal = {-front->normal.x, -front->normal.y, -front->normal.z};
        front->next = back;
    }
    piece->instance = instance;
    // Done last, since the bucket and the reach depend on the position and radius set above.
    put_into_view(piece);
    return piece;
}

template <typename T, typename Visit>
void for_each_record(const Pool<T>& pool, Visit visit) {
    // The walk covers free records as well as those in use, so the visitor has to tell them apart.
    if (pool.blocks == nullptr) return;
    for (const auto& [block, n] : *pool.blocks) {
        for (int i = 0; i < n; ++i) visit(&block[i]);
    }
}

}  // namespace

ViewPoolCounts view_pool_counts() {
    return {point_pool.count, polygon_pool.count, element_pool.count, instance_pool.count};
}

ViewPoint* new_view_point() {
    ViewPoint* point = take(point_pool);
    // One frame behind, so a new point does not pass for one already handled in the current frame.
    point->stamp = static_cast<int32_t>(graphics_state.frame_counter - 1);
    point->colour = {0, 0, 0, 255};
    return point;
}

GPolygon* new_view_polygon() { return take(polygon_pool); }

GPolygon* new_gpolygon(const ShapePolygon* polygon, std::span<const Vector> points,
                       ViewElement* element, std::span<ViewPoint*> table) {
    const int32_t count = polygon->point_count;
    if (count > SHAPE_POLYGON_MAX_POINTS) stop("More than 4 points in new GPolygon");
    if (count < 0 || (count > 0 && polygon->point_indices == nullptr)) return nullptr;
    // The indices are checked before a record is taken, so returning null loses nothing from the
    // pool.
    for (int32_t k = 0; k < count; ++k) {
        const auto index = static_cast<size_t>(polygon->point_indices[k]);
        if (polygon->point_indices[k] < 0 || index >= points.size() || index >= table.size()) {
            return nullptr;
        }
    }

    GPolygon* p = take(polygon_pool);
    p->point_count = count;
    p->normal = polygon->normal;
    // bake is set by new_polygon_group while its matrix is on the stack. Otherwise the normal
    // stays in the shape's own axes.
    if (view_state.bake) vector_times_stack_matrix(polygon->normal, p->normal);

    const sColour e = polygon->colour != nullptr ? *polygon->colour : sColour{0, 0, 0, 255};
    const bool coloured = coloured_lighting();
    p->colour = e;
    // Without coloured lighting blue carries the brightness, the largest of the three: blue 10,
    // green 200, red 30 gives blue 200.
    if (!coloured) p->colour.blue = std::max({e.blue, e.green, e.red});
    const sColour* palette = system_palette.entries;
    // The palette is recognised by address and not by value. An equal colour stored elsewhere is
    // treated as an ordinary colour.
    if (palette != nullptr && polygon->colour >= palette && polygon->colour < palette + PALETTE_SIZE) {
        const auto index = static_cast<int>(polygon->colour - palette);
        // A system palette entry is taken as it is, except that entries 251
        // to 255 on a face carry their index in red: from 252 on it selects
        // a translucency mode. Lines take the entry as it is.
        if (index < 251 || count <= 2)
            p->colour = e;
        else
            p->colour.red = static_cast<uint8_t>(index);
    }
    p->colour.alpha = 255;

    if (polygon->texture != nullptr) {
        p->texture = polygon->texture->surface;
        // The polygon takes the pairs as they are now. Whoever changes the texture record later
        // must hand them to the polygon again.
        p->uv = polygon->texture->uv;
    }

    for (int32_t k = 0; k < count; ++k) {
        const auto index = static_cast<size_t>(polygon->point_indices[k]);
        // The first polygon to use an index makes the point and later ones reuse it. Quads 0, 1,
        // 2, 3 and 3, 2, 4, 5 make six points, not eight.
        if (table[index] == nullptr) {
            ViewPoint* point = new_view_point();
            point->shift = static_cast<uint8_t>(element != nullptr ? element->shift : 0);
            point->local = points[index];
            point->view = points[index];
            if (view_state.bake) vector_times_stack_matrix(points[index], point->local);
            table[index] = point;
        }
        p->points[k] = table[index];
    }
    return p;
}

int32_t polygon_bounds(const GPolygon* polygon, Vector& offset, Vector* bounds_min,
                       Vector* bounds_max) {
    if (polygon->point_count < 1) {
        offset = {0, 0, 0};
        if (bounds_min != nullptr) *bounds_min = offset;
        if (bounds_max != nullptr) *bounds_max = offset;
        return 0;
    }
    Vector lo = polygon->points[0]->local;
    Vector hi = lo;
    for (int i = 1; i < polygon->point_count; ++i) {
        const Vector& p = polygon->points[i]->local;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // Added in 64 bits, because the sum of two large coordinates can overflow 32.
    offset = {static_cast<int32_t>((int64_t{lo.x} + hi.x) / 2),
              static_cast<int32_t>((int64_t{lo.y} + hi.y) / 2),
              static_cast<int32_t>((int64_t{lo.z} + hi.z) / 2)};
    int64_t r = 0;
    for (int i = 0; i < polygon->point_count; ++i) {
        const Vector& p = polygon->points[i]->local;
        r = std::max(r, approx_length_wide({int64_t{p.x} - offset.x, int64_t{p.y} - offset.y,
                                            int64_t{p.z} - offset.z}));
    }
    if (bounds_min != nullptr) *bounds_min = lo;
    if (bounds_max != nullptr) *bounds_max = hi;
    // The extra quarter makes up for the approximate length falling short. A square of side 400
    // gives 200 + 50 = 250 and then 312, which covers the true 282 to its corners.
    return view_saturate(r + (r >> 2));
}

ViewElement* new_polygon_list_group(List* polygons, const Vector& position, int32_t radius,
                                    int32_t user_value, int32_t shift) {
    ViewElement* group = new_element(E_GROUP, position, shift);
    group->user_value = user_value;
    group->radius = radius;
    group->sort_radius = radius;
    group->instance = take(instance_pool);
    group->instance->children = new_child_list();
    view_state.bake = false;

    // Read without clearing, because the children and the group all get these flags. They are
    // cleared when the group takes them after the loop.
    const uint32_t flags = view_state.next_element_flags;
    if (polygons != nullptr) {
        // The caller's list is only walked, but its polygons now belong to the child elements and
        // are freed with them.
        for (ListNode* n = polygons->next; n != polygons; n = n->next) {
            auto* polygon = reinterpret_cast<GPolygon*>(n->item);
            ViewElement* child = new_group_polygon(group, polygon);
            child->user_value = user_value;
            child->sort_radius = shifted_up(child->radius, 1);
            // ELEMENT_POLYGON_LIST lets reapply_element_shading tell these polygons from those of
            // new_polygon_group, which get other shading bits.
            child->flags = flags | static_cast<uint32_t>(graphics_state.shading_flagged) |
                           ELEMENT_POLYGON_LIST;
            put_into_view(child);
            append_child(group->instance, child);
        }
    }
    group->flags = take_next_flags();
    ring_insert_sorted(view_state.group_list, group);
    return group;
}

ViewElement* new_polygon_group(const ViewShape* shape, const Vector& position, Matrix* matrix,
                               int32_t user_value, int own_points) {
    if (!shape_fits(shape, own_points != 0)) {
        // A refused shape uses up the flags too, or they would reach the next element made.
        view_state.next_element_flags = 0;
        return nullptr;
    }
    ViewElement* group = new_element(E_GROUP, position, shape->shift);
    group->user_value = user_value;
    group->radius = shifted_up(shape->radius, group->shift);
    group->instance = take(instance_pool);
    group->instance->children = new_child_list();
    const std::span<ViewPoint*> table = point_table_for(shape, group->instance, own_points != 0);

    // The points and normals are made in world orientation.
    if (matrix != nullptr) matrix_push(matrix);
    // Switched on only for this loop. Left on, it would turn the points of the next shape by
    // whatever matrix was on the stack.
    view_state.bake = matrix != nullptr;

    const uint32_t flags = view_state.next_element_flags;
    for (int32_t i = 0; i < shape->polygon_count; ++i) {
        GPolygon* polygon = new_gpolygon(shape->polygons[i], shape_points(shape), group, table);
        ViewElement* child = new_group_polygon(group, polygon);
        // The points are already in world orientation, so a matrix here would turn them a second
        // time.
        child->matrix = nullptr;
        child->user_value = view_saturate(int64_t{user_value} + group->radius);
        child->flags = flags | static_cast<uint32_t>(graphics_state.shading_other);
        put_into_view(child);
        append_child(group->instance, child);
    }

    if (matrix != nullptr) matrix_pop();
    view_state.bake = false;
    group->flags = take_next_flags();
    ring_insert_sorted(view_state.group_list, group);
    return group;
}

// Builds the element without putting it into the view or touching its flags; new_shape_instance
// does both. The matrix is kept as a pointer, so it must live as long as the element uses it.
ViewElement* create_shape_instance(const ViewShape* shape, const Vector& position, Matrix* matrix,
                                   int32_t user_value, int own_points) {
    if (!shape_fits(shape, own_points != 0)) return nullptr;
    ViewElement* e = new_element(E_SHAPE, position, shape->shift);
    e->draw = draw_shape_instance;
    e->bounds_min = shape->bounds_min;
    e->bounds_max = shape->bounds_max;
    e->matrix = matrix;
    e->user_value = user_value;
    e->radius = shifted_up(shape->radius, e->shift);
    e->instance = take(instance_pool);
    const std::span<ViewPoint*> table = point_table_for(shape, e->instance, own_points != 0);
    view_state.bake = false;

    // link points at the place where the next polygon's address belongs, first the instance's head
    // and then each polygon's next, so the shape's order is kept without a special case for the
    // first.
    GPolygon** link = &e->instance->polygons;
    for (int32_t i = 0; i < shape->polygon_count; ++i) {
        *link = new_gpolygon(shape->polygons[i], shape_points(shape), e, table);
        link = &(*link)->next;
    }
    return e;
}

ViewElement* new_shape_instance(const ViewShape* shape, const Vector& position, Matrix* matrix,
                                int32_t user_value, int own_points) {
    ViewElement* e = create_shape_instance(shape, position, matrix, user_value, own_points);
    // Taken before the null check, so a refused shape does not leave its flags for the next
    // element.
    const uint32_t flags = take_next_flags();
    if (e == nullptr) return nullptr;
    e->flags = flags | static_cast<uint32_t>(graphics_state.shading_shape);
    put_into_view(e);
    return e;
}

ViewElement* new_custom_element(ViewDrawRoutine draw, const Vector& position, Matrix* matrix,
                                int32_t radius, int32_t user_value, int32_t shift) {
    ViewElement* e = new_element(E_CUSTOM, position, shift);
    e->draw = draw;
    e->matrix = matrix;
    e->radius = radius;
    e->user_value = user_value;
    e->flags = take_next_flags() | static_cast<uint32_t>(graphics_state.shading_shape);
    put_into_view(e);
    return e;
}

int remove_view_element(ViewElement* element) {
    if (element == nullptr) return 0;
    switch (element->kind) {
    case E_POLYGON:
        take_out_of_bucket(element);
        if (element->polygon != nullptr) free_polygon(element->polygon);
        break;
    case E_SHAPE:
        take_out_of_bucket(element);
        free_instance(element->instance);
        break;
    case E_GROUP: {
        List* children = element->instance->children;
        // The children go first, because free_instance frees the list this loop walks. A child
        // removed earlier on its own still stands in the list, shows kind 0 and is passed over.
        for (ListNode* n = children->next; n != children; n = n->next) {
            remove_view_element(reinterpret_cast<ViewElement*>(n->item));
        }
        free_instance(element->instance);
        ring_unlink(view_state.group_list, element);
        break;
    }
    case E_CUSTOM:
        take_out_of_bucket(element);
        break;
    case 0:
        // Already back in the pool: a second return would put it on the
        // free list twice.
        return 1;
    default:
        take_out_of_bucket(element);
        break;
    }
    // Kind 0 marks the record as free. It survives give_back, which overwrites only the first
    // bytes.
    element->kind = 0;
    element->bucket = 0;
    give_back(element_pool, element);
    return 1;
}

int move_view_element(ViewElement* element, const Vector& position, Matrix* matrix) {
    if (element == nullptr) return 1;
    // The element stays in the bucket it was put in. Only its position and matrix change here.
    element->position = position;
    element->matrix = matrix;
    // Works on the caller's matrix itself, not on a copy.
    if (matrix != nullptr) matrix_normalise(matrix);
    if (element->kind == E_GROUP) {
        List* children = element->instance->children;
        for (ListNode* n = children->next; n != children; n = n->next) {
            auto* child = reinterpret_cast<ViewElement*>(n->item);
            // Each child is an element of its own with its own position, so moving the group alone
            // would leave its polygons behind.
            child->position = position;
            child->matrix = matrix;
        }
    }
    return 1;
}

int scale_view_element(ViewElement* element, float factor) {
    if (element == nullptr) return 1;
    std::unordered_set<ViewPoint*> done;
    scale_element(element, factor, done);
    return 1;
}

int smooth_view_element(ViewElement* element) {
    if (element == nullptr) return 1;
    switch (element->kind) {
    case E_POLYGON:
        smooth_polygon(element->polygon);
        break;
    case E_SHAPE:
        smooth_shape(element->instance);
        break;
    case E_GROUP: {
        List* children = element->instance->children;
        for (ListNode* n = children->next; n != children; n = n->next) {
            smooth_view_element(reinterpret_cast<ViewElement*>(n->item));
        }
        break;
    }
    default:
        break;
    }
    return 1;
}

List* split_shape_instance(ViewElement* element, int back_faces) {
    if (element == nullptr || element->kind != E_SHAPE) return nullptr;
    List* pieces = list_new();
    if (pieces == nullptr) stop("%s", element_pool.exhausted);
    // split_piece turns its offsets by the top of the stack, so an element without a matrix needs
    // the identity there. The source element stays in the view as it was, and the list returned is
    // the caller's to free.
    matrix_push(element->matrix != nullptr ? element->matrix : &identity_matrix);
    for (const GPolygon* p = element->instance->polygons; p != nullptr; p = p->next) {
        ViewElement* piece = split_piece(element, p, back_faces != 0);
        if (list_append(reinterpret_cast<ListItem>(piece), pieces) == nullptr) {
            stop("%s", element_pool.exhausted);
        }
    }
    matrix_pop();
    return pieces;
}

void refresh_shape_element(ViewElement* element) {
    if (element == nullptr || element->kind != E_SHAPE) {
        stop("Element type is not E_SHAPE in refresh element");
    }
    for (GPolygon* p = element->instance->polygons; p != nullptr; p = p->next) {
        // Lines and single points have no plane to take a normal from and keep the one they have.
        if (p->point_count < 3) continue;
        // The normal comes from the points' view positions and not from local, so it follows the
        // orientation they were last given there.
        polygon_normal(p->points[1]->view, p->points[0]->view, p->points[2]->view, p->normal);
    }
}

void reapply_element_shading(int32_t shape_bits, int32_t other_bits, int32_t flagged_bits) {
    for_each_record(element_pool, [&](ViewElement* e) {
        // Free records must be left alone.
        if (e->kind == 0) return;
        int32_t bits = other_bits;
        if (e->kind == E_SHAPE || e->kind == E_CUSTOM) {
            bits = shape_bits;
        } else if ((e->flags & ELEMENT_POLYGON_LIST) != 0) {
            bits = flagged_bits;
        }
        // Only the render bits are replaced. Flags such as ELEMENT_HIDDEN or ELEMENT_NO_REACH
        // belong to the element and must not be lost.
        e->flags = (e->flags & ~ELEMENT_RENDER_BITS) |
                   (static_cast<uint32_t>(bits) & ELEMENT_RENDER_BITS);
    });
}

void init_system_palette() {
    sColour* entries = system_palette.entries;
    if (entries == nullptr) return;
    for (int i = 0; i < 20; ++i) {
        // Twenty even steps from black to white in entries 10 to 29: step 1 is 13, step 10 is 134
        // and step 19 is 255.
        const auto grey = static_cast<uint8_t>(i * 255 / 19);
        entries[10 + i] = {grey, grey, grey, 255};
    }
    for (int i2 = 0; i2 < 6; ++i2) {
        for (int i1 = 0; i1 < 6; ++i1) {
            for (int i0 = 0; i0 < 6; ++i0) {
                // A cube of six levels per colour fills entries 30 to 245, with blue changing
                // fastest and red slowest. Entry 210, at i2 = 5 with the others 0, is pure red.
                entries[30 + 36 * i2 + 6 * i1 + i0] = {static_cast<uint8_t>(51 * i0),
                                                       static_cast<uint8_t>(51 * i1),
                                                       static_cast<uint8_t>(51 * i2), 255};
            }
        }
    }
}

Vector element_centre(const ViewElement* element) {
    const Wide c = centre_wide(element);
    return {view_saturate(c.x), view_saturate(c.y), view_saturate(c.z)};
}

int32_t element_bucket_number(const ViewElement* element) {
    int64_t distance = approx_length_wide(from_viewer(element));
    // A custom element is placed by its near side and other kinds by their far side.
    distance += element->kind == E_CUSTOM ? -int64_t{element->sort_radius} : element->sort_radius;
    // Buckets count from 1, because 0 on an element means it is in none. With a range_shift of 10,
    // a distance of 5000 gives 4 + 1 = 5. Negative distances go to bucket 1 and very distant ones
    // to the last.
    const int64_t bucket = (distance >> view_state.range_shift) + 1;
    return static_cast<int32_t>(std::clamp<int64_t>(bucket, 1, VIEW_BUCKETS));
}

int64_t element_sort_key(const ViewElement* element) {
    const Wide d = from_viewer(element);
    // The plain sum of the three distances orders elements within a ring. It is a different
    // measure from the one that picks the bucket, so the two values cannot be compared.
    return std::llabs(d.x) + std::llabs(d.y) + std::llabs(d.z) + element->sort_radius;
}

void put_into_view(ViewElement* element) {
    const int32_t bucket = element_bucket_number(element);
    raise_reach(element);
    ring_insert_sorted(view_state.buckets[static_cast<size_t>(bucket)], element);
    // The number is stored because the viewer or the element may move, and a number worked out
    // afresh could then name the wrong ring.
    element->bucket = bucket;
    view_state.highest_bucket = std::max(view_state.highest_bucket, bucket);
}

void take_out_of_bucket(ViewElement* element) {
    // An element in no bucket has no ring links to follow. Clearing the number afterwards makes a
    // second call do nothing.
    if (element->bucket <= 0 || element->bucket > VIEW_BUCKETS) return;
    ring_unlink(view_state.buckets[static_cast<size_t>(element->bucket)], element);
    element->bucket = 0;
}

void free_view_polygon(GPolygon* polygon) {
    // The polygon's points go back to the pool with it, so this is not for a polygon that still
    // belongs to an element, whose removal frees it.
    if (polygon != nullptr) free_polygon(polygon);
}
