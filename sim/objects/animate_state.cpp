// Animate's state text, replay records, debug read-outs and link files.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/animation.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/common/game_setup.h"
#include "sim/common/text_helpers.h"
#include "sim/objects/animate_local.h"

namespace {

// Writes an Animate object's links and queue to a text stream and rebuilds them from it, one value
// after another, so the save and load handlers must keep the same order. Both let the A_mobile
// handler go first, since its part comes first in the stream. The replay pair carries less:
// position, matrix and the time of the current animation. The two debug handlers draw the same
// queue state on screen, and the link file reader fills an object's links from a name and file
// list.
constexpr int NAME_BUFFER = 1024;
constexpr int DEBUG_LINE = 12;  // pixels between read-out lines
constexpr const char* LOAD_STATE = "animate_load_state";

[[noreturn]] void unreadable(const char* what) { stop("%s: unreadable %s", LOAD_STATE, what); }

// The next non-empty line: names are written one to a line, after numbers
// whose line end is still to come.
bool read_name(FileHandle* file, std::string& out) {
    char line[NAME_BUFFER];
    // A number read just before leaves the rest of its line behind, so the first line read here
    // may be empty and the name comes on the second. Three blank lines in a row count as failure.
    for (int tries = 0; tries < 3; ++tries) {
        if (!sfread_line(file, line, sizeof line)) return false;
        size_t n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == ' ' || line[n - 1] == '\t')) line[--n] = '\0';
        const char* start = line;
        while (*start == ' ' || *start == '\t') ++start;
        if (*start != '\0') {
            out = start;
            return true;
        }
    }
    return false;
}

int32_t read_number(FileHandle* file, const char* what) {
    int value = 0;
    if (!sfread_int(file, &value)) unreadable(what);
    return value;
}

// Null covers both cases: no current slot, and a current slot that is empty.
const AnimLink* current_link(const AnimateData& data) {
    return data.current != nullptr ? data.current->link : nullptr;
}

}  // namespace

intptr_t animate_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    AnimateData* data = animate_data(id);
    if (data == nullptr || class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    // Lets the reference below bind to an empty list when the object has no links; the list holds
    // unique_ptr items and cannot be copied. The count is then written as 0.
    static const decltype(AnimLinks::items) none;
    const auto& links = data->links != nullptr ? data->links->items : none;
    bool ok = world_printf(out, "%ld\n", static_cast<long>(links.size()));
    for (const auto& link : links) ok = ok && world_printf(out, "%s\n%s\n", link->name.c_str(), link->file.c_str());
    // Slots are written by link name because the pointers mean nothing in another run. An empty
    // slot gets the "Noanim" name instead.
    for (const AnimSlot& slot : data->queue)
        ok = ok && world_printf(out, "%s\n%ld\n%ld\n", slot.link != nullptr ? slot.link->name.c_str() : ANIMATE_NO_LINK,
                                long{slot.loop}, long{slot.cut_in});
    ok = ok && world_printf(out, "%ld\n%ld\n%ld\n%ld\n%ld\n", long{data->current_index}, long{data->next_index},
                            long{data->link_count}, long{data->animated}, long{data->delay});
    return ok ? id : 0;
}

intptr_t animate_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    AnimateData* data = animate_data(id);
    if (data == nullptr || class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    // Links can only be added to an existing list, so the object must have been created before its
    // state is loaded.
    if (data->links == nullptr) stop("a->Anims NULL in animate_load_state");
    auto* in = reinterpret_cast<FileHandle*>(file);
    const int32_t count = read_number(in, "link count");
    if (count < 0) stop("%s: bad link count %d", LOAD_STATE, count);
    std::string name, animation;
    for (int32_t i = 0; i < count; ++i) {
        if (!read_name(in, name) || !read_name(in, animation)) unreadable("link");
        // The links must come before the queue: the slots look them up by name, and adding a link
        // also changes the current slot, which the queue entries then overwrite.
        add_animation_link(data, animation.c_str(), name.c_str());
    }
    for (AnimSlot& slot : data->queue) {
        if (!read_name(in, name)) unreadable("queue");
        slot.link = find_animation(data, name.c_str());
        slot.loop = read_number(in, "queue");
        slot.cut_in = read_number(in, "queue");
    }
    const int32_t current = read_number(in, "queue index");
    const int32_t next = read_number(in, "queue index");
    // The indices are checked before they are stored, since the current one picks an element of
    // the three-slot queue; 0 to 2 are accepted.
    if (current < 0 || current >= ANIMATE_QUEUE_SLOTS || next < 0 || next >= ANIMATE_QUEUE_SLOTS)
        stop("%s: bad queue index %d %d", LOAD_STATE, current, next);
    data->current_index = current;
    data->next_index = next;
    data->link_count = read_number(in, "link count");
    data->animated = read_number(in, "flag");
    data->delay = read_number(in, "delay");
    // The stream holds only the index, so the pointer into the queue is rebuilt from it.
    data->current = &data->queue[data->current_index];
    return id;
}

intptr_t animate_video_record(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    AnimateData* data = animate_data(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (data == nullptr || out == nullptr) return 0;
    const WorldData& world = data->amobile.mobile.world;
    // The orientation pointer wins when it is set, else the object's own matrix is used; replay
    // chooses its target in the same way.
    const Matrix& m = world.orientation != nullptr ? *world.orientation : world.matrix;
    bool ok = world_printf(out, "(%d\n%ld %ld %ld\n", id, long{world.base.x}, long{world.base.y}, long{world.base.z}) &&
              world_printf(out, "%d %d %d %d %d %d %d %d %d\n", m.m[0], m.m[1], m.m[2], m.m[3], m.m[4], m.m[5],
                           m.m[6], m.m[7], m.m[8]);
    // A name and time follow only after a 1. A link without a playing instance is written as 0,
    // like no link at all.
    const AnimLink* link = current_link(*data);
    if (link != nullptr && link->playing != nullptr)
        ok = ok && world_printf(out, "1\n%s\n%d\n", link->name.c_str(), link->playing->time);
    else
        ok = ok && world_printf(out, "0\n");
    return ok && world_printf(out, ")\n") ? id : 0;
}

intptr_t animate_video_replay(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    AnimateData* data = animate_data(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (data == nullptr || in == nullptr) return 0;
    char open[4] = {};
    if (!sfread_word(in, open, sizeof open)) return 0;
    WorldData& world = data->amobile.mobile.world;
    int x = 0, y = 0, z = 0;
    // The position goes through locals, so a record that ends within these three numbers leaves
    // the object where it was.
    if (!sfread_int(in, &x) || !sfread_int(in, &y) || !sfread_int(in, &z)) return 0;
    world.base.x = x;
    world.base.y = y;
    world.base.z = z;
    Matrix& m = world.orientation != nullptr ? *world.orientation : world.matrix;
    for (int i = 0; i < 9; ++i) {
        int value = 0;
        if (!sfread_int(in, &value)) return 0;
        m.m[i] = value;
    }
    if (read_number(in, "replay") != 0) {
        std::string name;
        if (!read_name(in, name)) return 0;
        AnimLink* link = find_animation(data, name.c_str());
        // The recorded name must exist among this object's links; an unknown one is fatal.
        if (link == nullptr) stop("cockup replay cc");
        const int32_t time = read_number(in, "replay");
        // Only the link of the slot changes; its loop and cut_in values stay as they were.
        if (data->current != nullptr) data->current->link = link;
        if (link->playing != nullptr) set_animation_time(link->playing, time);
    }
    world.base.flags &= ~1u;
    if (world.instance != nullptr) move_view_element(world.instance, Vector{x, y, z}, world.orientation);
    char close[4] = {};
    // Takes the closing bracket off the stream, so that the next read starts behind this record.
    sfread_word(in, close, sizeof close);
    return id;
}

intptr_t animate_draw_debug(int32_t id, intptr_t x, intptr_t y, intptr_t, intptr_t) {
    AnimateData* data = animate_data(id);
    const int left = static_cast<int>(x);
    int top = static_cast<int>(y);
    const AnimLink* link = data != nullptr ? current_link(*data) : nullptr;
    if (data == nullptr || link == nullptr) {
        draw_hud_text(left, top, "No anim", nullptr);
        return id;
    }
    char text[NAME_BUFFER + 16];
    // Each call moves top down by 12 pixels: the first line is drawn at y and the eighth at y +
    // 84.
    const auto line = [&](const char* label, const char* value) {
        std::snprintf(text, sizeof text, "%s %s", label, value);
        draw_hud_text(left, top, text, nullptr);
        top += DEBUG_LINE;
    };
    // The temporary string lives until the call to line has returned, so its c_str is still valid
    // there.
    const auto number = [&](const char* label, long value) { line(label, std::to_string(value).c_str()); };
    number("curbuff:", data->current_index);
    number("nb:", data->next_index);
    number("delay:", data->delay);
    number("anum:", data->link_count);
    line("buf name:", link->name.c_str());
    line("buf fname:", link->file.c_str());
    number("fame:", link->playing != nullptr ? link->playing->time : 0);
    // The current slot cannot be null here, because current_link found a link through it.
    number("loop:", data->current->loop);
    return id;
}

intptr_t animate_detail_debug_overlay(int32_t id, intptr_t x, intptr_t y, intptr_t, intptr_t) {
    AnimateData* data = animate_data(id);
    if (data != nullptr) {
        const AnimLink* link = current_link(*data);
        char text[NAME_BUFFER + 64];
        std::snprintf(text, sizeof text, "anim curbuff %d name %s frame %d nextbuff %d", data->current_index,
                      link != nullptr ? link->name.c_str() : ANIMATE_NO_LINK,
                      link != nullptr && link->playing != nullptr ? link->playing->time : 0, data->next_index);
        draw_hud_text(static_cast<int>(x), static_cast<int>(y), text, nullptr);
    }
    // The A_mobile overlay is drawn even when this object has no Animate data, and its result is
    // the answer.
    return class_chain_send3(class_a_mobile, id, x, y);
}

void read_anim_file(AnimateData* object, const char* file_name) {
    if (object == nullptr || file_name == nullptr) return;
    // Closed on every way out, a fatal stop included.
    const std::unique_ptr<FileHandle, int (*)(FileHandle*)> file(sfopen(anim_path, file_name, "r"), sfclose);
    if (file == nullptr) return;
    unsigned count = 0;
    // An unreadable or zero count leaves the animated flag alone and adds no links.
    if (!sfread_uint(file.get(), &count) || count == 0) return;
    object->animated = 1;
    char word[NAME_BUFFER];
    // One of the two marker words must follow the count; both are treated alike.
    if (!sfread_string(file.get(), word, sizeof word) ||
        (std::strcmp(word, "MODIFIED_FOR_DIST_LEVELS") != 0 && std::strcmp(word, "NOT_MODIFIED_FOR_DIST_LEVELS") != 0))
        stop("read_anim_file:Wrong format for <%s>", file_name);
    char name[NAME_BUFFER];
    for (unsigned i = 0; i < count; ++i) {
        if (!sfread_string(file.get(), name, sizeof name) || !sfread_string(file.get(), word, sizeof word))
            stop("read_anim_file:Wrong format for <%s>", file_name);
        // The file gives the link name first and the animation file second, while
        // add_animation_link takes them the other way round. A pair with an empty animation file
        // is skipped.
        if (word[0] != '\0') add_animation_link(object, word, name);
    }
}
