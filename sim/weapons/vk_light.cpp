// The dynamic light manager: requests of this frame, waiting lights, lights
// bound to the view's slots, flashes, the cockpit flash and the self-lit
// objects.
#include "sim/weapons/vk_light.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/world_local.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/environment/time_of_day.h"
#include "sim/objects/a_mobile.h"

// Decides which short-lived lights get one of the limited dynamic light slots in the view. Callers
// queue light and flash requests on the single manager object, and its special_update, once the
// view is known, ages the records, moves them between the waiting and active lists and writes
// colour and range to the bound slots. Active lights and flashes share one maximum, with ordinary
// lights going first. The counts in VkLightData have to stay in step with the list sizes, and a
// record's slot has to be released before the record is dropped. The same pass runs the cockpit
// flash and the timed self-lit flag of objects.
ClassRecord* class_vk_light = nullptr;

namespace {

struct VkLightData {
    AWorldData aworld;
    // Made by clear_lists on its first call and deleted in vk_light_destroy; code that may run
    // outside that span checks for null.
    VkLightLists* lists;  // owned
    int32_t active_count, waiting_count, flash_count;
    int32_t flash_timer;
    // The cockpit flash's own light, 0 when there is none. It is held apart from the lists and
    // does not count toward the maximum.
    int32_t flash_handle;
};

int32_t manager_id = 0;

// The class is checked as well as the id, so an id that now belongs to another kind of object
// gives null instead of a wrong cast.
VkLightData* light_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_vk_light == nullptr || record->object_class != class_vk_light) return nullptr;
    return instance_as<VkLightData>(id);
}

VkLightData* manager() { return light_data(manager_id); }

bool full_daylight() { return tod.full_day != 0; }

int32_t coarse(int32_t v) { return v >> 7; }

Vector position_of(const VkLightRecord& r) { return Vector{r.x, r.y, r.z}; }

// The size is a power of two: 5 gives 255 * 32 = 8160 units, about 8 m. The clamp at 23 keeps the
// result inside 32 bits, as 255 << 24 would not fit.
int32_t reach_of(int32_t size) {
    const int32_t shift = std::clamp(size, 0, 23);
    return 255 << shift;
}

// A handle of 0 means no slot, so calling this twice on one record does no harm.
void unbind(VkLightRecord& r) {
    if (r.handle != 0) remove_light(r.handle);
    r.handle = 0;
}

void unbind_all(std::vector<VkLightRecord>& list) {
    for (VkLightRecord& r : list) unbind(r);
}

// Only active lights and flashes can hold slots, so only they are unbound before the lists are
// emptied. The counts are left to the caller.
void clear_lists(VkLightData& data) {
    if (data.lists == nullptr) {
        data.lists = new VkLightLists;
        return;
    }
    VkLightLists& l = *data.lists;
    unbind_all(l.active);
    unbind_all(l.flashes);
    l = VkLightLists{};
}

// The result points into the vector and is good only until that vector next changes.
VkLightRecord* find_match(std::vector<VkLightRecord>& list, const VkLightRecord& r) {
    for (VkLightRecord& other : list)
        if (lights_match(other, r)) return &other;
    return nullptr;
}

// The one with less time left takes the other's times.
bool take_if_shorter(VkLightRecord& kept, const VkLightRecord& from) {
    if (kept.left >= from.left) return false;
    kept.life = from.life;
    kept.left = from.left;
    kept.fade = from.fade;
    return true;
}

// The top byte is kept and the three colour bytes shrink with the time left: 200 with 10 left of a
// fade of 40 becomes 50. The fade must not be 0, which show checks first.
uint32_t scaled_colour(uint32_t colour, int32_t left, int32_t fade) {
    uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int64_t byte = (colour >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::clamp<int64_t>(byte * left / fade, 0, 255)) << shift;
    }
    return out;
}

void show(VkLightRecord& r, uint32_t colour, bool white_start) {
    int32_t shift = r.size;
    // The white start wins over the fade, so a light shorter than its white time stays white and
    // at full size until it ends.
    if (white_start && r.left > r.life - LIGHT_WHITE_TIME) {
        colour = LIGHT_WHITE;
    } else if (r.fade != 0 && r.left < r.fade) {
        colour = scaled_colour(colour, r.left, r.fade);
        // The size is an exponent, so the range falls much faster than the colour: size 8 with 10
        // left of 40 becomes 2, one 64th of the reach.
        shift = static_cast<int32_t>(int64_t{r.size} * r.left / r.fade);
    }
    // While the handle is 0 a slot is asked for on each frame. Once bound, only colour and range
    // are written, so the light stays where it was added.
    if (r.handle == 0) {
        r.handle = add_light(position_of(r), colour, shift, nullptr);
    } else {
        set_light_colour(r.handle, colour);
        set_light_range(r.handle, shift);
    }
}

// Counts down and drops expired records; `bound` removes their view slots.
void age(std::vector<VkLightRecord>& list, int32_t ft, int32_t& count) {
    for (auto it = list.begin(); it != list.end();) {
        it->left -= ft;
        // Exactly 0 left already counts as expired. The slot is released first, since its handle
        // is lost with the record.
        if (it->left <= 0) {
            unbind(*it);
            it = list.erase(it);
            --count;
        } else {
            ++it;
        }
    }
}

void update_cockpit_flash(VkLightData& data) {
    const int32_t heli = player_helicopter();
    const WorldData* world = world_data(heli);
    // The timer runs only while the player's helicopter exists; without one, both the timer and a
    // light already shown stay as they are.
    if (data.flash_timer > 0 && world != nullptr) {
        Vector below{};
        const Matrix* m = world->orientation != nullptr ? world->orientation : &world->matrix;
        // One metre down in the helicopter's own axes, turned into world axes, so the light stays
        // under the cabin when it banks.
        vector_times_matrix(Vector{0, -1024, 0}, below, m);
        const Vector at{world->base.x + below.x, world->base.y + below.y, world->base.z + below.z};
        if (data.flash_handle != 0)
            move_light(data.flash_handle, at);
        else
            data.flash_handle = add_light(at, LIGHT_WHITE, COCKPIT_FLASH_SHIFT, nullptr);
        // Stopping at 0 matters, because the removal below tests for exactly 0.
        data.flash_timer = std::max(data.flash_timer - frame_delta, 0);
    }
    if (data.flash_timer == 0 && data.flash_handle != 0) {
        remove_light(data.flash_handle);
        data.flash_handle = 0;
    }
}

void update_lights(VkLightData& data) {
    VkLightLists& l = *data.lists;
    const int32_t ft = frame_delta;
    const int32_t maximum = render_switches.dynamic_lights;
    // Ageing comes before new requests are taken in, so a light does not lose time in the frame it
    // was asked for.
    age(l.active, ft, data.active_count);
    age(l.waiting, ft, data.waiting_count);
    for (auto it = l.active.begin(); it != l.active.end();) {
        // A light that leaves the view gives up its slot but keeps its remaining time, and can
        // come back from the waiting list.
        if (light_out_of_view(position_of(*it), it->size)) {
            // Unbinding before the copy leaves the waiting record with handle 0; otherwise it
            // would carry a released slot.
            unbind(*it);
            l.waiting.push_back(*it);
            it = l.active.erase(it);
            --data.active_count;
            ++data.waiting_count;
        } else {
            ++it;
        }
    }
    for (const VkLightRecord& request : l.requests) {
        // A request near a waiting light only lengthens that light, so repeated requests from one
        // place do not pile up.
        if (VkLightRecord* match = find_match(l.waiting, request)) {
            take_if_shorter(*match, request);
        } else {
            l.waiting.push_back(request);
            ++data.waiting_count;
        }
    }
    l.requests.clear();
    for (auto it = l.waiting.begin(); it != l.waiting.end();) {
        if (light_out_of_view(position_of(*it), it->size)) {
            ++it;
            continue;
        }
        // A waiting light close to an active one needs no second slot. If it lasts longer, it
        // hands over its times and goes; if not, it stays and ages in the waiting list.
        if (VkLightRecord* match = find_match(l.active, *it)) {
            if (take_if_shorter(*match, *it)) {
                it = l.waiting.erase(it);
                --data.waiting_count;
            } else {
                ++it;
            }
            continue;
        }
        bool promote = data.active_count + data.flash_count < maximum;
        // With the slots full, the oldest flash makes room for an ordinary light. For a maximum of
        // 8 with 6 lights and 2 flashes, one flash goes and the totals become 7 and 1, still 8.
        if (!promote && data.flash_count > 0) {
            unbind(l.flashes.front());
            l.flashes.erase(l.flashes.begin());
            --data.flash_count;
            promote = true;
        }
        if (!promote) {
            ++it;
            continue;
        }
        // Copied before the erase, which ends the life of the record the iterator refers to.
        VkLightRecord light = *it;
        light.handle = 0;
        it = l.waiting.erase(it);
        --data.waiting_count;
        l.active.push_back(light);
        ++data.active_count;
    }
    age(l.flashes, ft, data.flash_count);
    // Flashes come last and take only what the lights left over. One that finds no free slot is
    // dropped rather than kept waiting, since it would be out of date by the next frame.
    for (auto it = l.flash_requests.begin(); it != l.flash_requests.end();) {
        if (VkLightRecord* match = find_match(l.flashes, *it)) {
            if (take_if_shorter(*match, *it))
                it = l.flash_requests.erase(it);
            else
                ++it;
            continue;
        }
        if (data.active_count + data.flash_count < maximum) {
            l.flashes.push_back(*it);
            ++data.flash_count;
        }
        it = l.flash_requests.erase(it);
    }
    // Slots are written only after the lists have settled, so nothing is bound and then dropped
    // within the same pass.
    for (VkLightRecord& r : l.active) show(r, LIGHT_WARM, true);
    for (VkLightRecord& r : l.flashes) show(r, LIGHT_WHITE, false);
}

void update_self_lit(VkLightData& data) {
    VkLightLists& l = *data.lists;
    // Objects that no longer exist are dropped before their flags are touched. A countdown of
    // exactly 0 keeps the flag for one more frame.
    for (auto it = l.lit_objects.begin(); it != l.lit_objects.end();) {
        WorldData* world = world_data(it->id);
        if (world == nullptr) {
            it = l.lit_objects.erase(it);
            continue;
        }
        it->countdown -= frame_delta;
        if (it->countdown < 0) {
            world->render_flags &= ~RENDER_SELF_LIT;
            it = l.lit_objects.erase(it);
        } else {
            ++it;
        }
    }
    // New requests come after the expiry loop, so an object whose old time has just run out is lit
    // again without a dark frame.
    for (const SelfLitRecord& request : l.lit_requests) {
        WorldData* world = world_data(request.id);
        if (world == nullptr) continue;
        world->render_flags |= RENDER_SELF_LIT;
        l.lit_objects.push_back(request);
    }
    l.lit_requests.clear();
}

intptr_t vk_light_special_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VkLightData* data = light_data(id);
    if (data == nullptr || data->lists == nullptr) return 0;
    update_cockpit_flash(*data);
    update_lights(*data);
    update_self_lit(*data);
    return id;
}

intptr_t vk_light_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_world, id);
    VkLightData* data = light_data(id);
    if (data == nullptr) return 0;
    clear_lists(*data);
    data->active_count = data->waiting_count = data->flash_count = 0;
    return id;
}

intptr_t vk_light_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_world, id);
    // The ordinary update is switched off, and its method is declared null; the manager works
    // through special_update instead.
    if (BaseData* base = base_data(id)) base->flags &= ~OBJ_WANTS_UPDATES;
    return id;
}

intptr_t vk_light_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (VkLightData* data = light_data(id)) {
        // Bound lights leave the view's table with their records.
        if (data->lists != nullptr) {
            unbind_all(data->lists->active);
            unbind_all(data->lists->flashes);
        }
        // The cockpit light is in neither list, so it needs its own removal.
        if (data->flash_handle != 0) remove_light(data->flash_handle);
        data->flash_handle = 0;
        delete data->lists;
        data->lists = nullptr;
    }
    if (manager_id == id) manager_id = 0;
    // The parent's destroy goes last, after everything this class owns has been released.
    return class_chain_send1(class_a_world, id);
}

// The handle is not written, because a slot has meaning only in the running view. The seven values
// must keep the order that read_list expects.
void write_record(FileHandle* out, const VkLightRecord& r) {
    world_printf(out, "%ld %ld %ld\n", long{r.x}, long{r.y}, long{r.z});
    world_printf(out, "%ld\n%ld\n%ld\n%ld\n", long{r.size}, long{r.life}, long{r.left}, long{r.fade});
}

void write_list(FileHandle* out, const std::vector<VkLightRecord>& list) {
    world_printf(out, "%ld\n", static_cast<long>(list.size()));
    for (const VkLightRecord& r : list) write_record(out, r);
}

[[noreturn]] void bad_state(const char* handler, const char* what) { stop("%s: %s in Vk_Light state", handler, what); }

// Counts are records that follow in the file: a negative or absurd count,
// or a record that cannot be read, stops.
inline constexpr int LIGHT_STATE_RECORDS_MAX = 100000;

void read_list(FileHandle* in, std::vector<VkLightRecord>& list, const char* handler) {
    int count = 0;
    if (!sfread_int(in, &count)) bad_state(handler, "unreadable record count");
    if (count < 0 || count > LIGHT_STATE_RECORDS_MAX) stop("%s: record count <%d> out of range", handler, count);
    list.clear();
    for (int i = 0; i < count; ++i) {
        int v[7] = {};
        for (int& value : v)
            if (!sfread_int(in, &value)) bad_state(handler, "unreadable light record");
        // The leading 0 is the handle: a record read back starts without a slot, and show binds it
        // on the next pass.
        list.push_back(VkLightRecord{0, v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
    }
}

intptr_t vk_light_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    VkLightData* data = light_data(id);
    if (data == nullptr || data->lists == nullptr) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    const VkLightLists& l = *data->lists;
    // vk_light_load_state walks the five lists in this same order, and nothing in the file names
    // them, so the two must change together. The self-lit objects are not saved.
    for (const auto* list : {&l.requests, &l.waiting, &l.active, &l.flash_requests, &l.flashes})
        write_list(out, *list);
    world_printf(out, "%ld\n%ld\n%ld\n%ld\n", long{data->active_count}, long{data->waiting_count},
                 long{data->flash_count}, long{data->flash_timer});
    return id;
}

intptr_t vk_light_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    VkLightData* data = light_data(id);
    if (data == nullptr) return 0;
    // Besides emptying the lists this makes them when there are none, so the dereference below
    // cannot meet null.
    clear_lists(*data);
    auto* in = reinterpret_cast<FileHandle*>(file);
    VkLightLists& l = *data->lists;
    for (auto* list : {&l.requests, &l.waiting, &l.active, &l.flash_requests, &l.flashes})
        read_list(in, *list, "vk_light_load_state");
    int counts[4] = {};
    // All four numbers are read to move past them in the file, though only the last, the flash
    // timer, is used.
    for (int& value : counts)
        if (!sfread_int(in, &value)) bad_state("vk_light_load_state", "unreadable counts");
    // The counts follow the lists read, whatever the file claims.
    data->active_count = static_cast<int32_t>(l.active.size());
    data->waiting_count = static_cast<int32_t>(l.waiting.size());
    data->flash_count = static_cast<int32_t>(l.flashes.size());
    // A negative timer would neither count down nor equal 0, and the cockpit light would then stay
    // on.
    data->flash_timer = std::max(counts[3], 0);
    return id;
}

intptr_t vk_light_video_record(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    VkLightData* data = light_data(id);
    if (data == nullptr || data->lists == nullptr) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    // The record is wrapped in brackets with the id in front; vk_light_video_replay reads neither
    // the opening line nor the closing bracket.
    world_printf(out, "(%d\n", id);
    write_list(out, data->lists->active);
    write_list(out, data->lists->flashes);
    world_printf(out, "%ld\n)\n", long{data->flash_timer});
    return 1;
}

intptr_t vk_light_video_replay(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    VkLightData* data = light_data(id);
    if (data == nullptr) return 0;
    clear_lights();
    clear_lists(*data);
    // With the handle at 0, the next pass adds the cockpit light anew instead of moving one from
    // before the clear.
    data->flash_handle = 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    read_list(in, data->lists->active, "vk_light_video_replay");
    read_list(in, data->lists->flashes, "vk_light_video_replay");
    int timer = 0;
    if (!sfread_int(in, &timer)) bad_state("vk_light_video_replay", "unreadable flash timer");
    data->active_count = static_cast<int32_t>(data->lists->active.size());
    data->flash_count = static_cast<int32_t>(data->lists->flashes.size());
    // Waiting lights are not recorded; a replayed frame starts with those that were shown.
    data->waiting_count = 0;
    data->flash_timer = std::max(timer, 0);
    return id;
}

}  // namespace

// Two lights match when they are closer than the reach of the smaller one. Working in steps of 128
// units keeps the differences inside 32 bits.
bool lights_match(const VkLightRecord& a, const VkLightRecord& b) {
    const Vector d{std::abs(coarse(a.x) - coarse(b.x)), std::abs(coarse(a.y) - coarse(b.y)),
                   std::abs(coarse(a.z) - coarse(b.z))};
    const int64_t largest = std::max({d.x, d.y, d.z});
    // The largest difference plus a quarter of the other two stands in for the distance. Offsets
    // of 3200, 1280 and 0 units become 25, 10 and 0, then 27, or 3456 units: a match at size 4
    // (reach 4080) but not at size 3 (2040).
    const int64_t distance = (largest + (int64_t{d.x} + d.y + d.z - largest) / 4) << 7;
    return distance < reach_of(std::min(a.size, b.size));
}

// True when the whole reach lies beyond the far distance or behind the near plane. The sides are
// not tested, so a light to the left or right of the picture still counts as in view.
bool light_out_of_view(const Vector& position, int32_t size) {
    const int64_t reach = reach_of(size);
    const Vector& eye = view_state.viewer_position;
    // The offsets are limited to 32 bits, so that a very distant light does not wrap round and
    // appear close.
    const Vector offset{static_cast<int32_t>(std::clamp<int64_t>(int64_t{position.x} - eye.x, INT32_MIN, INT32_MAX)),
                        static_cast<int32_t>(std::clamp<int64_t>(int64_t{position.y} - eye.y, INT32_MIN, INT32_MAX)),
                        static_cast<int32_t>(std::clamp<int64_t>(int64_t{position.z} - eye.z, INT32_MIN, INT32_MAX))};
    if (graphics_state.far_distance > 0 && approx_length_3d(offset) > graphics_state.far_distance + reach) return true;
    Vector camera{};
    matrix_times_vector(offset, camera, &view_state.viewer_matrix);
    // With a near distance of 100 and a reach of 8160, a light at camera depth -9000 ends at -840
    // and is out, while one at -8000 ends at 160 and stays.
    return camera.z + reach < graphics_state.near_distance;
}

int32_t dynamic_light_manager() { return manager() != nullptr ? manager_id : 0; }

VkLightLists* light_manager_lists() {
    VkLightData* data = manager();
    return data != nullptr ? data->lists : nullptr;
}

int32_t light_manager_flash_timer() {
    VkLightData* data = manager();
    return data != nullptr ? data->flash_timer : 0;
}

int32_t light_manager_flash_handle() {
    VkLightData* data = manager();
    return data != nullptr ? data->flash_handle : 0;
}

// Gives 0 when a manager already exists, not that manager's id; dynamic_light_manager returns the
// id.
int32_t create_light_manager() {
    if (manager() != nullptr || class_vk_light == nullptr) return 0;
    const int32_t id = new_object(class_vk_light);
    if (light_data(id) == nullptr) return 0;
    manager_id = id;
    return id;
}

// The returned pointer refers into the request vector, so it holds only until another request is
// added or the next pass clears the list. On a match it is the earlier record, with its own
// position and size.
VkLightRecord* add_light_source(const Vector& position, int32_t size, int32_t lifetime, int32_t fade) {
    VkLightData* data = manager();
    if (full_daylight() || data == nullptr || data->lists == nullptr) return nullptr;
    const VkLightRecord request{0, position.x, position.y, position.z, size, lifetime, lifetime, fade};
    std::vector<VkLightRecord>& requests = data->lists->requests;
    if (VkLightRecord* match = find_match(requests, request)) {
        take_if_shorter(*match, request);
        return match;
    }
    requests.push_back(request);
    return &requests.back();
}

void add_flash_light(const Vector& position, int32_t size) {
    VkLightData* data = manager();
    if (full_daylight() || data == nullptr || data->lists == nullptr) return;
    // Flashes do not wait for the view to turn, so one that cannot be seen now is refused at once.
    if (light_out_of_view(position, size)) return;
    const VkLightRecord request{0, position.x, position.y, position.z, size, FLASH_LIFE, FLASH_LIFE, FLASH_FADE};
    if (find_match(data->lists->flash_requests, request) != nullptr) return;
    data->lists->flash_requests.push_back(request);
}

void start_light_flash() {
    VkLightData* data = manager();
    if (full_daylight() || data == nullptr) return;
    // A second call during a flash starts the full time again; the light itself appears in the
    // next special_update.
    data->flash_timer = COCKPIT_FLASH_TIME;
}

// This only queues the request; the render flag is set by update_self_lit in the next pass.
int32_t register_lit_object(int32_t id, int32_t countdown) {
    if (full_daylight()) return 1;
    VkLightData* data = manager();
    if (data == nullptr || data->lists == nullptr) return id;
    WorldData* world = world_data(id);
    if (world == nullptr) return 0;
    if (world->instance == nullptr) return 1;
    std::vector<SelfLitRecord>& objects = data->lists->lit_objects;
    if ((world->render_flags & RENDER_SELF_LIT) != 0 && !objects.empty()) {
        if (objects.front().id != id) return 1;
        objects.front().countdown = countdown;
    }
    data->lists->lit_requests.push_back(SelfLitRecord{id, countdown});
    return 1;
}

int init_vk_light_class() {
    class_vk_light = create_class(sizeof(ClassRecord), "Vk_Light", sizeof(VkLightData), class_a_world);
    ClassRecord* c = class_vk_light;
    declare_method(c, "update", 1, nullptr);
    declare_method(c, "special_update", 1, vk_light_special_update);
    declare_method(c, "save_state", 2, vk_light_save_state);
    declare_method(c, "load_state", 2, vk_light_load_state);
    declare_method(c, "destroy", 1, vk_light_destroy);
    declare_method(c, "reset", 1, vk_light_reset);
    declare_method(c, "create", 1, vk_light_create);
    declare_method(c, "video_replay", 2, vk_light_video_replay);
    declare_method(c, "video_record", 2, vk_light_video_record);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    // An id from an earlier run is forgotten, so create_light_manager can make a new manager.
    manager_id = 0;
    return 1;
}
