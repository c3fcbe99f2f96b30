// Animated cultural objects in network play: the announcement letter, the
// ghost it makes, the ghost's step, and the animation switch letter.
#include <cstring>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/animation.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/world_local.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/animate_local.h"
#include "sim/objects/common.h"
#include "sim/scenery/animcult_local.h"
#include "sim/objects/letter_bytes.h"
#include "sim/scenery/wrecks.h"

namespace {


// Packs and unpacks two fixed-layout letters. fill_animcult_letter and read_ghost_letter are
// mirror images and must change together, since both rely on the same byte offsets. An incoming
// announcement is checked in full, shape and animations included, before new_animcult_ghost
// creates an object. From then on the ghost runs on its own silence countdown, stepping its
// animation each update until the time is used up. Animation switches travel separately as a short
// text that ends up in the set_anim message.
constexpr int32_t ANNOUNCE_FLAGS = 4;
constexpr int32_t MESSAGE_FLAGS = 1;
constexpr int32_t MESSAGE_SHARE = 0;  // never dropped: a lost "DYING" is never sent again
// Two bits hold 0 to 3; the reader refuses 3.
constexpr uint32_t FLAG_SIDE = 3;
constexpr uint32_t FLAG_BIG = 4;
constexpr uint32_t STATE_NORMAL = 1;
constexpr uint32_t STATE_DYING = 2;
constexpr const char* NO_SHAPE = "nil";
constexpr const char* NO_SHAPE_OTHER = "(null)";

// Byte offsets, not aligned, hence the put and get helpers. The twelve matrix words fill bytes 22
// to 69, a name takes 13 bytes (82 + 13 = 95), and the state at 129 ends at 133, the letter
// length. AT_TEXT belongs to the object message letter, which shares the first three fields: 10 +
// 13 = 23.
enum Offset : int {
    AT_TYPE = 0, AT_SENDER = 4, AT_ID = 8, AT_POSITION = 10, AT_MATRIX = 22, AT_SHAPE = 82, AT_FLAGS = 95,
    AT_OBTYPE = 101, AT_NORMAL = 103, AT_DYING = 116, AT_STATE = 129, AT_TEXT = 10,
};

// The text returned belongs to the link, so it must be used before the link goes away. A missing
// link yields "NULL", which add_links takes as no animation.
const char* animation_file(AnimateData& animate, const char* name) {
    const AnimLink* link = find_animation(&animate, name);
    return link != nullptr ? link->file.c_str() : ANIMCULT_NO_ANIMATION;
}

bool is_current(const AnimateData& animate, const char* name) {
    return animate.animated && animate.current != nullptr && animate.current->link != nullptr &&
           animate.current->link->name == name;
}

// One current link has one name, so the result is 0, 1 or 2. Objects that answer is_cultural
// report 0 whatever they play.
uint32_t animation_state(int32_t id, AnimateData& animate) {
    if (!animate.animated || send1(id, animcult_messages.is_cultural) != 0) return 0;
    return (is_current(animate, ANIMCULT_NORMAL) ? STATE_NORMAL : 0) |
           (is_current(animate, ANIMCULT_DYING) ? STATE_DYING : 0);
}

// Both spellings are accepted on reading, though fill_animcult_letter writes only "nil".
bool no_shape_name(const char* name) {
    return std::strcmp(name, NO_SHAPE) == 0 || std::strcmp(name, NO_SHAPE_OTHER) == 0;
}

// The ghost's description, read and checked before anything is made.
struct GhostLetter {
    int32_t sender, remote_id;
    int32_t position[3];
    Matrix matrix;
    char shape[ANIMCULT_NAME_FIELD];
    char normal[ANIMCULT_NAME_FIELD];
    char dying[ANIMCULT_NAME_FIELD];
    int32_t side, type, big;
    uint32_t state;
};

// The length is tested before the first byte is fetched, so a short letter is not read past its
// end. On false the output may be partly filled and must be dropped.
bool read_ghost_letter(const uint8_t* letter, int32_t length, GhostLetter& out) {
    if (letter == nullptr || length < ANIMCULT_LETTER_LENGTH || get32(letter) != NEW_ANIMCULT_GHOST_LETTER) return false;
    if (!get_name(letter + AT_SHAPE, ANIMCULT_NAME_FIELD, out.shape) ||
        !get_name(letter + AT_NORMAL, ANIMCULT_NAME_FIELD, out.normal) ||
        !get_name(letter + AT_DYING, ANIMCULT_NAME_FIELD, out.dying))
        return false;
    const auto flags = static_cast<uint32_t>(get32(letter + AT_FLAGS));
    out.side = static_cast<int32_t>(flags & FLAG_SIDE);
    out.big = (flags & FLAG_BIG) != 0 ? 1 : 0;
    // The sign is restored from 16 bits, so 0xFFFF becomes -1 and fails the range test below.
    out.type = static_cast<int16_t>(get16(letter + AT_OBTYPE));
    if (out.side > 2 || out.type < 0 || out.type >= OBTYPE_COUNT) return false;
    out.sender = get32(letter + AT_SENDER);
    out.remote_id = static_cast<int32_t>(get16(letter + AT_ID));
    for (int i = 0; i < 3; ++i) out.position[i] = get32(letter + AT_POSITION + 4 * i);
    for (int i = 0; i < 12; ++i) out.matrix.m[static_cast<size_t>(i)] = get32(letter + AT_MATRIX + 4 * i);
    out.state = static_cast<uint32_t>(get32(letter + AT_STATE));
    return true;
}

// An animation file from outside is tried only when it loads for the shape:
// a link to one that does not stops the program.
bool animation_loads(const ShapeLOD* shape, const char* file) {
    // "NULL" passes before the shape is looked at, so an object with neither shape nor animations
    // is still accepted.
    if (std::strcmp(file, ANIMCULT_NO_ANIMATION) == 0) return true;
    // Only a bare file name is taken: a slash, backslash or colon would let the letter point into
    // another directory.
    if (!has_extension(file, ".fkf") || std::strpbrk(file, "/\\:") != nullptr) return false;
    // The animation is loaded as a trial and freed at once; add_links makes the lasting link
    // later.
    AnimationNode* playing = load_animation(shape, file);
    if (playing == nullptr) return false;
    free_animation(playing);
    return true;
}

void add_links(AnimateData& animate, const GhostLetter& in) {
    if (animate.links == nullptr) animate.links = new AnimLinks();
    if (std::strcmp(in.dying, ANIMCULT_NO_ANIMATION) != 0) add_animation_link(&animate, in.dying, ANIMCULT_DYING);
    if (std::strcmp(in.normal, ANIMCULT_NO_ANIMATION) != 0) add_animation_link(&animate, in.normal, ANIMCULT_NORMAL);
    // The queue is reset before the current slot is written through its pointer. A state of 0
    // leaves the slot as the reset made it.
    reset_animation_queue(&animate);
    animate.animated = 1;
    if (in.state == STATE_NORMAL) *animate.current = AnimSlot{find_animation(&animate, ANIMCULT_NORMAL), 1, 1};
    else if (in.state == STATE_DYING) *animate.current = AnimSlot{find_animation(&animate, ANIMCULT_DYING), 0, 1};
}

}  // namespace

// On 0 the buffer may already be partly written, so it must be sent only after a 1. Ghosts are
// refused because their owner announces them.
int fill_animcult_letter(int32_t id, uint8_t* letter) {
    AnimcultData* data = animcult_data(id);
    if (data == nullptr || letter == nullptr || data->animate.amobile.ghost) return 0;
    AnimateData& animate = data->animate;
    const WorldData& world = animcult_world(*data);
    // Bytes 70 to 81, 99 and 100 are not written below; clearing first sends them as zeros instead
    // of leftovers from the caller's buffer.
    std::memset(letter, 0, ANIMCULT_LETTER_LENGTH);
    put32(letter + AT_TYPE, NEW_ANIMCULT_GHOST_LETTER);
    put32(letter + AT_SENDER, static_cast<uint32_t>(local_player_id));
    put16(letter + AT_ID, static_cast<uint32_t>(id));
    const int32_t position[3] = {world.base.x, world.base.y, world.base.z};
    for (int i = 0; i < 3; ++i) put32(letter + AT_POSITION + 4 * i, static_cast<uint32_t>(position[i]));
    const Matrix& matrix = world.orientation != nullptr ? *world.orientation : world.matrix;
    for (int i = 0; i < 12; ++i) put32(letter + AT_MATRIX + 4 * i, static_cast<uint32_t>(matrix.m[static_cast<size_t>(i)]));
    const char* shape = world.shape != nullptr ? world.shape->name : NO_SHAPE;
    if (!put_name(letter + AT_SHAPE, ANIMCULT_NAME_FIELD, shape) ||
        !put_name(letter + AT_NORMAL, ANIMCULT_NAME_FIELD, animation_file(animate, ANIMCULT_NORMAL)) ||
        !put_name(letter + AT_DYING, ANIMCULT_NAME_FIELD, animation_file(animate, ANIMCULT_DYING)))
        return 0;
    const CommonRecord& common = animate.amobile.common;
    put32(letter + AT_FLAGS, (static_cast<uint32_t>(common.side) & FLAG_SIDE) | (data->big ? FLAG_BIG : 0));
    put16(letter + AT_OBTYPE, static_cast<uint32_t>(common.type));
    put32(letter + AT_STATE, animation_state(id, animate));
    return 1;
}

// Answers with the object's id only when the letter went out, and 0 otherwise. The update count
// restarts even if the letter cannot be built.
intptr_t animcult_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t) {
    AnimcultData* data = animcult_data(id);
    if (data == nullptr || data->animate.amobile.ghost) return 0;
    data->animate.amobile.update_count = 0;
    uint8_t letter[ANIMCULT_LETTER_LENGTH];
    if (!fill_animcult_letter(id, letter)) {
        debug_trace("NETWARN", "object %d has a name too long for its letter: not announced", id);
        return 0;
    }
    return send_ghost_letter(static_cast<int32_t>(player), letter, ANIMCULT_LETTER_LENGTH, ANNOUNCE_FLAGS,
                             ANNOUNCE_SHARE) != 0
               ? id
               : 0;
}

// The checks run from cheap to costly: fields, shape file, then a trial load of both animations.
// Each refusal comes before new_object, so there is nothing to undo.
int32_t new_animcult_ghost(const uint8_t* letter, int32_t length) {
    GhostLetter in{};
    if (class_cultural == nullptr || !read_ghost_letter(letter, length, in)) {
        debug_trace("NETWARN", "animcult letter refused");
        return 0;
    }
    ShapeLOD* shape = nullptr;
    if (!no_shape_name(in.shape)) {
        // The order of the two tests matters: get_shape is reached only for a name whose file was
        // found.
        if (!letter_shape_exists(in.shape) || (shape = get_shape(in.shape)) == nullptr) {
            debug_trace("NETWARN", "animcult letter names no shape file <%s>", in.shape);
            return 0;
        }
    }
    if (!animation_loads(shape, in.normal) || !animation_loads(shape, in.dying)) {
        debug_trace("NETWARN", "animcult letter names an animation that does not load");
        return 0;
    }
    // The ghost is made as a Cultural whatever class the sender's object has; the letter does not
    // carry the class.
    const int32_t id = new_object(class_cultural);
    AnimcultData* data = animcult_data(id);
    if (data == nullptr) return 0;
    AMobileData& amobile = data->animate.amobile;
    amobile.ghost = 1;
    amobile.owning_player = in.sender;
    amobile.remote_id = in.remote_id;
    amobile.update_count = 0;
    WorldData& world = animcult_world(*data);
    world.base.x = in.position[0];
    world.base.y = in.position[1];
    world.base.z = in.position[2];
    world.matrix = in.matrix;
    // The orientation must point at the matrix inside this object, not at the letter's copy, which
    // ends with this function.
    world.orientation = &world.matrix;
    world.shape = shape;
    amobile.common.side = in.side;
    amobile.common.type = in.type;
    data->big = in.big;
    add_links(data->animate, in);
    set_object_extents(id);
    attach_object(id);
    video_record_object(id);
    // 4500 centiseconds, so 45 seconds until animcult_update_ghost gives the ghost up, unless the
    // time is set anew.
    amobile.silence_time = ANIMCULT_GHOST_SILENCE;
    bind_remote_id(in.remote_id, in.sender, id);
    return id;
}

intptr_t animcult_update_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AnimcultData* data = animcult_data(id);
    if (data == nullptr || !data->animate.amobile.ghost) return 0;
    AMobileData& amobile = data->animate.amobile;
    amobile.silence_time -= frame_delta;
    ++amobile.update_count;
    if (amobile.silence_time <= 0) {
        // Returns straight after the kill message, so nothing below touches the dying ghost.
        send1(id, animcult_messages.kill_ghost);
        return id;
    }
    animate_step(data->animate, frame_delta);
    WorldData& world = animcult_world(*data);
    if (world.instance != nullptr)
        move_view_element(world.instance, Vector{world.base.x, world.base.y, world.base.z}, world.orientation);
    // True when the low four bits of id and frame counter agree, which is one frame in 16. Id 37
    // ends in 5, so it is served on frames 5, 21, 37; other ids fall on other frames and the work
    // is spread.
    if (((static_cast<uint32_t>(id) ^ graphics_state.frame_counter) & 15u) == 0)
        send1(id, animcult_messages.terr_block_update);
    return id;
}

void send_object_message(int32_t id, const char* text) {
    uint8_t letter[OBJECT_MESSAGE_LENGTH] = {};
    put32(letter + AT_TYPE, OBJECT_MESSAGE_LETTER);
    put32(letter + AT_SENDER, static_cast<uint32_t>(local_player_id));
    put16(letter + AT_ID, static_cast<uint32_t>(id));
    // The field holds 12 characters and the terminator. A longer text is dropped without a letter.
    if (!put_name(letter + AT_TEXT, OBJECT_MESSAGE_LENGTH - AT_TEXT, text)) return;
    send_letter(0, OBJECT_MESSAGE_LETTER, letter, OBJECT_MESSAGE_LENGTH, MESSAGE_FLAGS, MESSAGE_SHARE);
}

intptr_t animcult_object_message(int32_t ghost, const uint8_t* letter, int32_t length) {
    if (letter == nullptr || length < OBJECT_MESSAGE_LENGTH || get32(letter) != OBJECT_MESSAGE_LETTER) return 0;
    char text[OBJECT_MESSAGE_LENGTH - AT_TEXT];
    if (!get_name(letter + AT_TEXT, OBJECT_MESSAGE_LENGTH - AT_TEXT, text)) return 0;
    // The text lives in this call's buffer, so a set_anim method that wants to keep it must copy
    // it.
    return send2(ghost, animcult_messages.set_anim, reinterpret_cast<intptr_t>(text));
}
