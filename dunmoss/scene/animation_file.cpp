// Reading shape animation files. Every field is read through the token
// reader and checked before use: a malformed, truncated or hostile file
// stops the program with a message naming it, never reads or writes out of
// bounds, and cannot make the reader loop without consuming input.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/animation.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"

namespace {

constexpr char MAGIC[] = "KVRAnimation";
constexpr char END_WORD[] = "End";
constexpr int WORD_SIZE = 256;

// The state of one read. Whatever it made is freed when the read does not
// finish (a fatal error that returns, as in the fuzz targets, included).
class AnimationReader {
public:
    // Takes over the open file, which the destructor closes. The name and level are kept as
    // pointers and must outlive the reader.
    AnimationReader(FileHandle* file, const char* name, const ShapeLOD* level)
        : file_(file), name_(name), level_(level) {}
    // After a successful read first_ is null, so the finished tree survives. After a failed one it
    // still holds the partial tree, which is freed here with its keys and points.
    ~AnimationReader() {
        sfclose(file_);
        free_animation(first_);
        for (AnimationNode* stray : strays_) free_animation(stray);
    }
    AnimationReader(const AnimationReader&) = delete;
    AnimationReader& operator=(const AnimationReader&) = delete;

    AnimationNode* read();

private:
    [[noreturn]] void damaged() { stop("Shape animation file '%s' is damaged", name_); }
    int32_t read_int() {
        int value = 0;
        if (!sfread_int(file_, &value)) damaged();
        return value;
    }
    // Gives 0 without a level or geometry, so read_node then accepts only nodes that move no
    // points.
    int32_t level_point_count() const {
        return level_ != nullptr && level_->geometry != nullptr ? level_->geometry->point_count : 0;
    }
    AnimationNode* read_node(const AnimationNode* previous);
    AnimationNode* parent_for(const AnimationNode* previous, int32_t depth, const char* path);
    // The last key of each of a node's chains (position, scale, rotation),
    // so that a key joins its chain in one step however long it is.
    struct ChainEnds {
        Keyframe* last[3] = {};
    };
    void read_keys(AnimationNode* node);
    void append_key(AnimationNode* node, ChainEnds& ends, char type, int32_t time, int32_t x, int32_t y, int32_t z);
    void rest_frame(AnimationNode* node);
    void local_points(AnimationNode* node);

    FileHandle* file_;
    const char* name_;
    const ShapeLOD* level_;
    int32_t length_ = 0;
    AnimationNode* first_ = nullptr;
    std::vector<AnimationNode*> strays_;  // later top nodes: read, never reachable
};

AnimationNode* AnimationReader::parent_for(const AnimationNode* previous, int32_t depth, const char* path) {
    if (previous == nullptr) {
        // The first node has nothing to hang from.
        if (depth != 1) stop("Shape animation file '%s': first node '%s' has no parent", name_, path);
        return nullptr;
    }
    if (depth > previous->depth + 1) stop("Bad hierarchy definition");
    AnimationNode* parent = const_cast<AnimationNode*>(previous);
    // Climbs from the node read just before. After a node of depth 3, a new depth of 4 takes no
    // step and hangs from that node, while a depth of 2 takes two steps, to the ancestor of depth
    // 1. A depth of 1 climbs past the top and yields null.
    for (int32_t up = previous->depth - depth + 1; up > 0 && parent != nullptr; --up) parent = parent->parent;
    return parent;
}

// Keys are linked in file order without sorting, and interpolate later scans them in that same
// order.
void AnimationReader::append_key(AnimationNode* node, ChainEnds& ends, char type, int32_t time, int32_t x, int32_t y,
                                 int32_t z) {
    auto* key = static_cast<Keyframe*>(block_alloc_zeroed(sizeof(Keyframe)));
    if (key == nullptr) stop("No memory for shape animation keys in '%s'", name_);
    key->time = time;
    Keyframe** chain = &node->position_keys;
    if (type == '0') {
        key->x = x >> 1;
        key->y = y >> 1;
        key->z = z >> 1;
        // Raises the node's shift until each component fits below the limit. A file value of
        // 2097152 is halved to 1048576; a shift of 1 gives 524288, still too large, and 2 gives
        // 262144. The shift only grows from key to key, so it also suits the earlier ones. The
        // 64-bit abs covers the lowest int32 value.
        const auto fits = [&](int32_t v) { return std::abs(int64_t{v >> node->position_shift}) < ANIMATION_POSITION_LIMIT; };
        while (!(fits(key->x) && fits(key->y) && fits(key->z))) ++node->position_shift;
    } else if (type == '1') {
        chain = &node->scale_keys;
        // A file value of 65536 becomes 4096, which is 1.0.
        key->x = x >> 4;
        key->y = y >> 4;
        key->z = z >> 4;
    } else {
        chain = &node->rotation_keys;
        key->x = x;
        key->y = y;
        key->z = z;
    }
    // read_keys lets through only '0', '1' and '2', which keeps the index within 0 to 2. last is a
    // reference, so assigning it below updates ends.
    Keyframe*& last = ends.last[type - '0'];
    Keyframe* previous = last;
    (previous != nullptr ? previous->next : *chain) = key;
    last = key;
    if (type == '2') {
        // Each rotation key holds the rotation accumulated up to it.
        key->matrix = new_matrix();
        *key->matrix = identity_matrix;
        matrix_rotate_x(key->matrix, static_cast<int32_t>(int64_t{x} * 65536 / 360));
        matrix_rotate_z(key->matrix, static_cast<int32_t>(int64_t{z} * 65536 / 360));
        matrix_rotate_y(key->matrix, static_cast<int32_t>(int64_t{y} * 65536 / 360));
        // The first rotation key keeps just its own turn; later ones are multiplied onto the
        // previous key's total. interpolate counts on this when it returns a key's matrix with no
        // extra angles.
        if (previous != nullptr) {
            Matrix accumulated = *key->matrix;
            matrix_multiply(previous->matrix, key->matrix, &accumulated);
            *key->matrix = accumulated;
        }
    }
}

void AnimationReader::read_keys(AnimationNode* node) {
    ChainEnds ends;
    for (;;) {
        int time = 0;
        char word[WORD_SIZE];
        // A failed read stops the load, so a file that ends without an end line cannot keep the
        // loop going.
        if (!sfread_int(file_, &time) || !sfread_token(file_, word, WORD_SIZE)) {
            stop("Unknown Keyframe ID in FKF file");
        }
        // The word has already been read at this point, so a line with time -2 uses up the token
        // after it as well.
        if (time == -2 || std::strcmp(word, END_WORD) == 0) return;
        // Only the first character of the word picks the type.
        const char type = word[0];
        if (type != '0' && type != '1' && type != '2') stop("Unknown Keyframe ID in FKF file");
        int x = 0, y = 0, z = 0;
        if (!sfread_int(file_, &x) || !sfread_int(file_, &y) || !sfread_int(file_, &z)) {
            stop("Unknown Keyframe ID in FKF file");
        }
        append_key(node, ends, type, time, x, y, z);
    }
}

// Finds the first key with time 0, or null when the chain has none; rest_frame then leaves out the
// turn or takes a zero position.
const Keyframe* key_at_zero(const Keyframe* key) {
    while (key != nullptr && key->time != 0) key = key->next;
    return key;
}

// The rest angles turn the node's frame; the rest position is relative to
// the parent's frame.
void AnimationReader::rest_frame(AnimationNode* node) {
    // The matrix arrives as a copy of the parent's, or as the identity for a top node, so these
    // angles are added to the parent's rest rotation.
    const Keyframe* angles = key_at_zero(node->rotation_keys);
    if (angles != nullptr) {
        matrix_rotate_x(&node->matrix, static_cast<int32_t>(int64_t{angles->x} * 65536 / 360));
        matrix_rotate_z(&node->matrix, static_cast<int32_t>(int64_t{angles->z} * 65536 / 360));
        matrix_rotate_y(&node->matrix, static_cast<int32_t>(int64_t{angles->y} * 65536 / 360));
    }
    const Keyframe* rest = key_at_zero(node->position_keys);
    const Vector position = rest != nullptr ? Vector{rest->x, rest->y, rest->z} : Vector{0, 0, 0};
    if (node->parent == nullptr) {
        node->matrix.m[9] = position.x;
        node->matrix.m[10] = position.y;
        node->matrix.m[11] = position.z;
        return;
    }
    Vector turned{};
    vector_times_matrix(position, turned, &node->parent->matrix);
    for (int c = 0; c < 3; ++c) {
        // These elements still hold the parent's position, so adding the turned offset gives the
        // node's own. The parent is already in its rest frame, since it was read before its
        // children.
        node->matrix.m[9 + c] = view_saturate(int64_t{node->matrix.m[9 + c]} + (&turned.x)[c]);
    }
}

// Stores the level's points in the node's rest frame, so that update_animation_points can later
// place them from any pose. It needs the matrix that rest_frame leaves behind.
void AnimationReader::local_points(AnimationNode* node) {
    auto* local = static_cast<AnimationPoints*>(block_alloc_zeroed(sizeof(AnimationPoints)));
    if (local == nullptr) stop("No memory for shape animation points in '%s'", name_);
    local->points = static_cast<Vector*>(
        block_alloc_zeroed(sizeof(Vector) * static_cast<size_t>(std::max(node->point_count, 1))));
    if (local->points == nullptr) {
        block_free(local, sizeof(AnimationPoints));
        stop("No memory for shape animation points in '%s'", name_);
    }
    local->count = node->point_count;
    // Attached before the points are filled in, so the array is freed along with the node.
    node->local_points = local;
    const ViewShape* geometry = level_ != nullptr ? level_->geometry : nullptr;
    if (geometry == nullptr) return;
    const int s = std::clamp(geometry->shift, 0, 31);
    // The matrix position is unshifted and the geometry's points are not. With a shift of 2, a
    // position of 400 becomes 100, and a point at 130 gets an offset of 30.
    const Vector origin = {node->matrix.m[9] >> s, node->matrix.m[10] >> s, node->matrix.m[11] >> s};
    for (int32_t i = 0; i < node->point_count; ++i) {
        const Vector& p = geometry->points[node->first_point + i];
        const Vector d = {view_saturate(int64_t{p.x} - origin.x), view_saturate(int64_t{p.y} - origin.y),
                          view_saturate(int64_t{p.z} - origin.z)};
        // Multiplying from the other side than update_animation_points does applies the transposed
        // rotation, which undoes the turn.
        matrix_times_vector(d, local->points[i], &node->matrix);
    }
}

AnimationNode* AnimationReader::read_node(const AnimationNode* previous) {
    char path[WORD_SIZE];
    char name[WORD_SIZE];
    if (!sfread_token(file_, path, WORD_SIZE)) damaged();
    if (!sfread_string(file_, name, WORD_SIZE)) damaged();
    // This check has to precede the strcpy below, because name can hold far more than the node's
    // field.
    if (std::strlen(name) >= ANIMATION_NAME_SIZE) {
        stop("Shape animation file '%s': node name \"%.40s\" is longer than %d characters", name_, name,
             ANIMATION_NAME_SIZE - 1);
    }
    const int32_t points = read_int();
    const int32_t second = read_int();
    for (int spare = 0; spare < 3; ++spare) read_int();

    // A path such as a.b.c has two dots and gives depth 3.
    const int32_t depth = 1 + static_cast<int32_t>(std::count(path, path + std::strlen(path), '.'));
    AnimationNode* parent = parent_for(previous, depth, path);
    // Nodes move consecutive runs: if the previous one starts at 10 and has 5 points, this one
    // starts at 15. The 64-bit sum lets the range check work without overflow, and passing it
    // means that the later cast to 32 bits keeps the value.
    const int64_t first_point = previous != nullptr ? int64_t{previous->first_point} + previous->point_count : 0;
    if (points < 0 || first_point + points > level_point_count()) {
        stop("Shape animation file '%s': node '%s' moves points %lld to %lld of a level of %d", name_, name,
             static_cast<long long>(first_point), static_cast<long long>(first_point + points) - 1,
             level_point_count());
    }

    AnimationNode* node = new_animation_node();
    // read passes this null on to the caller, and the destructor frees the nodes read so far.
    if (node == nullptr) return nullptr;
    std::strcpy(node->name, name);
    node->length = length_;
    node->level = level_;
    node->depth = depth;
    node->parent = parent;
    node->first_point = static_cast<int32_t>(first_point);
    node->point_count = points;
    node->second_count = second;
    if (previous != nullptr) {
        node->second_offset = view_saturate(int64_t{previous->second_offset} + previous->second_count);
    }
    // Owned before anything more is read, so that nothing leaks on a stop.
    if (parent != nullptr) {
        list_append(reinterpret_cast<ListItem>(node), parent->children);
    } else if (first_ == nullptr) {
        first_ = node;
    } else {
        strays_.push_back(node);
    }
    // rest_frame builds on this copy, so it must be made first. The keys must be read before
    // rest_frame too, and local_points needs the finished matrix.
    if (parent != nullptr) node->matrix = parent->matrix;
    read_keys(node);
    rest_frame(node);
    local_points(node);
    return node;
}

AnimationNode* AnimationReader::read() {
    char word[WORD_SIZE];
    if (!sfread_token(file_, word, WORD_SIZE) || std::strcmp(word, MAGIC) != 0) {
        stop("File '%s' Not Shape Animation File", name_);
    }
    int version = 0;
    if (!sfread_int(file_, &version) || version != 1) stop("Shape animation file is not version 1");
    const int32_t count = read_int();
    read_int();  // spare
    length_ = read_int();
    const AnimationNode* previous = nullptr;
    // A count of 0 or less reads no nodes and ends in a null result. A count larger than the file
    // holds stops at the first failed read.
    for (int32_t i = 0; i < count; ++i) {
        previous = read_node(previous);
        if (previous == nullptr) return nullptr;
    }
    if (first_ == nullptr) return nullptr;
    // Replaces the rest matrices with the pose at time 0. The local points were taken from the
    // rest frames while reading, so they are unaffected. New nodes have no target, so no messages
    // go out.
    set_animation_time(first_, 0);
    AnimationNode* result = first_;
    // Hands the tree to the caller; left in place, it would be freed by the destructor.
    first_ = nullptr;
    return result;
}

}  // namespace

AnimationNode* load_shape_animation(const ShapeLOD* level, const char* file_name) {
    if (file_name == nullptr) return nullptr;
    FileHandle* file = sfopen(shape_dir(), file_name, "rb");
    if (file == nullptr) return nullptr;
    // From here on the reader owns the file and closes it when this function returns, whether or
    // not a tree came out.
    AnimationReader reader(file, file_name, level);
    return reader.read();
}
