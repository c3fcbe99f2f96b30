// Animate: key-frame animated objects. Links name animations of the object's
// shape; a three-slot queue says what plays after the current one.
#include "sim/objects/animate.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/animation.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_normals.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/objects/animate_local.h"

// Plays key-frame animations on objects derived from A_mobile. Animations are loaded once per file
// into a cache, and an object's links hold private copies, since the playing time lives in the
// node. The queue is a ring with a current slot and the slots waiting after it; the update handler
// advances time and moves along the ring, and the draw handler applies the current link's node to
// the shape instance. Creation allocates the links and resets the queue, which fd_read and the
// other methods rely on. Destruction frees the copies, while free_animations frees the cached
// originals.
ClassRecord* class_animate = nullptr;

namespace {

constexpr uint32_t SMOOTH_SHADING = 0x20;
constexpr int NAME_BUFFER = 256;

// The loaded node is the master: it is copied, never played itself, and belongs to the cache.
struct CachedAnimation {
    std::string file;
    AnimationNode* loaded;
};

std::vector<CachedAnimation>& animation_cache() {
    static std::vector<CachedAnimation> cache;
    return cache;
}

WorldData& world_of(AnimateData& data) { return data.amobile.mobile.world; }

// Frees the node copy alone; the link itself belongs to the list that holds it.
void free_link(AnimLink* link) {
    if (link != nullptr && link->playing != nullptr) free_animation(link->playing);
}

}  // namespace

// Requires A_mobile data as well as Animate in the class chain, so callers may use both parts
// after one null check.
AnimateData* animate_data(int32_t id) {
    AnimateData* data = instance_as<AnimateData>(id);
    if (data == nullptr || amobile_data(id) == nullptr) return nullptr;
    const ObjectRecord* record = object_record(id);
    for (const ClassRecord* c = record->object_class; c != nullptr; c = c->parent)
        if (c == class_animate) return data;
    return nullptr;
}

// The cache is searched by file name, and the shape is used only when the file is first loaded. A
// failed load is not cached, so a later call tries again. The caller owns the copy returned.
AnimationNode* load_animation(const ShapeLOD* shape, const char* animation_file) {
    if (shape == nullptr || animation_file == nullptr || animation_file[0] == '\0') return nullptr;
    std::vector<CachedAnimation>& cache = animation_cache();
    const CachedAnimation* found = nullptr;
    for (const CachedAnimation& c : cache)
        if (c.file == animation_file) found = &c;
    if (found == nullptr) {
        AnimationNode* loaded = load_shape_animation(shape, animation_file);
        if (loaded == nullptr) return nullptr;
        cache.push_back({animation_file, loaded});
        // Taken after the push, which may move the vector's elements.
        found = &cache.back();
    }
    return copy_animation(found->loaded, 1, 0);
}

void free_animations() {
    for (CachedAnimation& c : animation_cache()) free_animation(c.loaded);
    animation_cache().clear();
}

// A file that gives no animation is fatal here. Links are held by pointer, so those already in the
// queue stay valid as the list grows.
void add_animation_link(AnimateData* object, const char* animation_file, const char* link_name) {
    if (object == nullptr || object->links == nullptr) return;
    AnimationNode* playing = load_animation(world_of(*object).shape, animation_file);
    if (playing == nullptr)
        stop(" read_link_file problem lf<%s> anim<%s>", animation_file != nullptr ? animation_file : "",
             link_name != nullptr ? link_name : "");
    auto link = std::make_unique<AnimLink>();
    link->name = link_name != nullptr && link_name[0] != '\0' ? link_name : ANIMATE_DEFAULT_LINK;
    link->file = animation_file;
    link->playing = playing;
    object->links->items.push_back(std::move(link));
    // The newest link becomes the current one: after adding three in a row, the third is set to
    // play.
    if (object->current != nullptr) object->current->link = object->links->items.back().get();
}

// With duplicate names the link added first wins.
AnimLink* find_animation(AnimateData* object, const char* name) {
    if (object == nullptr || object->links == nullptr || name == nullptr) return nullptr;
    for (const auto& link : object->links->items)
        if (link->name == name) return link.get();
    return nullptr;
}

// Searches from the next slot round to the current one, which is never overwritten. With three
// slots, current 1 and next 2, it tries 2, then 0, and stops. The answer is 0 when both are taken.
int queue_animation(AnimateData* object, const AnimSlot& entry) {
    if (object == nullptr) return 0;
    for (int32_t i = object->next_index; i != object->current_index; i = (i + 1) % ANIMATE_QUEUE_SLOTS) {
        // A bad start index ends the search before the array is touched.
        if (i < 0 || i >= ANIMATE_QUEUE_SLOTS) return 0;
        if (object->queue[i].link == nullptr) {
            object->queue[i] = entry;
            return 1;
        }
    }
    return 0;
}

// Empties the waiting slots only; the current animation and both indexes stay, so play goes on.
void clear_animation_queue(AnimateData* object) {
    if (object == nullptr) return;
    for (int32_t i = object->next_index; i != object->current_index; i = (i + 1) % ANIMATE_QUEUE_SLOTS) {
        if (i < 0 || i >= ANIMATE_QUEUE_SLOTS) return;
        object->queue[i] = AnimSlot{nullptr, 0, 0};
    }
}

// Leaves slot 0 current, looping and without a link, ready for add_animation_link to fill. The
// links themselves are kept.
void reset_animation_queue(AnimateData* object) {
    if (object == nullptr) return;
    for (AnimSlot& slot : object->queue) slot = AnimSlot{nullptr, 0, 0};
    object->current_index = 0;
    object->next_index = 1;
    object->current = &object->queue[0];
    object->current->loop = 1;
}

void randomize_animation_phase(AnimateData* object) {
    if (object == nullptr || !object->animated || object->current == nullptr || object->current->link == nullptr)
        return;
    AnimationNode* node = object->current->link->playing;
    if (node == nullptr) return;
    const int64_t length = int64_t{animate_length(node)};
    // Scales the length by the random value in 64 bits: length 2000 and value 32767 give time 999.
    set_animation_time(node, static_cast<int32_t>(length * next_random_value() / 65535));
}

// Brings the length to the scale of the node's time, against which animate_step compares it.
int32_t animate_length(const AnimationNode* node) { return 10 * animation_length(node); }

// Answers 0 when not animated, when no link is current, or when a non-looping animation has
// reached its end with nothing taking over; otherwise 1. The delay runs down to 0 even without a
// link.
int32_t animate_step(AnimateData& data, int32_t ft) {
    if (!data.animated) return 0;
    data.delay = static_cast<int32_t>(std::max<int64_t>(int64_t{data.delay} - ft, 0));
    if (data.current == nullptr || data.current->link == nullptr) return 0;
    AnimationNode* node = data.current->link->playing;
    if (node == nullptr) return 1;
    int64_t t = int64_t{node->time} + ft;
    const int64_t length = animate_length(node);
    int32_t result = 1;
    AnimSlot& next = data.queue[data.next_index];
    // A waiting entry takes over once the current animation has run past its end, or at once if it
    // is marked cut_in. This comes before the loop test, so a looping animation also gives way.
    if (next.link != nullptr && (t > length || next.cut_in)) {
        // Carries the overrun into the next animation: time 1020 of length 1000 starts it at 20. A
        // cut at 300 would give -700 and starts at 1 instead.
        t = std::max<int64_t>(t - length, 1);
        // A null link marks the slot as free for queue_animation.
        data.current->link = nullptr;
        data.current->cut_in = 0;
        data.current_index = data.next_index;
        data.next_index = (data.current_index + 1) % ANIMATE_QUEUE_SLOTS;
        // The pointer and current_index name the same slot and must change together.
        data.current = &data.queue[data.current_index];
        node = data.current->link->playing;
        if (node == nullptr) return 1;
    } else if (t > length && data.current->loop == 0) {
        // Holds just short of the end: length 1000 stops at 999.
        t = length - 1;
        result = 0;
    }
    if (t < 0) stop("negative frame count %d", static_cast<int>(t));
    // Without a shape instance the time is not stored, so the node stays where it was.
    if (world_of(data).instance != nullptr) set_animation_time(node, static_cast<int32_t>(t));
    return result;
}

namespace {

intptr_t animate_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AnimateData* data = animate_data(id);
    if (data == nullptr) stop("unsafe data at %s:%d\n", "Sim\\Animate", __LINE__);
    return animate_step(*data, frame_delta);
}

intptr_t animate_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AnimateData* data = animate_data(id);
    if (data == nullptr) stop("unsafe data at %s:%d\n", "Sim\\Animate", __LINE__);
    if (!data->animated) return class_chain_send1(class_a_mobile, id);
    WorldData& world = world_of(*data);
    if (world.shape == nullptr) return 1;
    // Remembered because the update below may switch the instance to another detail level.
    const ShapeLOD* before = world.instance != nullptr ? world.instance->source : nullptr;
    const Vector position{world.base.x, world.base.y, world.base.z};
    world.instance = update_shape_instance_own_points(world.shape, position, world.orientation, world.instance);
    if (world.instance == nullptr) return 1;
    world.instance->owner = id;
    // Replaces the low eight bits and keeps the rest: flags 0x1234 with render flags 0x20 become
    // 0x1220.
    world.instance->flags = (world.instance->flags & ~0xFFu) | (world.render_flags & 0xFFu);
    const AnimLink* link = data->current != nullptr ? data->current->link : nullptr;
    const ShapeLOD* source = world.instance->source;
    // Only a level with no further level after it in the list is animated; the others are drawn
    // without key frames.
    if (link != nullptr && link->playing != nullptr && source != nullptr && source->next == nullptr) {
        // The node must match the level in use before its points are written to the instance.
        if (link->playing->level != source) set_animation_level(link->playing, source);
        update_animation_points(link->playing, world.instance);
        // The points have just moved, so the normals are worked out again on each draw.
        if (world.render_flags & SMOOTH_SHADING) refresh_element_normals(world.instance);
    } else if (source != before && (world.render_flags & SMOOTH_SHADING)) {
        // Without animated points, a change of level is the only reason to renew the normals.
        refresh_element_normals(world.instance);
    }
    return 1;
}

// The next token of the body, empty quotes included; false when none is left.
bool body_token(RecordBody* body, char* buffer, int size) {
    // Progress is judged by the reading position, because an empty quoted token leaves nothing in
    // the buffer to test.
    const int32_t before = body->position;
    reader_read_token(body, buffer, size);
    return body->position != before;
}

// Links can come from a link file named after ":Anim", and from pairs listed in the body after
// ":fkf". The parent reads its own fields first, and the object is attached once its links are in
// place.
intptr_t animate_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_a_mobile, id, reader);
    AnimateData* data = animate_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (data == nullptr || body == nullptr) return id;
    if (data->links == nullptr) stop("a->anims NULL in animate fd_read");
    char name[NAME_BUFFER];
    char file[NAME_BUFFER];
    if (reader_find_key(body, ":Anim") && body_token(body, file, sizeof file)) {
        data->links->link_file = file;
        read_anim_file(data, file);
    }
    int32_t count = 0;
    if (reader_find_key(body, ":fkf") && body_next_int(body, &count)) {
        data->link_count = count;
        data->animated = 1;
        for (int32_t i = 0; i < count; ++i) {
            // Each pair is link name, then file, so a count of 3 reads up to six tokens. Running
            // out of tokens ends the list early, and an empty file name adds no link.
            if (!body_token(body, name, sizeof name) || !body_token(body, file, sizeof file)) break;
            if (file[0] != '\0') add_animation_link(data, file, name);
        }
    }
    attach_object(id);
    return id;
}

// Keeps the links but turns animation off, so drawing falls back to the parent's method.
intptr_t animate_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_mobile, id);
    AnimateData* data = animate_data(id);
    if (data == nullptr) return 0;
    reset_animation_queue(data);
    data->animated = 0;
    return id;
}

intptr_t animate_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_mobile, id);
    AnimateData* data = animate_data(id);
    if (data == nullptr) return 0;
    // The object owns this list through a plain pointer; animate_destroy deletes it. If memory
    // runs out, the object is killed and the answer is 0.
    data->links = new (std::nothrow) AnimLinks();
    if (data->links == nullptr) {
        kill_object(id);
        return 0;
    }
    reset_animation_queue(data);
    return id;
}

// Releases the links before the parent's destroy runs, while the object's data can still be
// reached.
intptr_t animate_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (AnimateData* data = animate_data(id)) {
        if (data->links != nullptr) {
            for (auto& link : data->links->items) free_link(link.get());
            delete data->links;
            data->links = nullptr;
        }
        // The slots point into the list just deleted, so they are cleared with it.
        for (AnimSlot& slot : data->queue) slot.link = nullptr;
        data->current = nullptr;
    }
    return class_chain_send1(class_a_mobile, id);
}

}  // namespace

// class_a_mobile must be set up before this, as it is the parent class here and the handlers chain
// to it.
int init_animate_class() {
    class_animate = create_class(sizeof(ClassRecord), "Animate", sizeof(AnimateData), class_a_mobile);
    ClassRecord* c = class_animate;
    declare_method(c, "update", 1, animate_update);
    declare_method(c, "draw", 1, animate_draw);
    declare_method(c, "fd_read", 2, animate_fd_read);
    declare_method(c, "reset", 1, animate_reset);
    declare_method(c, "create", 1, animate_create);
    declare_method(c, "load_state", 2, animate_load_state);
    declare_method(c, "save_state", 2, animate_save_state);
    declare_method(c, "destroy", 1, animate_destroy);
    declare_method(c, "draw_debug", 3, animate_draw_debug);
    declare_method(c, "video_record", 2, animate_video_record);
    declare_method(c, "video_replay", 2, animate_video_replay);
    declare_method(c, "detail_debug_overlay", 3, animate_detail_debug_overlay);
    return 1;
}
