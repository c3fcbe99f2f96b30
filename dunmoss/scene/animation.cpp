// Shape animation: evaluating nodes at a time, the target's messages,
// moving an instance's points, copying and freeing node trees.
#include "dunmoss/scene/animation.h"

#include <algorithm>
#include <cstdlib>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/scene/view.h"

namespace {

// Null until set_animation_sender is called, and shared by the animations of the whole program.
// While it is null wants_message gives false, so nodes are evaluated without any messages.
AnimationSender sender = nullptr;

// What one key chain gives at a time: values, and for rotations the key's
// accumulated matrix and the extra angles (angle units) still to turn.
struct Sample {
    Vector value;
    const Matrix* key_matrix;
    Vector extra;
};

// A full turn is 65536 units, so 90 degrees gives 90 * 65536 / 360 = 16384. The product is formed
// in 64 bits because it leaves the 32-bit range from 32768 degrees on.
int32_t degrees_to_angle(int64_t degrees) { return static_cast<int32_t>(degrees * 65536 / 360); }

// Linear blend, a / b of the way from one value to the other. From 100 to 200 with a = 15 and b =
// 20 it gives 100 + 100 * 15 / 20 = 175. b must not be 0, which interpolate ensures.
int32_t between(int32_t from, int32_t to, int64_t a, int64_t b) {
    return view_saturate(from + (int64_t{to} - from) * a / b);
}

// Key times are whole key units, t is in tenths: the comparison is made in
// tenths, so that a time between two keys one unit apart lies between them.
Sample interpolate(const Keyframe* first, int32_t t, bool rotation) {
    const Keyframe* previous = nullptr;
    const Keyframe* key = first;
    // Stops at the first key at or after t, with previous the key before it. With keys at 0 and 2
    // and t = 15, key is the one at 2 (20 tenths) and previous the one at 0.
    while (key != nullptr && 10 * int64_t{key->time} < t) {
        previous = key;
        key = key->next;
    }
    if (key == nullptr) {  // past the last key: it holds
        // An empty chain ends here too: zero values and no matrix. evaluate_animation_node
        // therefore puts in a scale of its own when there are no scale keys.
        if (previous == nullptr) return {{0, 0, 0}, nullptr, {0, 0, 0}};
        return {{previous->x, previous->y, previous->z}, previous->matrix, {0, 0, 0}};
    }
    if (10 * int64_t{key->time} == t) return {{key->x, key->y, key->z}, key->matrix, {0, 0, 0}};
    // Before the first key there is nothing to blend from, so the result is zero rather than the
    // first key's values.
    if (previous == nullptr) return {{0, 0, 0}, nullptr, {0, 0, 0}};
    const int64_t a = int64_t{t} - 10 * int64_t{previous->time};
    // previous lies strictly before t and key strictly after it, so b is at least 10 and the
    // divisions below cannot be by zero. In the example above a = 15 and b = 20.
    const int64_t b = 10 * (int64_t{key->time} - previous->time);
    // A rotation key's angles are a turn on top of the previous key, whose matrix already holds
    // the turns before it. Part way between them the sample is that matrix plus a share of the new
    // angles: half of 90 degrees is 8192 units.
    if (rotation) {
        return {{0, 0, 0},
                previous->matrix,
                {view_saturate(a * degrees_to_angle(key->x) / b), view_saturate(a * degrees_to_angle(key->y) / b),
                 view_saturate(a * degrees_to_angle(key->z) / b)}};
    }
    return {{between(previous->x, key->x, a, b), between(previous->y, key->y, a, b),
             between(previous->z, key->z, a, b)},
            nullptr,
            {0, 0, 0}};
}

// Into 0 .. 10 (L + 1) - 1 by whole lengths.
int32_t wrap_time(int64_t t, int32_t length) {
    // Without a positive length there is no span to wrap by, and the time passes through
    // unchanged.
    if (length <= 0) return view_saturate(t);
    const int64_t span = 10 * int64_t{length};
    const int64_t top = span + 10;
    // With length 10, span is 100 and top is 110: 109 stays, 110 becomes 10 and 205 becomes 105.
    // The next line lifts negative times, so -5 becomes 95.
    if (t >= top) t -= ((t - top) / span + 1) * span;
    if (t < 0) t += ((-t + span - 1) / span) * span;
    return view_saturate(t);
}

Vector position_of(const Matrix& m) { return {m.m[9], m.m[10], m.m[11]}; }
void set_position(Matrix& m, const Vector& p) {
    m.m[9] = p.x;
    m.m[10] = p.y;
    m.m[11] = p.z;
}

// The offset turned by the parent's rotation as a row vector, kept at full
// precision through the position shift.
Vector child_position(const AnimationNode* node, const Vector& offset) {
    // The parent must exist and must already be evaluated for this time, since its rotation and
    // position are read here.
    const Matrix& m = node->parent->matrix;
    const int s = std::clamp(node->position_shift, 0, 31);
    const int64_t x = offset.x >> s, y = offset.y >> s, z = offset.z >> s;
    const Vector base = position_of(m);
    const auto turned = [&](int c) {
        // The shifted offset times the rotation row loses its 12 fraction bits here, and the
        // multiplication by 1 << s below restores the scale. With s = 2 an offset of 4096 becomes
        // 1024, passes an element of 4096 (1.0) as 1024 and returns to 4096.
        const int64_t v = (x * m.m[c] + y * m.m[3 + c] + z * m.m[6 + c]) >> 12;
        return view_saturate(int64_t{(&base.x)[c]} + v * (int64_t{1} << s));
    };
    return {turned(0), turned(1), turned(2)};
}

// The record is a snapshot: a handler edits this copy, and run_messages decides what goes back
// into the node. A top node reports the identity as its parent matrix.
AnimationMessage message_record(AnimationNode* node, int32_t time) {
    AnimationMessage r{};
    r.user = node->target.user;
    r.node = node;
    r.frame = time / 10;
    r.time = time;
    r.position = position_of(node->matrix);
    r.scale = node->scale;
    r.parent_matrix = node->parent != nullptr ? node->parent->matrix : identity_matrix;
    r.matrix = node->matrix;
    return r;
}

// A handler that returns 0 silences its node, in later evaluations too, until last_result is set
// to something else. New nodes start at 1 so that the first message goes out.
bool wants_message(const AnimationNode* node) {
    return sender != nullptr && node->target.message != nullptr && node->last_result != 0;
}

// The target may move the node in time (it is then evaluated once more) or
// change its rotation and position outright.
int32_t run_messages(AnimationNode* node, int32_t time) {
    // Limits the handler to one move in time per run. After the move it gets a second message with
    // the new pose, and a time changed in that second record is not followed, so the loop ends.
    bool evaluated_again = false;
    while (wants_message(node)) {
        AnimationMessage r = message_record(node, time);
        node->last_result = sender(node->target.object, node->target.message, reinterpret_cast<intptr_t>(&r));
        node->target.user = r.user;
        const bool frame_changed = r.frame != time / 10, time_changed = r.time != time;
        if ((frame_changed || time_changed) && !evaluated_again) {
            // When both fields were changed, time wins over frame. At time 25 the frame is 2; a
            // handler that sets frame to 4 and leaves time alone moves the node to 40 tenths.
            const int64_t wanted = time_changed ? int64_t{r.time} : int64_t{r.frame} * 10;
            node->change_flags = ANIMATION_TIME_CHANGED | ANIMATION_TIME_IN_TENTHS;
            time = evaluate_animation_node(node, view_saturate(wanted));
            evaluated_again = true;
            // Rotation or position edits made in the same record as a time change are dropped, as
            // they belonged to the old pose. If the handler also returned 0, the loop ends here
            // with the new pose kept.
            continue;
        }
        // Only the rotation part of the returned matrix is compared and copied. A new position has
        // to come through r.position.
        if (!std::equal(r.matrix.m.begin(), r.matrix.m.begin() + MATRIX_ROTATION_SIZE, node->matrix.m.begin())) {
            node->change_flags |= ANIMATION_ROTATION_CHANGED;
            std::copy_n(r.matrix.m.begin(), MATRIX_ROTATION_SIZE, node->matrix.m.begin());
        }
        if (r.position != position_of(node->matrix)) {
            node->change_flags |= ANIMATION_POSITION_CHANGED;
            set_position(node->matrix, r.position);
        }
        if (r.scale != node->scale) node->change_flags |= ANIMATION_SCALE_CHANGED;
        break;
    }
    return time;
}

// The node, including its handler's changes, is settled before the children run, because they
// build on its matrix. They receive the wrapped time, or the time the handler moved the node to.
void run_node(AnimationNode* node, int32_t time) {
    node->change_flags = 0;
    time = evaluate_animation_node(node, time);
    time = run_messages(node, time);
    node->time = time;
    node->frame = time / 10;
    // The list is circular with node->children as its head, so coming back to the head is the end,
    // and an empty list ends at once.
    for (ListNode* n = node->children->next; n != node->children; n = n->next) {
        run_node(reinterpret_cast<AnimationNode*>(n->item), time);
    }
}

// sharers counts holders beyond the first, on the first key only. With two holders it is 1: the
// first release lowers it to 0 and the second frees the keys and their matrices.
void release_chain(Keyframe* first) {
    if (first == nullptr) return;
    if (first->sharers > 0) {
        --first->sharers;
        return;
    }
    while (first != nullptr) {
        Keyframe* next = first->next;
        if (first->matrix != nullptr) free_matrix(first->matrix);
        block_free(first, sizeof(Keyframe));
        first = next;
    }
}

void release_points(AnimationPoints* points) {
    if (points == nullptr) return;
    if (points->sharers > 0) {
        --points->sharers;
        return;
    }
    // The size has to match the allocation, which reserves room for one Vector even when count is
    // 0.
    block_free(points->points, sizeof(Vector) * static_cast<size_t>(std::max(points->count, 1)));
    block_free(points, sizeof(AnimationPoints));
}

void share(Keyframe* first) {
    if (first != nullptr) ++first->sharers;
}

Keyframe* copy_chain(const Keyframe* source) {
    Keyframe* first = nullptr;
    // link is the place where the next key is hung: first itself, then the next field of the
    // latest copy.
    Keyframe** link = &first;
    for (; source != nullptr; source = source->next) {
        auto* key = static_cast<Keyframe*>(block_alloc(sizeof(Keyframe)));
        if (key == nullptr) break;
        *key = *source;
        // Ending the chain at each new key keeps it well formed if a later allocation fails; the
        // result is then a shorter chain.
        key->next = nullptr;
        // The count copied from the source speaks of the source's holders. The new chain has a
        // single one.
        key->sharers = 0;
        if (source->matrix != nullptr) {
            key->matrix = new_matrix();
            *key->matrix = *source->matrix;
        }
        *link = key;
        link = &key->next;
    }
    return first;
}

AnimationPoints* copy_points(const AnimationPoints* source) {
    if (source == nullptr) return nullptr;
    auto* points = static_cast<AnimationPoints*>(block_alloc_zeroed(sizeof(AnimationPoints)));
    if (points == nullptr) return nullptr;
    points->count = source->count;
    points->points = static_cast<Vector*>(block_alloc(sizeof(Vector) * static_cast<size_t>(std::max(source->count, 1))));
    if (points->points == nullptr) {
        block_free(points, sizeof(AnimationPoints));
        return nullptr;
    }
    std::copy_n(source->points, source->count, points->points);
    return points;
}

AnimationNode* copy_node(const AnimationNode* source, AnimationNode* parent, bool share_keys, bool keep_target) {
    AnimationNode* node = new_animation_node();
    if (node == nullptr) return nullptr;
    // The struct assignment below overwrites the child list with the source's, so the new list is
    // set aside and put back. Otherwise both nodes would own one list.
    List* children = node->children;
    *node = *source;
    node->children = children;
    node->parent = parent;
    // The assignment has already copied the key and point pointers. Sharing just counts one more
    // holder, while the other branch replaces them with copies that can change independently.
    if (share_keys) {
        share(node->position_keys);
        share(node->scale_keys);
        share(node->rotation_keys);
        if (node->local_points != nullptr) ++node->local_points->sharers;
    } else {
        node->position_keys = copy_chain(source->position_keys);
        node->scale_keys = copy_chain(source->scale_keys);
        node->rotation_keys = copy_chain(source->rotation_keys);
        node->local_points = copy_points(source->local_points);
    }
    if (!keep_target) node->target = {};
    for (ListNode* n = source->children->next; n != source->children; n = n->next) {
        AnimationNode* child = copy_node(reinterpret_cast<const AnimationNode*>(n->item), node, share_keys, keep_target);
        if (child == nullptr) break;  // the copy stays partial
        list_append(reinterpret_cast<ListItem>(child), node->children);
    }
    return node;
}

}  // namespace

void set_animation_sender(AnimationSender s) { sender = s; }

AnimationNode* new_animation_node() {
    auto* node = static_cast<AnimationNode*>(block_alloc_zeroed(sizeof(AnimationNode)));
    if (node == nullptr) return nullptr;
    node->children = list_new();
    if (node->children == nullptr) {
        block_free(node, sizeof(AnimationNode));
        return nullptr;
    }
    node->matrix = identity_matrix;
    node->last_result = 1;
    return node;
}

int32_t evaluate_animation_node(AnimationNode* node, int32_t time) {
    const int32_t t = wrap_time(time, node->length);
    const Sample position = interpolate(node->position_keys, t, false);
    const Sample scale = interpolate(node->scale_keys, t, false);
    const Sample rotation = interpolate(node->rotation_keys, t, true);
    // A node without scale keys keeps its points' size.
    node->scale = node->scale_keys != nullptr ? scale.value : Vector{FIXED_ONE, FIXED_ONE, FIXED_ONE};

    Matrix m = node->parent != nullptr ? node->parent->matrix : identity_matrix;
    // The x, z, y order matches the one append_key uses for the key matrices. The part turn goes
    // onto the parent's matrix first, and the key's accumulated rotation is multiplied in
    // afterwards.
    matrix_rotate_x(&m, rotation.extra.x);
    matrix_rotate_z(&m, rotation.extra.z);
    matrix_rotate_y(&m, rotation.extra.y);
    if (rotation.key_matrix != nullptr) {
        Matrix turned = m;
        matrix_multiply(rotation.key_matrix, &m, &turned);
        m = turned;
    }
    // m began as a copy of the parent's matrix, position included, so the node's own position has
    // to replace it here.
    set_position(m, node->parent != nullptr ? child_position(node, position.value) : position.value);
    node->matrix = m;
    return t;
}

void set_animation_time(AnimationNode* node, int32_t time) {
    if (node != nullptr) run_node(node, time);
}

void set_animation_frame(AnimationNode* node, int32_t key_time) {
    set_animation_time(node, view_saturate(int64_t{key_time} * 10));
}

int32_t animation_length(const AnimationNode* node) { return node != nullptr ? node->length : 1; }

// The level decides which elements the tree moves: update_animation_points leaves an element alone
// when its source is another level.
void set_animation_level(AnimationNode* node, const ShapeLOD* level) {
    if (node == nullptr) return;
    node->level = level;
    for (ListNode* n = node->children->next; n != node->children; n = n->next) {
        set_animation_level(reinterpret_cast<AnimationNode*>(n->item), level);
    }
}

// Uses the matrix and scale left by the last evaluation, so the time is to be set first. It writes
// only the local field of the instance's points.
void update_animation_points(const AnimationNode* node, ViewElement* element) {
    if (node == nullptr || element == nullptr || element->instance == nullptr) return;
    const ViewInstance* instance = element->instance;
    if (instance->point_table == nullptr || element->source != node->level) return;
    const int s = std::clamp(element->shift, 0, 31);
    const Vector p = position_of(node->matrix);
    // Node positions are in unshifted units while the element's points are shifted down, so the
    // position is brought to their scale. With a shift of 2, 400 becomes 100.
    const Vector base = {p.x >> s, p.y >> s, p.z >> s};
    const AnimationPoints* local = node->local_points;
    const int32_t count = local != nullptr ? std::min(node->point_count, local->count) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t index = int64_t{node->first_point} + i;
        // The instance's table may be shorter than the node's run; indices outside it are passed
        // over, as are null entries.
        if (index < 0 || index >= instance->point_count) continue;
        ViewPoint* point = instance->point_table[index];
        if (point == nullptr) continue;
        const Vector& l = local->points[i];
        // Scaling comes before the turn, so it acts along the node's own axes. A scale of 2048
        // (0.5) takes 100 to 50.
        const Vector scaled = {view_saturate((int64_t{node->scale.x} * l.x) >> 12),
                               view_saturate((int64_t{node->scale.y} * l.y) >> 12),
                               view_saturate((int64_t{node->scale.z} * l.z) >> 12)};
        Vector turned{};
        vector_times_matrix(scaled, turned, &node->matrix);
        point->local = {view_saturate(int64_t{base.x} + turned.x), view_saturate(int64_t{base.y} + turned.y),
                        view_saturate(int64_t{base.z} + turned.z)};
    }
    for (ListNode* n = node->children->next; n != node->children; n = n->next) {
        update_animation_points(reinterpret_cast<const AnimationNode*>(n->item), element);
    }
}

// The copy has no parent, so it becomes a top node wherever the source hung.
AnimationNode* copy_animation(const AnimationNode* node, int share_keys, int keep_target) {
    if (node == nullptr) return nullptr;
    return copy_node(node, nullptr, share_keys != 0, keep_target != 0);
}

// Works children first, popping each from the list before freeing it. The node is not taken out of
// its own parent's list, so a call is meant for a top node or one already detached.
void free_animation(AnimationNode* node) {
    if (node == nullptr) return;
    while (list_count(node->children) > 0) {
        free_animation(reinterpret_cast<AnimationNode*>(list_pop_first(node->children)));
    }
    list_free(node->children);
    release_chain(node->position_keys);
    release_chain(node->scale_keys);
    release_chain(node->rotation_keys);
    release_points(node->local_points);
    block_free(node, sizeof(AnimationNode));
}
