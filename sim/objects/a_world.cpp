// A_world, the base of every game object that stands still, and Vidstuff,
// which records and replays the view zoom.
#include <cstddef>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/world/world_local.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/emitters.h"
#include "sim/objects/ghosts.h"

// Builds the method table of A_world on top of class_world and derives Vidstuff from it. The
// A_world handlers mix shared base and ghost handlers with two local ones, for creation and sound
// cleanup. Vidstuff writes the view zoom to a recording when it has changed and sets it again on
// replay. Recording and forget_recorded_zoom share recorded_zoom, the last value written.
ClassRecord* class_a_world = nullptr;
ClassRecord* class_vidstuff = nullptr;

namespace {

// The zoom written last; none recorded yet.
float recorded_zoom = -1.0f;

// Answers 0 without freeing a sound when the object has no A_world data, otherwise the id.
intptr_t aworld_sounds_tidyup(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (aworld_data(id) == nullptr) return 0;
    free_own_sound(id);
    return id;
}

// The parent's create runs first; the update flag is then added to whatever flags it left.
intptr_t aworld_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_world, id);
    WorldData* world = world_data(id);
    if (world == nullptr) return 0;
    world->base.flags |= OBJ_WANTS_UPDATES;
    return id;
}

// Writes a record only on a change: zooms 1, 1, 2 after a reset give two records, for the first
// and third call. An unchanged zoom still answers 1.
intptr_t vidstuff_record(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    const float zoom = get_view_zoom();
    if (zoom == recorded_zoom) return 1;
    auto* out = reinterpret_cast<FileHandle*>(file);
    world_printf(out, "(%d\n", id);
    recorded_zoom = zoom;
    world_printf(out, "%f", static_cast<double>(zoom));
    world_printf(out, ")\n");
    return 1;
}

// With no token left the current zoom stays as it is and the answer is 0.
intptr_t vidstuff_replay(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    char word[64];
    if (!sfread_token(reinterpret_cast<FileHandle*>(file), word, sizeof word)) return 0;
    set_view_zoom(std::strtof(word, nullptr));
    return id;
}

}  // namespace

void forget_recorded_zoom() { recorded_zoom = -1.0f; }

// Needs class_world to exist already, as it is passed as the parent class.
int init_a_world_class() {
    intern_amobile_messages();
    class_a_world = create_class(sizeof(ClassRecord), "A_world", sizeof(AWorldData), class_world);
    ClassRecord* c = class_a_world;
    declare_method(c, "save_state", 2, bases_save_state);
    declare_method(c, "load_state", 2, bases_load_state);
    add_common_widget(c, static_cast<int32_t>(offsetof(AWorldData, common)));
    declare_method(c, "detach", 1, base_detach);
    class_vidstuff = derive_class(c, "Vidstuff");
    declare_method(class_vidstuff, "draw", 1, nullptr);
    declare_method(class_vidstuff, "video_record", 2, vidstuff_record);
    declare_method(class_vidstuff, "video_replay", 2, vidstuff_replay);
    declare_method(c, "vk_hit", 4, default_vk_hit);
    declare_method(c, "update_ghost", 1, ghost_update_ghost);
    declare_method(c, "update_letter", 3, ghost_update_letter);
    declare_method(c, "kill_ghost", 1, ghost_kill_ghost);
    declare_method(c, "broadcast_ghost_update", 2, ghost_broadcast_update);
    declare_method(c, "inform_new_object", 2, ghost_inform_new_object);
    declare_method(c, "is_ghost", 1, is_ghost);
    declare_method(c, "take_damage", 3, take_damage);
    declare_method(c, "sounds_tidyup", 1, aworld_sounds_tidyup);
    declare_method(c, "owning_player", 1, owning_player);
    declare_method(c, "rotor_strike", 1, rotor_strike);
    declare_method(c, "collide_check", 4, collide_check);
    declare_method(c, "create", 1, aworld_create);
    declare_method(c, "is_world", 1, answer_true);
    return 1;
}
