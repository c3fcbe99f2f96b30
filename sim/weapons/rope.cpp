// The rope object: its chain walk with the bend from the arc-cosine table,
// the segment instances kept between rebuilds, and the ground cut under the
// top point.
#include "sim/weapons/rope.h"

#include <algorithm>
#include <cstdlib>

#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/geometry.h"
#include "sim/objects/a_mobile.h"
#include "sim/terrain/terrain.h"

// Keeps a hanging rope in view between two points. Setting the ends just stores them and clears
// up_to_date; the next update walks a new chain from top to bottom and fits the segment list and
// its view instances to it, so several changes between two updates cost one rebuild. The walk,
// rope_chain with rope_bend, touches no object and can be used alone. The object's data holds a
// pointer to its RopeState, which new_rope allocates and the destroy handler frees after taking
// the instances out of the view.
ClassRecord* class_rope = nullptr;

namespace {

struct RopeData {
    AMobileData mobile;
    RopeState* rope;  // owned
};

RopeData* rope_data(int32_t id) {
    const ObjectRecord* record = class_rope != nullptr ? object_record(id) : nullptr;
    if (record == nullptr || record->object_class != class_rope) return nullptr;
    return static_cast<RopeData*>(object_data(id));
}

// The largest component plus a quarter of each of the others, which avoids a square root: 3000,
// 4000 and 0 give 4750, where the true length is 5000.
int64_t approx_distance(int64_t x, int64_t y, int64_t z) {
    int64_t a[3] = {std::llabs(x), std::llabs(y), std::llabs(z)};
    std::sort(a, a + 3);
    return a[2] + a[1] / 4 + a[0] / 4;
}

int64_t approx_xz(int64_t x, int64_t z) {
    const int64_t a = std::llabs(x), b = std::llabs(z);
    return std::max(a, b) + std::min(a, b) / 2;
}

void copy3(int32_t* to, const int32_t* from) { std::copy(from, from + 3, to); }

void drop_element(RopeSegment& s) {
    if (s.element != nullptr) remove_view_element(s.element);
    s.element = nullptr;
}

void rebuild(int32_t id, RopeState& rope) {
    WorldData* world = world_data(id);
    world->base.x = rope.top[0];
    world->base.y = rope.top[1];
    world->base.z = rope.top[2];
    const int32_t ground = get_terrain_height(rope.top[0], rope.top[2]);
    const std::vector<RopeLink> chain = rope_chain(rope.top, rope.bottom, rope.tautness);
    auto it = rope.segments.begin();
    for (const RopeLink& link : chain) {
        // The iterator walks old segments and new links together. A segment is inserted just when
        // the old ones run out, so those before it keep their instances for reuse.
        if (it == rope.segments.end()) it = rope.segments.insert(it, RopeSegment{nullptr, {}, identity_matrix});
        copy3(it->position, link.position);
        it->matrix = link.matrix;
        ++it;
    }
    while (it != rope.segments.end()) {
        drop_element(*it);
        it = rope.segments.erase(it);
    }
    rope.used = static_cast<int32_t>(chain.size());
    for (RopeSegment& s : rope.segments) {
        const Vector at{s.position[0], s.position[1], s.position[2]};
        s.element = rope.shape != nullptr ? update_shape_instance(rope.shape, at, &s.matrix, s.element) : nullptr;
        if (s.element == nullptr) continue;
        // Ground is the height under the top point alone. A segment that starts at or below it
        // loses its instance but keeps its record for the next rebuild.
        if (ground < s.position[1]) {
            s.element->owner = id;
        } else {
            drop_element(s);
        }
    }
    rope.up_to_date = 1;
}

intptr_t rope_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RopeData* data = rope_data(id);
    if (data == nullptr || data->rope == nullptr || data->rope->up_to_date != 0) return 0;
    rebuild(id, *data->rope);
    return 0;
}

intptr_t rope_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (RopeData* data = rope_data(id); data != nullptr && data->rope != nullptr) {
        for (RopeSegment& s : data->rope->segments) drop_element(s);
        delete data->rope;
        data->rope = nullptr;
    }
    return class_chain_send1(class_a_mobile, id);
}

}  // namespace

int32_t rope_bend(int64_t from_top, int64_t to_bottom, int32_t straightness) {
    const int64_t slack = 100 - straightness;
    // At the top the share is 0 and its arc cosine a quarter turn, so straightness 0 bends by 100
    // * 16384 / 200 = 8192. The bend shrinks to 0 towards the middle and turns negative beyond it.
    // The divisor is the larger distance here, so it cannot be 0.
    if (from_top < to_bottom)
        return static_cast<int32_t>(slack * acos_angle(static_cast<int32_t>(from_top * 4096 / to_bottom)) / 200);
    // Ends that coincide leave both distances 0: no bend.
    if (from_top == 0) return 0;
    return static_cast<int32_t>(-slack * acos_angle(static_cast<int32_t>(to_bottom * 4096 / from_top)) / 200);
}

std::vector<RopeLink> rope_chain(const int32_t* top, const int32_t* bottom, int32_t tautness) {
    std::vector<RopeLink> chain;
    int64_t p[3] = {top[0], top[1], top[2]};
    int32_t heading = 0, rise = 0, straightness = 0;
    int64_t previous = INT32_MAX;
    const int64_t ceiling = std::max<int64_t>(top[1], bottom[1]) + ROPE_SEGMENT_LENGTH;
    for (;;) {
        const int64_t t = approx_distance(p[0] - top[0], p[1] - top[1], p[2] - top[2]);
        const int64_t d[3] = {bottom[0] - p[0], bottom[1] - p[1], bottom[2] - p[2]};
        const int64_t v = approx_distance(d[0], d[1], d[2]);
        if (chain.empty()) {
            // Heading and rise are taken once, from end to end, so the whole rope stays in one
            // vertical plane.
            heading = -atan2_angle(d[0], d[2]);
            rise = atan2_angle(d[1], approx_xz(d[0], d[2]));
            const int32_t steepness = std::abs(rise) * 100 / 16384;
            // A steep rope sags less: a rise of -8192 counts as 50 percent, which overrides a
            // tautness of 30, and a vertical rope gets 100 and no bend.
            straightness = std::max(steepness, tautness);
        }
        const int32_t bend = rope_bend(t, v, straightness);
        RopeLink link{};
        for (int i = 0; i < 3; ++i) link.position[i] = static_cast<int32_t>(p[i]);
        matrix_set_angles(&link.matrix, Angles{rise - bend, heading, 0});
        Vector step{};
        // The step is turned at ten times its length and divided afterwards, so that less is lost
        // to rounding per segment.
        vector_times_matrix({0, 0, ROPE_SEGMENT_LENGTH * 10}, step, &link.matrix);
        p[0] += step.x / 10;
        p[1] += step.y / 10;
        p[2] += step.z / 10;
        chain.push_back(link);
        // Tested after the push, so the chain has at least one link. A vertical drop of 2560 is
        // walked at distances 2560, 1536 and 512 and ends with three links. The other tests stop a
        // walk that moves away again near the bottom, climbs over the ceiling or grows too long.
        if (v < ROPE_SEGMENT_LENGTH || (v < 2 * ROPE_SEGMENT_LENGTH && v > previous) || p[1] > ceiling ||
            static_cast<int32_t>(chain.size()) >= ROPE_MAX_SEGMENTS)
            break;
        // Coinciding ends: the walk stops after its one segment.
        if (t == 0 && v == 0) break;
        previous = v;
    }
    return chain;
}

RopeState* rope_state(int32_t rope) {
    RopeData* data = rope != 0 ? rope_data(rope) : nullptr;
    return data != nullptr ? data->rope : nullptr;
}

int32_t new_rope(const int32_t* top, const int32_t* bottom, int32_t tautness) {
    if (top == nullptr || bottom == nullptr || class_rope == nullptr) return 0;
    const int32_t id = new_object(class_rope);
    RopeData* data = id != 0 ? rope_data(id) : nullptr;
    if (data == nullptr) return 0;
    // The state must exist before set_rope_ends, which returns without storing anything when
    // rope_state finds none.
    data->rope = new RopeState{};
    set_rope_ends(id, top, bottom, tautness);
    data->rope->shape = get_shape(ROPE_SHAPE);
    attach_object(id);
    video_record_object(id);
    return id;
}

int32_t set_rope_ends(int32_t rope, const int32_t* top, const int32_t* bottom, int32_t tautness) {
    RopeState* state = rope_state(rope);
    if (state == nullptr || top == nullptr || bottom == nullptr) return rope;
    copy3(state->top, top);
    copy3(state->bottom, bottom);
    state->tautness = tautness;
    state->up_to_date = 0;
    return rope;
}

int init_Rope_class() {
    class_rope = create_class(sizeof(ClassRecord), "Rope", sizeof(RopeData), class_a_mobile);
    ClassRecord* c = class_rope;
    declare_method(c, "update", 1, rope_update);
    declare_method(c, "remove", 1, recycling_remove);
    declare_method(c, "destroy", 1, rope_destroy);
    return 1;
}
