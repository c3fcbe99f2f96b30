// Artillery shells: not flown, but placed over the target at the impact
// time; a shell hangs there 5 m over the ground for 5 s, then hits what is
// under it or bursts on the ground.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/ai/threat.h"
#include "sim/ai/voice_messages.h"
#include "sim/common/mode_state.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/bomb.h"
#include "sim/weapons/explosion.h"
#include "sim/weapons/weapon_hits.h"

// Makes a shell that waits high over its target and is then driven by the clock alone. new_ashell
// fills the object from the artillery weapon row; ashell_update compares game_time with
// impact_time at each call and goes from the warning to the hang over the ground to one search for
// something to hit. ashell_draw reads the same impact_time, so nothing shows before the shell is
// placed. init_Ashell_class must run first, once the weapon class exists.
ClassRecord* class_ashell = nullptr;

namespace {

constexpr int32_t INCOMING_MESSAGE = 4;
constexpr int32_t INCOMING_KIND = 9;
constexpr float BURST_SIZE = 30.0f;
constexpr float BLAST_SIZE = 20.0f;
constexpr float HIT_SIZE = 10.0f;
constexpr int32_t DEFAULT_HIT_RADIUS = 1024;

int32_t artillery_row = -1;

// Where the terrain has no height the ground counts as 0, so the marker NO_HEIGHT does not end up
// in a shell's y.
int32_t ground_or_zero(int32_t x, int32_t z) {
    const int32_t h = get_terrain_height(x, z);
    return h == NO_HEIGHT ? 0 : h;
}

void explode(const BaseData& base, float size, int32_t kind) {
    const int32_t at[3] = {base.x, base.y, base.z};
    new_explosion(at, nullptr, &size, kind, 0, 1);
}

intptr_t ashell_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AshellData* data = ashell_data(id);
    if (data == nullptr) return 0;
    const int32_t now = game_time;
    // voice asks for the warning and also marks it as still due: it is cleared as soon as the
    // message is queued, so later calls stay silent. The difference is taken in 64 bits so that an
    // extreme impact_time cannot wrap.
    if (data->voice != 0 && int64_t{now} > int64_t{data->impact_time} - ASHELL_WARNING) {
        queue_voice_message(INCOMING_MESSAGE, 0, 0, 0, INCOMING_KIND, 0);
        data->voice = 0;
    }
    if (now < data->impact_time) return id;
    WeaponData& weapon = data->weapon;
    BaseData& base = weapon.amobile.mobile.world.base;
    // The height is worked out anew at each call from the impact time on. A frame long enough to
    // skip the whole hang still passes here, so the search below starts from the hang height even
    // then.
    base.y = static_cast<int32_t>(std::min<int64_t>(int64_t{ground_or_zero(base.x, base.z)} + ASHELL_HANG, INT32_MAX));
    if (int64_t{now} <= int64_t{data->impact_time} + ASHELL_HANG_TIME) return id;
    std::vector<List*> lists;
    const int32_t block = get_block_index(base.x, base.z);
    if (List* list = block >= 0 ? get_objs_on_block(block, BLOCK_ALL) : nullptr) lists.push_back(list);
    const WeaponRow* row = weapon_row(weapon.weapon_index);
    const int32_t limit = row != nullptr && row->hit_radius != 0 ? row->hit_radius : DEFAULT_HIT_RADIUS;
    // The reach grows with the frame: a speed of 100 over a frame_delta of 4 adds 400 to
    // HIT_SEARCH_REACH. The product is 64 bits wide and is capped when handed on.
    const int64_t range = int64_t{weapon_words(weapon)[WEAPON_SPEED_WORD]} * frame_delta + HIT_SEARCH_REACH;
    Vector point{};
    const int32_t hit = nearest_on_lists(id, weapon.firer, Vector{0, 0, 4096}, lists,
                                         static_cast<int32_t>(std::min<int64_t>(range, INT32_MAX)), limit, &point);
    if (hit == 0) {
        base.y = ground_or_zero(base.x, base.z);
        explode(base, BURST_SIZE, EXPLOSION_GROUND);
        explode(base, BLAST_SIZE, EXPLOSION_LARGE);
        send1(id, weapon_messages.hit_ground);
        return id;
    }
    // The shell moves to the point of the hit first, because explode takes its place from base and
    // would otherwise burst at the hang height.
    base.x = point.x;
    base.y = point.y;
    base.z = point.z;
    send3(hit, amobile_messages.take_damage, id, weapon_words(weapon)[WEAPON_DAMAGE_WORD]);
    const int32_t blast = row != nullptr ? row->blast : 0;
    // The damage is already sent; this decides only on the explosion. A hit on the player's
    // helicopter shows none unless the view is the chase camera, and a shell whose weapon row is
    // not found has blast 0 and shows none either.
    if (!(hit == player_helicopter() && !viewer_is_chasecam()) && blast != 0 && blast != TINY_BLAST)
        explode(base, HIT_SIZE, EXPLOSION_LARGE);
    send1(id, world_messages.kill);
    return id;
}

intptr_t ashell_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const AshellData* data = ashell_data(id);
    if (data == nullptr || game_time < data->impact_time) return 0;
    return weapon_draw(id, 0, 0, 0, 0);
}

intptr_t ashell_vk_hit(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }

intptr_t ashell_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    AshellData* data = ashell_data(id);
    if (data == nullptr || class_chain_send2(class_weapon, id, file) == 0) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    return world_printf(out, "%ld\n%ld\n%ld\n%ld\n%ld\n", long{data->impact_time}, long{data->weapon.last},
                        long{data->reserved}, long{data->zero}, long{data->reach})
               ? 1
               : 0;
}

intptr_t ashell_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    AshellData* data = ashell_data(id);
    if (data == nullptr || class_chain_send2(class_weapon, id, file) == 0) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    // All five numbers are read before one is stored, in the order ashell_save_state writes them.
    // A short file leaves these fields as they were, although the weapon part is loaded by then.
    int values[5] = {};
    for (int& value : values)
        if (!sfread_int(in, &value)) return 0;
    data->impact_time = values[0];
    data->weapon.last = values[1];
    data->reserved = values[2];
    data->zero = values[3];
    data->reach = values[4];
    return 1;
}

}  // namespace

AshellData* ashell_data(int32_t id) {
    AshellData* data = instance_as<AshellData>(id);
    const ObjectRecord* record = object_record(id);
    return data != nullptr && record != nullptr && class_ashell != nullptr && record->object_class == class_ashell
               ? data
               : nullptr;
}

int32_t new_ashell(const int32_t* target, int32_t impact_time, int32_t value, int32_t voice) {
    if (target == nullptr || class_ashell == nullptr) return 0;
    // The kept index is used again only while its row still bears the artillery name. Otherwise
    // the row is looked up anew, which covers the first shell as well as a table that has changed
    // since.
    if (weapon_row(artillery_row) == nullptr || std::strcmp(weapon_row(artillery_row)->name, ARTILLERY_ROW_NAME) != 0)
        artillery_row = get_weapon_index(ARTILLERY_ROW_NAME);
    const WeaponRow* row = weapon_row(artillery_row);
    if (row == nullptr) {
        debug_trace("WARNING", "no \"%s\" weapon: no artillery shell", ARTILLERY_ROW_NAME);
        return 0;
    }
    const int32_t id = new_object(class_ashell);
    AshellData* data = ashell_data(id);
    if (data == nullptr) return 0;
    WeaponData& weapon = data->weapon;
    WorldData& world = weapon.amobile.mobile.world;
    world.matrix = identity_matrix;
    world.orientation = &world.matrix;
    world.base.x = target[0];
    world.base.y = ASHELL_HEIGHT;
    world.base.z = target[2];
    data->reserved = 0;
    data->zero = 0;
    data->reach = ASHELL_RESERVED;
    data->impact_time = impact_time;
    weapon.last = value;
    data->voice = voice;
    weapon.weapon_index = artillery_row;
    // ashell_update takes speed and damage from these words, so a later change to the row does not
    // reach a shell already made. The hit radius and the blast are not copied; they are looked up
    // in the row when the shell strikes.
    weapon_words(weapon)[WEAPON_SPEED_WORD] = row->speed;
    weapon.lifetime = row->lifetime;
    weapon_words(weapon)[WEAPON_DAMAGE_WORD] = row->damage;
    world.render_flags = static_cast<uint32_t>(row->render_flags);
    weapon.amobile.common.side = 0;
    world.shape = find_effect_shape(ASHELL_SHAPE);
    set_object_extents(id);
    attach_object(id);
    video_record_object(id);
    return id;
}

int init_Ashell_class() {
    if (class_weapon == nullptr) stop("no superclass");
    class_ashell = create_class(sizeof(ClassRecord), "Ashell", sizeof(AshellData), class_weapon);
    ClassRecord* c = class_ashell;
    declare_method(c, "update", 1, ashell_update);
    declare_method(c, "draw", 1, ashell_draw);
    declare_method(c, "vk_hit", 4, ashell_vk_hit);
    declare_method(c, "save_state", 2, ashell_save_state);
    declare_method(c, "load_state", 2, ashell_load_state);
    declare_method(c, "check_collide", 1, nullptr);
    return 1;
}
