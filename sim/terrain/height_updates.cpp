// Objects standing on cells with ground shapes register here and are sent
// "height_change" with the height of whatever is drawn under them.
#include <algorithm>
#include <memory>

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_shapes.h"

namespace {

std::vector<HeightUpdateEntry> pending;

void resubmit() {
    std::vector<HeightUpdateEntry> old;
    old.swap(pending);
    for (const HeightUpdateEntry& e : old) {
        if (object_record(static_cast<int32_t>(e.object)) == nullptr) continue;  // gone meanwhile
        add_height_update_object(static_cast<int32_t>(e.object));
    }
}

struct Install {
    Install() { resubmit_pending_height_updates = resubmit; }
} install;

}  // namespace

void send_height_change(int32_t id, int32_t height) {
    static Symbol* message = nullptr;
    if (message == nullptr) message = getsym("height_change");
    send2(id, message, height);
}

size_t pending_height_updates() { return pending.size(); }

int32_t add_height_update_object(int32_t id) {
    BaseData* b = base_data(id);
    if (b == nullptr) return 0;
    const int32_t x = b->x, z = b->z;
    int ix = sample_index(x, terrain.spacing), iz = sample_index(z, terrain.spacing);
    if (!in_window(ix, iz)) {
        pending.push_back({static_cast<uint32_t>(id), NO_HEIGHT, NO_HEIGHT});
        return NO_HEIGHT;
    }
    RepTile* rep = window_cell(ix, iz);
    if (rep == nullptr) {
        send_height_change(id, terrain_height_at_level(x, z, 0, nullptr, finest_active_level()));
        return 0;
    }
    if (rep->updates == nullptr) {
        rep->updates = new (std::nothrow) std::vector<HeightUpdateEntry>;
        if (rep->updates == nullptr) stop("no memory for height update list");
    }
    HeightUpdateEntry e{static_cast<uint32_t>(id), NO_HEIGHT,
                        terrain_height_at_level(x, z, 0, nullptr, 1)};
    if (rep->instance != nullptr) e.shape_height = ground_shape_height(x, z, nullptr);
    rep->updates->push_back(e);
    send_height_change(id, rep->instance != nullptr ? e.shape_height : e.grid_height);
    return 1;
}

int remove_height_update_object(int32_t id) {
    auto of = [id](const HeightUpdateEntry& e) { return e.object == static_cast<uint32_t>(id); };
    BaseData* b = base_data(id);
    if (b != nullptr) {
        const int ix = sample_index(b->x, terrain.spacing), iz = sample_index(b->z, terrain.spacing);
        RepTile* rep = in_window(ix, iz) ? window_cell(ix, iz) : nullptr;
        if (rep != nullptr && rep->updates != nullptr) {
            auto& list = *rep->updates;
            if (auto it = std::find_if(list.begin(), list.end(), of); it != list.end()) {
                list.erase(it);
                return 1;
            }
        }
    }
    // An object registered while outside the window waits on the pending
    // list: it must be removable there too, or every re-registration of a far
    // object adds another entry.
    if (auto it = std::find_if(pending.begin(), pending.end(), of); it != pending.end()) {
        pending.erase(it);
        return 1;
    }
    return 0;
}

void free_terrain() {
    free_ground_texture_set();
    remove_all_ground_shapes();
    pending.clear();
    pending.shrink_to_fit();
    free_ground_mesh();
    // Every record the window held goes with its height-update list.
    reset_terrain_window();
}
