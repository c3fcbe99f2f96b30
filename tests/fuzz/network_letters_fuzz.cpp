// Letters from other players through network play's letter table: byte 0 is
// the letter's type (a type without a receiver is read as one of the
// registered types, by its value), the rest are the letter's bytes of any
// length, from player 7. A moving, a standing, a cultural and a rearm site
// ghost of player 7 (object ids 1 to 4), local objects and a local
// helicopter stand ready for the letters that name one, and an armed
// vehicle (id 5) with its turret, a man (id 6) and an allied helicopter
// (id 7) of player 7. A letter makes or
// changes a ghost, an effect, a projectile (rockets fly with their trails)
// or a flare, rearms the local helicopter it names and no other object, or
// (the same bytes as letter 58) a smoke column, or
// is refused; never a fatal stop (a peer must not end the game), an
// overrun, signed overflow or a hang. A few frames follow so that what a
// letter left behind is used.
#include <cstring>
#include <vector>

#include "dunmoss/runtime/clock.h"
#include "sim/ai/allyheli.h"
#include "sim/ai/grall.h"
#include "sim/common/mode_state.h"
#include "sim/heli/countermeasures.h"
#include "sim/network/letter_receivers.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/ghosts.h"
#include "sim/objects/letter_bytes.h"
#include "sim/ai/man.h"
#include "tests/fuzz/ai_grunit_fuzz.h"
#include "sim/weapons/bsmoke.h"
#include "tests/fuzz/heli_fuzz.h"
#include "tests/fuzz/scenery_cultural_fuzz.h"
#include "tests/fuzz/weapons_fuzz.h"

namespace {

constexpr int32_t PEER = 7;

void set_up() {
    static const bool done = [] {
        const fuzz::Files& f = cultural_fuzz::set_up("network_letters");
        weapons_fuzz::add_weapons(f);
        heli_fuzz::write_vortak_files(f);
        grunit_fuzz::add_men(f);
        init_vortak_class();
        init_Grunit_class();
        init_Grall_class();
        init_Grartic_class();
        const char* types =
            "\"Allyheli Type Data File v1\" \"Number Of Allyheli Types:\" 1 \"Allyheli Type 1\""
            " \"Name Of Allyheli Type(Max 8 chars):\" \"LIFTER\" \"Catagory Of Allyheli:\" \"HELICOPTER\""
            " \"Strength(kp):\" 200 \"Shape:\" \"crate.fsd\" \"Height Of Centre(mm):\" 0"
            " \"Landed Backward Pitch Angle(degs):\" 0 \"Dead Shape:\" \"crate.fsd\" \"Shadow:\" \"genshad.fsd\""
            " \"Rotor 1 Shape Name('NONE' if not got):\" \"crate.fsd\" \"Rotor 1 x,y,z Offsets(mm):\" 0 2400 0"
            " \"Is Rotor 1 Tail?(Yes/No):\" \"No\" \"Rotor 2 Shape Name('NONE' if not got):\" \"NONE\""
            " \"Rotor 2 x,y,z Offsets(mm):\" 0 0 0 \"Is Rotor 2 Tail?(Yes/No):\" \"Yes\" \"Auto Flier Type:\" \"NONE\""
            " \"'GOOD SIDE','BAD SIDE' or 'NEUTRAL'?:\" \"GOOD SIDE\"\n";
        fuzz::write_file(f.dir + "allyheli.dat", types, std::strlen(types));
        read_allyheli_types(f.path, "allyheli.dat");
        init_Allyheli_Command_class();
        init_Allyheli_class();
        register_ghost_letter_receivers();
        register_weapon_letter_receivers();
        register_heli_letter_receivers();
        register_scenery_letter_receivers();
        register_ai_letter_receivers();
        mark_object_ids();
        return true;
    }();
    (void)done;
}

// The ghosts of player 7, made from good letters; the local helicopter.
int32_t make_objects() {
    uint8_t letter[ANIMCULT_LETTER_LENGTH] = {};
    put_letter_header(letter, NEW_MOBILE_GHOST_LETTER, PEER, 1);
    for (int i = 0; i < 3; ++i) letter[22 + 16 * i + 1] = 0x10;  // identity rotation, 4096 on the diagonal
    std::memcpy(letter + 82, "crate.fsd", 10);
    receive_letter(letter, NEW_GHOST_LETTER_LENGTH);
    put_letter_header(letter, NEW_WORLD_GHOST_LETTER, PEER, 2);
    receive_letter(letter, NEW_GHOST_LETTER_LENGTH);
    // A local cultural object and rearm site announced as the peer's.
    const int32_t cultural = new_object(class_cultural);
    if (fill_animcult_letter(cultural, letter)) {
        put_letter_header(letter, NEW_ANIMCULT_GHOST_LETTER, PEER, 3);
        receive_letter(letter, ANIMCULT_LETTER_LENGTH);
    }
    const int32_t site = new_object(class_rearm_site);
    if (fill_rearm_site_letter(site, letter)) {
        put_letter_header(letter, NEW_REARM_SITE_GHOST_LETTER, PEER, 4);
        receive_letter(letter, REARM_SITE_LETTER_LENGTH);
    }
    // An armed vehicle of the peer with its turret (id 5).
    uint8_t armed[GRALL_NEW_GHOST_LETTER_LENGTH] = {};
    put_letter_header(armed, GRALL_NEW_GHOST_LETTER, PEER, 5);
    for (int i = 0; i < 3; ++i) armed[22 + 16 * i + 1] = 0x10;
    std::memcpy(armed + 82, "crate.fsd", 10);
    std::memcpy(armed + 103, "crate.fsd", 10);
    std::memcpy(armed + 116, "NULL", 5);
    receive_letter(armed, GRALL_NEW_GHOST_LETTER_LENGTH);
    // A man of the peer's, announced with his animation set.
    const int32_t man = new_object(class_man);
    world_data(man)->shape = get_shape("crate.fsd");
    grall_read_param_file(man, "man.dat");
    uint8_t announcement[MAN_GHOST_LETTER_LENGTH];
    if (fill_man_letter(man, announcement)) {
        put_letter_header(announcement, MAN_GHOST_LETTER, PEER, 6);
        receive_letter(announcement, MAN_GHOST_LETTER_LENGTH);
    }
    delete_object(man);
    // An allied helicopter of the peer's, downed.
    uint8_t ally[ALLYHELI_GHOST_LETTER_LENGTH] = {};
    put_letter_header(ally, ALLYHELI_GHOST_LETTER, PEER, 7);
    for (int i = 0; i < 3; ++i) ally[22 + 16 * i + 1] = 0x10;
    std::memcpy(ally + 82, "crate.fsd", 10);
    std::memcpy(ally + 103, "LIFTER", 7);
    ally[112] = 1;
    receive_letter(ally, ALLYHELI_GHOST_LETTER_LENGTH);
    const char body[] = ":Type VORTAK 2 ";
    return heli_fuzz::read_vortak("Vortak2", body, sizeof body - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    set_up();
    network_game_flag = 1;
    local_player_id = 1;
    // The letter's own bytes, so that a read past them is caught.
    std::vector<uint8_t> letter(data, data + size);
    int32_t types[LETTER_TYPES];
    const int32_t count = registered_letter_types(types, LETTER_TYPES);
    if (letter_receiver(data[0]) == nullptr) letter[0] = static_cast<uint8_t>(types[data[0] % count]);
    for (size_t i = 1; i < 4 && i < size; ++i) letter[i] = 0;
    if (size >= 8) put32(letter.data() + 4, PEER);  // network play knows the sender
    try {
        const int32_t heli = make_objects();
        const int32_t answer = receive_letter(letter.data(), static_cast<int32_t>(letter.size()));
        // Letter 58 through its checked unpack (network play dispatches it):
        // a column only from a whole letter.
        std::vector<uint8_t> smoke(data, data + size);
        if (size >= 4) put32(smoke.data(), static_cast<uint32_t>(BSMOKE_LETTER));
        if (receive_bsmoke_letter(smoke.data(), static_cast<int32_t>(size), heli) != 0 && size < BSMOKE_LETTER_LENGTH)
            __builtin_trap();
        // A rearm letter rearms only the local helicopter it names.
        if (size >= 4 && get32(letter.data()) == REARM_LETTER && answer != 0 &&
            (size < REARM_LETTER_LENGTH || answer != heli))
            __builtin_trap();
        frame_delta = 50;
        for (int frame = 0; frame < 3; ++frame) {
            ++clock_frames;
            for (ListNode* n = world_list()->next; n != world_list(); n = n->next) {
                const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(n->item));
                if (send1(id, getsym("is_ghost"))) send1(id, getsym("update_ghost"));
            }
            draw_world_objects();
            update_world_objects();
            flush_world_lists();
        }
    } catch (const objects_fuzz::ReaderStopped&) {
        __builtin_trap();  // a letter stopped the game
    }
    clear_remote_ids();
    getsym("Vortak2")->value = make_int_value(0);
    cultural_fuzz::clear();
    return 0;
}
