// The FLIER widget's avoidance pass: a registry of helicopters, refreshed
// each frame, whose conflicting pairs are put into groups kept in height
// order and stacked 15360 apart.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/heli/flier.h"
#include "sim/heli/flier_local.h"
#include "sim/objects/a_mobile.h"

using flier::horizontal_length;
using flier::magnitude;
using flier::saturate;

namespace {

// Keeps a registry of helicopters by id and, on each update, works out which pairs are close or on
// crossing courses, joins them into groups and writes a stack_offset and min_height into each
// member's FlierData. A helicopter enters through flier_inform_avoidance and leaves through
// flier_remove_from_avoidance, or when an update no longer finds its data. Groups hold indices
// into the registry's vector, so they must be dissolved or renumbered whenever an entry is erased.
// The registry and the group list are both dropped to null once they hold nothing.
constexpr int64_t PREDICT_CS = 1000;
// Compared with the horizontal speed alone. At exactly 40 along one axis the prediction lies 40 x
// 1000 = 40000 units ahead; anything slower counts as standing in conflict().
constexpr int32_t MOVING = 40;  // world units a centisecond

struct AvoidEntry {
    int32_t id;
    int64_t position[3];
    int32_t velocity[3];
    int64_t predicted[3];
    int32_t speed;
    FlierData* flier;  // this frame's
};

struct Registry {
    std::vector<AvoidEntry> entries;
};
// A group: indices into the registry's entries, lowest first.
using Group = std::vector<int32_t>;
struct GroupList {
    std::vector<std::unique_ptr<Group>> groups;  // a freed group leaves its slot empty
};

std::unique_ptr<Registry> registry;
std::unique_ptr<GroupList> group_list;

int find_entry(int32_t id) {
    if (registry == nullptr) return -1;
    for (size_t i = 0; i < registry->entries.size(); ++i)
        if (registry->entries[i].id == id) return static_cast<int>(i);
    return -1;
}

// Handles are slot numbers plus one, so that 0 in FlierData::group can mean no group. The slot of
// a merged or emptied group yields null, and slots are not reused while the list lives, so the
// other handles stay valid.
Group* group_of(int32_t handle) {
    if (group_list == nullptr || handle < 1 || handle > static_cast<int32_t>(group_list->groups.size())) return nullptr;
    return group_list->groups[static_cast<size_t>(handle - 1)].get();
}

void free_group_list_when_empty() {
    if (group_list == nullptr) return;
    for (const auto& g : group_list->groups)
        if (g != nullptr) return;
    group_list.reset();
}

// Must run while the indices still match the registry. It looks each helicopter up by id instead
// of using the entry's stored pointer, because that pointer dates from an earlier frame and its
// helicopter may have gone since.
void dissolve_groups() {
    if (group_list == nullptr) return;
    for (auto& g : group_list->groups)
        if (g != nullptr)
            for (int32_t index : *g)
                if (FlierData* f = flier_data(registry->entries[static_cast<size_t>(index)].id)) f->group = 0;
    group_list.reset();
}

// Into a group after the members of the same height or lower.
void insert_by_height(Group& g, int32_t index) {
    const auto& e = registry->entries;
    const int64_t y = e[static_cast<size_t>(index)].position[1];
    // upper_bound puts an equal height last: a newcomer at 200 joins heights 100, 200, 300 in
    // third place, between the 200 and the 300.
    auto at = std::upper_bound(g.begin(), g.end(), y,
                               [&](int64_t h, int32_t other) { return h < e[static_cast<size_t>(other)].position[1]; });
    g.insert(at, index);
}

// The group starts empty and its handle is the list's new size, 1 for the first. The caller must
// fill it at once, since stack_group reads the front member.
int32_t new_group() {
    if (group_list == nullptr) group_list = std::make_unique<GroupList>();
    group_list->groups.push_back(std::make_unique<Group>());
    return static_cast<int32_t>(group_list->groups.size());
}

void join(int32_t a, int32_t b) {
    FlierData& fa = *registry->entries[static_cast<size_t>(a)].flier;
    FlierData& fb = *registry->entries[static_cast<size_t>(b)].flier;
    if (fa.group != 0 && fa.group == fb.group) return;
    if (fa.group == 0 && fb.group == 0) {
        const int32_t g = new_group();
        insert_by_height(*group_of(g), a);
        insert_by_height(*group_of(g), b);
        fa.group = fb.group = g;
    } else if (fa.group == 0) {
        insert_by_height(*group_of(fb.group), a);
        fa.group = fb.group;
    } else if (fb.group == 0) {
        insert_by_height(*group_of(fa.group), b);
        fb.group = fa.group;
    } else {
        // Copied because the loop below overwrites fa.group, a being one of the members moved; the
        // old slot still has to be found afterwards.
        const int32_t from = fa.group;
        Group& target = *group_of(fb.group);
        // Members go over one at a time so that the target stays in height order. The two groups
        // are known to differ here, as equal handles returned at the top, so the list being walked
        // does not change.
        for (int32_t index : *group_of(from)) {
            insert_by_height(target, index);
            registry->entries[static_cast<size_t>(index)].flier->group = fb.group;
        }
        group_list->groups[static_cast<size_t>(from - 1)].reset();
    }
}

// Whether the segment p..q crosses the line through `origin` along `path`:
// its ends, relative to the origin and turned so that the path runs along
// z, lie on opposite sides.
bool crosses(const int64_t* origin, const int64_t* path, const int64_t* p, const int64_t* q) {
    // The line has no ends: a segment that crosses it behind the origin or beyond the end of the
    // path counts as well.
    const int32_t angle = atan2_angle(-path[0], path[2]);
    const int64_t s = sin_angle(-angle), c = cos_angle(-angle);
    const auto side = [&](const int64_t* point) {
        const int64_t x = point[0] - origin[0], z = point[2] - origin[2];
        return x * c - z * s;
    };
    const int64_t a = side(p), b = side(q);
    // Only the signs matter, so the scale of sine and cosine does not. An end exactly on the line
    // gives 0 and is no crossing.
    return (a < 0 && b > 0) || (a > 0 && b < 0);
}

// A square test on x and z, not a radius; height is ignored and a gap equal to reach is already
// outside.
bool within(const int64_t* a, const int64_t* b, int64_t reach) {
    return magnitude(a[0] - b[0]) < reach && magnitude(a[2] - b[2]) < reach;
}

bool conflict(const AvoidEntry& a, const AvoidEntry& b) {
    if (within(a.position, b.position, FLIER_AVOID_DISTANCE) || within(a.predicted, b.predicted, FLIER_AVOID_DISTANCE))
        return true;
    const bool a_moves = a.speed >= MOVING, b_moves = b.speed >= MOVING;
    if (!a_moves && !b_moves) return false;
    if (a_moves && b_moves) {
        const int64_t path[3] = {a.predicted[0] - a.position[0], 0, a.predicted[2] - a.position[2]};
        // The test is one-sided: b's stretch from present to predicted position is held against
        // the endless line of a's course.
        return crosses(a.position, path, b.position, b.predicted);
    }
    // One mover: a stretch of 2 x 40960 across its path, centred on the
    // one standing, must cross the mover's path line.
    const AvoidEntry& mover = a_moves ? a : b;
    const AvoidEntry& still = a_moves ? b : a;
    const int64_t path[3] = {mover.predicted[0] - mover.position[0], 0, mover.predicted[2] - mover.position[2]};
    const int64_t length = std::max<int64_t>(horizontal_length(path[0], path[2]), 1);
    // The path turned a quarter and scaled to the avoid distance. For a mover at x = 0 heading
    // along z, one standing at x = 30000 gets ends at 70960 and -10960, a crossing; at x = 50000
    // they are 90960 and 9040, none.
    const int64_t across[2] = {-path[2] * FLIER_AVOID_DISTANCE / length, path[0] * FLIER_AVOID_DISTANCE / length};
    const int64_t p[3] = {still.position[0] - across[0], 0, still.position[2] - across[1]};
    const int64_t q[3] = {still.position[0] + across[0], 0, still.position[2] + across[1]};
    return crosses(mover.position, path, p, q);
}

// Needs e.flier and the mobile data to exist, which the erase step in flier_update_avoidance has
// just made sure of.
void refresh(AvoidEntry& e) {
    const MobileData* m = mobile_data(e.id);
    const BaseData& at = m->world.base;
    e.position[0] = at.x, e.position[1] = at.y, e.position[2] = at.z;
    for (int i = 0; i < 3; ++i) {
        e.velocity[i] = m->words[MOBILE_VELOCITY_WORD + i];
        e.predicted[i] = e.position[i] + e.velocity[i] * PREDICT_CS;
    }
    e.speed = horizontal_length(e.velocity[0], e.velocity[2]);
    // Cleared for each entry, so a helicopter that is in no group this frame does not keep last
    // frame's stacking.
    e.flier->stack_offset = 0;
    e.flier->min_height = 0;
}

// Heights count up from the lowest member, and the carrier gets a double gap beneath it: with
// three members the offsets are 0, 15360, 30720, or 0, 30720, 46080 if the second is the carrier.
// The group must not be empty.
void stack_group(const Group& g, int32_t carrier, int32_t viewer) {
    const auto& entries = registry->entries;
    bool viewer_here = false;
    int64_t viewer_height = 0;
    for (int32_t index : g)
        if (entries[static_cast<size_t>(index)].id == viewer) {
            viewer_here = true;
            viewer_height = entries[static_cast<size_t>(index)].position[1];
        }
    const int64_t base = entries[static_cast<size_t>(g.front())].position[1];
    int64_t offset = 0;
    for (size_t k = 0; k < g.size(); ++k) {
        const AvoidEntry& e = entries[static_cast<size_t>(g[k])];
        const bool is_carrier = carrier != 0 && e.id == carrier;
        if (k > 0) offset += FLIER_STACK_STEP + (is_carrier ? FLIER_STACK_STEP : 0);
        // Any other member that would come within a step of the viewer's actual height is lifted
        // to one step above it, three for the carrier. Later members count on from the raised
        // offset, so the order is kept.
        if (viewer_here && e.id != viewer && magnitude(base + offset - viewer_height) < FLIER_STACK_STEP)
            offset = viewer_height + FLIER_STACK_STEP + (is_carrier ? 2 * FLIER_STACK_STEP : 0) - base;
        e.flier->stack_offset = saturate(offset);
        // Near high ground the terrain floor wins over the stacked height.
        e.flier->min_height = saturate(std::max<int64_t>(base + offset, int64_t{e.flier->terrain} + FLIER_STACK_FLOOR));
    }
}

}  // namespace

intptr_t flier_inform_avoidance(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    FlierData* f = flier_data(id);
    if (f == nullptr) return 0;
    try {
        if (registry == nullptr) registry = std::make_unique<Registry>();
        // An id already present is not added twice. A new entry has zero positions until the next
        // update refreshes it.
        if (find_entry(id) < 0) registry->entries.push_back(AvoidEntry{id, {}, {}, {}, 0, f});
    } catch (const std::bad_alloc&) {
        // If the push failed on a registry made just above, that registry is dropped again, since
        // an existing one is expected to hold entries.
        if (registry != nullptr && registry->entries.empty()) registry.reset();
        return 0;
    }
    f->registered = 1;
    return id;
}

intptr_t flier_remove_from_avoidance(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    FlierData* f = flier_data(id);
    const int index = find_entry(id);
    if (index >= 0) {
        // Out of its group (freeing the group and the list once empty), then
        // out of the registry; group members after it move down one place.
        if (group_list != nullptr) {
            for (auto& g : group_list->groups) {
                if (g == nullptr) continue;
                g->erase(std::remove(g->begin(), g->end(), index), g->end());
                // Indices above the erased one must follow the vector's shift: removing index 2
                // turns a group of 4, 1, 2 into 3, 1.
                for (int32_t& member : *g)
                    if (member > index) --member;
                if (g->empty()) g.reset();
            }
            free_group_list_when_empty();
        }
        registry->entries.erase(registry->entries.begin() + index);
        if (registry->entries.empty()) registry.reset();
    }
    if (f != nullptr) f->registered = 0, f->group = 0;
    return 0;
}

intptr_t flier_update_avoidance(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (registry == nullptr) return 0;
    auto& entries = registry->entries;
    // Comes before the erase, which shifts the indices that the old groups hold.
    dissolve_groups();
    // Entries whose helicopter is gone leave the registry.
    std::erase_if(entries, [](AvoidEntry& e) {
        // The lookup also renews the stored pointer, which refresh, join and stack_group then use
        // without a check.
        e.flier = flier_data(e.id);
        return e.flier == nullptr || mobile_data(e.id) == nullptr;
    });
    if (entries.empty()) {
        registry.reset();
        return 0;
    }
    for (AvoidEntry& e : entries) refresh(e);
    const int32_t n = static_cast<int32_t>(entries.size());
    // Each pair is looked at once. Joining chains them: if A conflicts with B and B with C, all
    // three share a group even when A and C are clear of each other.
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j)
            if (within(entries[static_cast<size_t>(i)].position, entries[static_cast<size_t>(j)].position,
                       FLIER_AVOID_RANGE) &&
                conflict(entries[static_cast<size_t>(i)], entries[static_cast<size_t>(j)]))
                join(i, j);
    if (group_list == nullptr) return 0;
    static Symbol* commander = getsym("Allyheli_Commander");
    static Symbol* get_carrier_id = getsym("get_carrier_id");
    // The payload is taken as an object id only when the tag says it is one.
    const int32_t carrier_commander =
        commander->value.tag == TAG_OBJECT ? static_cast<int32_t>(commander->value.payload) : 0;
    const int32_t carrier = static_cast<int32_t>(send1(carrier_commander, get_carrier_id));
    const int32_t viewer = viewer_object();
    for (const auto& g : group_list->groups)
        if (g != nullptr && !g->empty()) stack_group(*g, carrier, viewer);
    return 0;
}

bool avoidance_registry_exists() { return registry != nullptr; }
bool avoidance_groups_exist() { return group_list != nullptr; }
int avoidance_registry_size() { return registry != nullptr ? static_cast<int>(registry->entries.size()) : 0; }
int avoidance_group_count() {
    if (group_list == nullptr) return 0;
    int n = 0;
    for (const auto& g : group_list->groups) n += g != nullptr ? 1 : 0;
    return n;
}
// Writes ids lowest first and returns how many were written, which is capacity, not the group's
// size, when the group is larger.
int avoidance_group_members(int32_t group, int32_t* ids, int capacity) {
    const Group* g = group_of(group);
    if (g == nullptr) return 0;
    int n = 0;
    for (int32_t index : *g)
        if (n < capacity) ids[n++] = registry->entries[static_cast<size_t>(index)].id;
    return n;
}
