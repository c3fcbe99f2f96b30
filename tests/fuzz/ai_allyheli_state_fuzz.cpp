// The allied helicopter from outside text: byte 0 even, its snapshot text
// through load_state (after a well-formed A_mobile part), which loads a
// state the helicopter can save again or is refused; odd, the keys of its
// world-file record (type, downed, carrier, the squads "delta" and "echo"
// carried or recovered), which make a helicopter that flies a few frames of
// a one-point route, or end in a fatal message, without a fault.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/acps.h"
#include "sim/ai/allyheli_local.h"
#include "sim/ai/sarge.h"
#include "sim/ai/sarge_services.h"
#include "sim/common/game_setup.h"
#include "tests/fuzz/heli_fuzz.h"

namespace {

// A single type is enough, with all its shapes naming the same file and "NONE" for the second
// rotor.
constexpr const char* TYPES =
    "\"Allyheli Type Data File v1\" \"Number Of Allyheli Types:\" 1 \"Allyheli Type 1\""
    " \"Name Of Allyheli Type(Max 8 chars):\" \"LIFTER\" \"Catagory Of Allyheli:\" \"HELICOPTER\""
    " \"Strength(kp):\" 200 \"Shape:\" \"genshad.fsd\" \"Height Of Centre(mm):\" 1500"
    " \"Landed Backward Pitch Angle(degs):\" 3 \"Dead Shape:\" \"genshad.fsd\" \"Shadow:\" \"genshad.fsd\""
    " \"Rotor 1 Shape Name('NONE' if not got):\" \"genshad.fsd\" \"Rotor 1 x,y,z Offsets(mm):\" 0 2400 0"
    " \"Is Rotor 1 Tail?(Yes/No):\" \"No\" \"Rotor 2 Shape Name('NONE' if not got):\" \"NONE\""
    " \"Rotor 2 x,y,z Offsets(mm):\" 0 0 0 \"Is Rotor 2 Tail?(Yes/No):\" \"Yes\" \"Auto Flier Type:\" \"NONE\""
    " \"'GOOD SIDE','BAD SIDE' or 'NEUTRAL'?:\" \"GOOD SIDE\"\n";
// One control point at 100 100 with the action LAND. The text still lists all six helicopters in
// the formation and landing parts, although only two are made.
constexpr const char* ROUTE =
    "\"Allyheli ACP\" \"Approx Start Pos:\" 0 0 \"Num ACP's:\" 1 \"ACP 1:\" \"Pos (x,z):\" 100 100 \"Height:\" 30"
    " \"Speed:\" 50 \"Action:\" \"LAND\" \"Formation Info\" \"Heli 1\" \"Formation Leader - No Offsets Needed\""
    " \"Heli 2\" \"Angle offset from Heli 1:\" 90 \"Distance from Heli 1:\" 30"
    " \"Heli 3\" \"Angle offset from Heli 1:\" 90 \"Distance from Heli 1:\" 30"
    " \"Heli 4\" \"Angle offset from Heli 1:\" 90 \"Distance from Heli 1:\" 30"
    " \"Heli 5\" \"Angle offset from Heli 1:\" 90 \"Distance from Heli 1:\" 30"
    " \"Heli 6\" \"Angle offset from Heli 1:\" 90 \"Distance from Heli 1:\" 30"
    " \"LANDING POSITIONS FOR FINAL ACP\" \"Heli 1\" 100 100 \"Heli 2\" 0 0 \"Heli 3\" 0 0 \"Heli 4\" 0 0"
    " \"Heli 5\" 0 0 \"Heli 6\" 0 0 \"END OF LANDING POSITION INFO\"\n";

// Builds the files and classes once and returns the well-formed A_mobile text that is put in front
// of each fuzzed snapshot.
std::string set_up() {
    heli_fuzz::set_up("ai_allyheli_state");
    const fuzz::Files& f = objects_fuzz::files("ai_allyheli_state");
    fuzz::write_file(f.dir + "allyheli.dat", TYPES, std::strlen(TYPES));
    fuzz::write_file(f.dir + "T.ali", ROUTE, std::strlen(ROUTE));
    fuzz::write_file(f.dir + "formatn.saf", "SARGE_FORMATIONS_VERSION 1\nFORMATION_NUM 0\n", 43);
    data_path = f.path;
    read_allyheli_types(f.path, "allyheli.dat");
    init_acp_list();
    init_Sarge_class();
    init_Allyheli_Command_class();
    init_Allyheli_class();
    // The mark is set before the sample helicopter is made, and that one is deleted below, so
    // neither it nor an input's objects stay.
    mark_object_ids();
    const int32_t id = new_object(class_allyheli);
    FileHandle* out = sfopen(f.path, "part.txt", "w");
    // Sending to class_a_mobile directly runs that class's save_state and not the helicopter's
    // own, so the file holds just the part that the fuzzed bytes must follow.
    class_send2(class_a_mobile, id, getsym("save_state"), reinterpret_cast<intptr_t>(out));
    sfclose(out);
    delete_object(id);
    FileHandle* in = sfopen(f.path, "part.txt", "r");
    std::string text;
    for (int c = sfgetc(in); c >= 0; c = sfgetc(in)) text += static_cast<char>(c);
    sfclose(in);
    return text;
}

// The input is appended to the fixed prefix, so the bytes are spent on the helicopter's own fields
// and not on getting through the A_mobile part.
void load_state(const fuzz::Files& f, const std::string& prefix, const uint8_t* data, size_t size) {
    std::string text = prefix;
    text.append(reinterpret_cast<const char*>(data), size);
    if (!fuzz::write_file(f.dir + "state.txt", text.data(), text.size())) return;
    const int32_t id = new_object(class_allyheli);
    FileHandle* in = sfopen(f.path, "state.txt", "r");
    char class_name[32];
    // The first token has to be taken off the stream before load_state gets it; load_state goes on
    // from the token after it.
    sfread_token(in, class_name, sizeof class_name);
    // Success is the object's own id; any other result counts as refused, and the object is left
    // for the common clean-up.
    const bool loaded = send2(id, getsym("load_state"), reinterpret_cast<intptr_t>(in)) == id;
    sfclose(in);
    if (!loaded) return;
    const AllyheliData* a = allyheli_data(id);
    if (a->crew.damage < 0 || (a->crew.downed != 0 && a->crew.downed != 1)) std::abort();
    FileHandle* out = sfopen(f.path, "again.txt", "w");
    // Saving again makes the writer go through every field the loader accepted.
    send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out));
    sfclose(out);
}

// Both squads must exist and be attached before the record is read, so that a key naming "delta"
// or "echo" has something to find.
void read_record(const uint8_t* data, size_t size) {
    for (const char* name : {"delta", "echo"}) {
        const int32_t squad = new_object(class_sarge);
        std::snprintf(sarge_data(squad)->squad_name, SQUAD_NAME_SIZE, "%s", name);
        attach_object(squad);
    }
    RecordBody body{};
    // The input is cut one byte short of the array, which leaves a place for the space added
    // below.
    body.size = static_cast<int32_t>(std::min(size, sizeof body.text - 1));
    std::memcpy(body.text, data, static_cast<size_t>(body.size));
    // The record reader needs text after a token to read its value, so without this space the last
    // value of the input would be lost.
    body.text[body.size++] = ' ';
    // The route is loaded first, then the commander is made, and only then the helicopters that
    // fly under it.
    init_ally_acps("T.ali", data_path, nullptr);
    new_allyheli_commander();
    // Two helicopters of the same record: a second downed or carrier
    // helicopter, or a squad claimed twice, stops the loading.
    for (int i = 0; i < 2; ++i) {
        // The first helicopter's reading moves the position, so it is set back for the second one
        // to see the same record from the start.
        body.position = 0;
        send2(new_object(class_allyheli), getsym("fd_read"), reinterpret_cast<intptr_t>(&body));
    }
    frame_delta = 50;
    for (int frame = 0; frame < 3; ++frame) {
        // The frame clock is advanced by hand, as no main loop runs here; each pass then updates
        // the objects and flushes the lists.
        ++clock_frames;
        update_world_objects();
        flush_world_lists();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static runs set_up on the first call only, before the size check, and the prefix is
    // reused for every input.
    static const std::string prefix = set_up();
    if (size == 0) return 0;
    const fuzz::Files& f = objects_fuzz::files("ai_allyheli_state");
    try {
        if (data[0] % 2 == 0) load_state(f, prefix, data + 1, size - 1);
        else read_record(data + 1, size - 1);
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    kill_all_objects();
    flush_world_lists();
    // The symbol outlives the objects, so it is set to 0 here and the next input does not find the
    // commander of this one.
    getsym("Allyheli_Commander")->value = make_int_value(0);
    // The route is read anew for each record and is freed here. The types are read once in set_up
    // and have to stay.
    free_allyheli_acps();
    delete_objects_above_mark();
    return 0;
}
