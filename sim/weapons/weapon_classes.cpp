// The weapon classes made at start-up: the table first, then Weapon, Bomb,
// Bullet and the rocket line (Shell, Rocket, Guided, Hellfire, which add
// their own behaviour elsewhere), then the fires. The gun round's launcher
// is here too.
#include <cstdint>

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/common/mode_state.h"
#include "sim/weapons/bomb.h"
#include "sim/weapons/conflag.h"
#include "sim/weapons/rocket.h"
#include "sim/weapons/guided.h"
#include "sim/weapons/weapon.h"

// Start-up fills the class pointers here, and new_bullet then turns one firing into a live object.
// init_weapon_classes builds Weapon before its children and passes on the first failure as 0.
// new_bullet needs class_bullet set: it creates the object, gives it a shape, releases it,
// attaches it to the world and at once sends it a first check_collide.
ClassRecord* class_bullet = nullptr;
ClassRecord* class_shell = nullptr;
ClassRecord* class_rocket = nullptr;
ClassRecord* class_guided = nullptr;
ClassRecord* class_hellfire = nullptr;

namespace {

ClassRecord* bare_class(const char* name, ClassRecord* parent, int32_t instance_size = sizeof(WeaponData)) {
    return create_class(sizeof(ClassRecord), name, instance_size, parent);
}

}  // namespace

int init_weapon_classes() {
    read_weaponry();
    if (!init_weapon_class() || !init_bomb_class()) return 0;
    class_bullet = bare_class("Bullet", class_weapon);
    weapon_messages.do_self_lit = getsym("do_self_lit");
    weapon_messages.inform_new_object = getsym("inform_new_object");
    if (!init_shell_class() || !init_rocket_class()) return 0;
    if (!init_guided_classes()) return 0;
    if (!init_conflag_class()) return 0;
    weapon_messages.accept_blast = getsym("accept_blast");
    return 1;
}

int32_t new_bullet(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t index) {
    // Bad arguments, a row outside the table or a call before start-up give 0 before an object
    // exists, so there is nothing to undo.
    if (position == nullptr || matrix == nullptr || class_bullet == nullptr || weapon_row(index) == nullptr) return 0;
    const int32_t id = new_object(class_bullet);
    WeaponData* data = weapon_instance(id);
    if (data == nullptr) return 0;
    WorldData& world = data->amobile.mobile.world;
    world.shape = find_effect_shape(index == GUN_ROUND_ROW ? BULLET_TRACER_SHAPE : BULLET_SHAPE);
    if (world.shape == nullptr) stop("Didn't get bullet shape");
    release_weapon(data, firer, position, matrix, index);
    attach_object(id);
    video_record_object(id);
    send1(id, world_messages.check_collide);
    if (firer != 0) send2(firer, weapon_messages.do_self_lit, 0);
    // The check_collide above may already have ended the round at the muzzle, so a dying one is
    // not announced to the network. Its id is still returned.
    if (network_game_flag != 0 && (world.base.flags & OBJ_DYING) == 0)
        send2(id, weapon_messages.inform_new_object, 0);
    return id;
}
