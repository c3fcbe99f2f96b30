// The state of an animation's nodes as text: flags, then what they announce
// (time, rotation words, position, scale), with counts of the unchanged
// nodes between.
#include <algorithm>
#include <cinttypes>
#include <climits>

#include "dunmoss/scene/animation.h"

namespace {

// Writes an animation tree as text and reads it back, both walking the nodes depth first in child
// order, so a tree being loaded needs the shape of the one saved. A node with change flags gets a
// record of flags and values, while the others are merely counted. One counter, passed by
// reference, runs through the whole recursion: saving counts the nodes since the last record, that
// one included, and loading counts down until the next record is due. A flagged node followed by
// two unchanged ones thus closes with a 3.
void save_node(const AnimationNode* node, long& counter, FILE* out) {
    const uint32_t flags = node->change_flags;
    if (flags != 0) {
        if (counter != 0) {
            std::fprintf(out, "%ld\n", counter);
            counter = 0;
        }
        std::fprintf(out, "%d ", static_cast<int>(flags));
        if (flags & ANIMATION_TIME_CHANGED) {
            std::fprintf(out, "%d ", (flags & ANIMATION_TIME_IN_TENTHS) ? node->time : node->frame);
        }
        if (flags & ANIMATION_ROTATION_CHANGED) {
            for (int i = 0; i < MATRIX_ROTATION_SIZE; ++i) std::fprintf(out, "%d ", node->matrix.m[i]);
        }
        if (flags & ANIMATION_POSITION_CHANGED) {
            std::fprintf(out, "%d %d %d ", node->matrix.m[9], node->matrix.m[10], node->matrix.m[11]);
        }
        if (flags & ANIMATION_SCALE_CHANGED) {
            std::fprintf(out, "%d %d %d ", node->scale.x, node->scale.y, node->scale.z);
        }
    }
    ++counter;
    for (ListNode* n = node->children->next; n != node->children; n = n->next) {
        save_node(reinterpret_cast<const AnimationNode*>(n->item), counter, out);
    }
}

bool read_ints(FILE* in, int32_t* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (std::fscanf(in, "%" SCNd32, &values[i]) != 1) return false;
    }
    return true;
}

// Reads a record when counter is 0 and otherwise uses up one node of the current run. A node
// without a time of its own takes its parent's result. After a failure the nodes already visited
// keep their new state.
bool load_node(AnimationNode* node, int32_t parent_time, long& counter, FILE* in) {
    int32_t flags = 0;
    if (counter == 0 && !read_ints(in, &flags, 1)) return false;
    int64_t time = parent_time;
    if (flags & ANIMATION_TIME_CHANGED) {
        int32_t t = 0;
        if (!read_ints(in, &t, 1)) return false;
        // Frames become tenths in 64 bits: 300000000 frames give 3000000000, which the clamp below
        // brings to 2147483647.
        time = (flags & ANIMATION_TIME_IN_TENTHS) ? t : int64_t{t} * 10;
    }
    const int32_t result = evaluate_animation_node(node, static_cast<int32_t>(std::clamp<int64_t>(time, INT32_MIN, INT32_MAX)));
    // Read after the evaluation, so that the stored words replace whatever it left in the matrix.
    if ((flags & ANIMATION_ROTATION_CHANGED) && !read_ints(in, node->matrix.m.data(), MATRIX_ROTATION_SIZE)) return false;
    if ((flags & ANIMATION_POSITION_CHANGED) && !read_ints(in, node->matrix.m.data() + 9, 3)) return false;
    if ((flags & ANIMATION_SCALE_CHANGED) && !read_ints(in, &node->scale.x, 3)) return false;
    if (counter == 0 && std::fscanf(in, "%ld", &counter) != 1) return false;
    node->time = result;
    node->frame = result / 10;
    --counter;
    for (ListNode* n = node->children->next; n != node->children; n = n->next) {
        if (!load_node(reinterpret_cast<AnimationNode*>(n->item), result, counter, in)) return false;
    }
    return true;
}

}  // namespace

void save_animation_state(AnimationNode* node, FILE* stream) {
    if (node == nullptr || stream == nullptr) return;
    // Forces a record for the root, because the loader starts with counter at 0 and expects one
    // there.
    node->change_flags |= ANIMATION_TIME_CHANGED | ANIMATION_TIME_IN_TENTHS;
    long counter = 0;
    save_node(node, counter, stream);
    std::fprintf(stream, "%ld\n", counter);
}

int load_animation_state(AnimationNode* node, FILE* stream) {
    if (node == nullptr || stream == nullptr) return 0;
    long counter = 0;
    return load_node(node, 0, counter, stream) ? 1 : 0;
}
