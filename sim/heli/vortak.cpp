// Class Vortak: its tables, class init, the world-file record, the life cycle
// (create, reset, post-load, destroy, kill) and the snapshot text.
#include "sim/heli/vortak.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/common/flight_axes.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/heli/cockpit.h"
#include "sim/heli/vortak_local.h"
#include "sim/heli/countermeasures.h"
#include "sim/heli/gunner.h"
#include "sim/heli/head.h"
#include "sim/heli/sensor.h"
#include "sim/heli/ticker.h"
#include "sim/heli/dials.h"
#include "sim/heli/ground_marker.h"
#include "sim/heli/overlays_placeholder.h"
#include "sim/ai/radar_mix.h"
#include "sim/heli/vortak_views.h"
#include "sim/ai/threat.h"
#include "sim/objects/wrecks.h"
#include "sim/weapons/brownout.h"
#include "sim/weapons/vk_light.h"
#include "sim/weapons/winglite.h"
#include "sim/objects/emitters.h"
#include "sim/terrain/terrain.h"
#include "sim/heli/chasecam.h"

// Sets up the helicopter class and carries each helicopter from its world-file record to its
// removal. init_vortak_class interns the messages, creates the class, declares the handlers and
// attaches the widgets at offsets inside VortakData; from then on messages drive the object. The
// record handler places the helicopter and makes its weapon system, sensor, cockpit, heads and
// gunner, and reset restores its whole parts and stores. Saving and loading run through the same
// templates, which keeps their order equal. The part shapes, contact table, weapon load and flight
// parameters are shared by all helicopters.
ClassRecord* class_vortak = nullptr;
// Filled by intern_vortak_messages at class init, before a handler can send one of them.
VortakMessages vortak_msg;
// Indexed by the row of vortak_part_rows, not by part number. The columns are normal, spinning and
// alternative shape, and an entry stays null where the row names no shape.
ShapeLOD* vortak_part_shapes[VORTAK_PART_ROWS][3];
// Set back to 0 when the record of Vortak1 is read.
int32_t autopilot_state = 0;
int32_t building_collisions = 1;
int32_t rotor_strikes = 1;

// part, broken variant, normal shape, spinning shape, alternative shape
const VortakPartRow vortak_part_rows[VORTAK_PART_ROWS] = {
    {0, 0, "vkfuse.fsd", nullptr, nullptr},   {0, 1, "vkfuse2.fsd", nullptr, nullptr},
    {1, 0, "vkrotst.fsd", "vkrot.fsd", nullptr}, {1, 1, nullptr, nullptr, nullptr},
    {2, 0, "vkrost5.fsd", "vkrot5.fsd", nullptr}, {2, 1, nullptr, nullptr, nullptr},
    {3, 0, "rott2.fsd", "rott.fsd", nullptr},  {3, 1, nullptr, nullptr, nullptr},
    {4, 0, "vkengl2.fsd", nullptr, nullptr},  {5, 0, "vkengr2.fsd", nullptr, nullptr},
    {6, 0, "vknosel.fsd", nullptr, nullptr},  {7, 0, "vknoser.fsd", nullptr, nullptr},
    {8, 0, "wingl.fsd", nullptr, nullptr},    {8, 1, nullptr, nullptr, nullptr},
    {9, 0, "wingr.fsd", nullptr, nullptr},    {9, 1, nullptr, nullptr, nullptr},
    {16, 0, "vkpivl.fsd", nullptr, nullptr},  {17, 0, "vkpivr.fsd", nullptr, nullptr},
    {18, 0, "vkgun.fsd", nullptr, "vkgung.fsd"}, {19, 0, "vkundl.fsd", nullptr, nullptr},
    {19, 1, nullptr, nullptr, nullptr},       {20, 0, "vkundr.fsd", nullptr, nullptr},
    {20, 1, nullptr, nullptr, nullptr},       {21, 0, "vkstabl.fsd", nullptr, nullptr},
    {21, 1, nullptr, nullptr, nullptr},       {22, 0, "vkstabr.fsd", nullptr, nullptr},
    {22, 1, nullptr, nullptr, nullptr},       {23, 0, "tadsl.fsd", nullptr, nullptr},
    {24, 0, "tadsr.fsd", nullptr, nullptr},   {25, 0, "vknose.fsd", nullptr, nullptr},
    {26, 0, "vkfrntl.fsd", nullptr, nullptr}, {27, 0, "vkfrntr.fsd", nullptr, nullptr},
    {28, 0, "head.fsd", nullptr, nullptr},    {29, 0, "head.fsd", nullptr, nullptr},
    {30, 0, "vkfront.fsd", nullptr, nullptr}, {31, 0, "vkfr_in.fsd", nullptr, nullptr},
    {32, 0, "vkcage.fsd", nullptr, nullptr},
};

namespace {

// Builds one contact row at compile time. The label parameter accepts just one array length, so a
// label of another length does not compile; hence the padding blanks. Reach and direction stay 0
// here until load_part_shapes works them out from the position.
constexpr ContactPoint contact(const char (&label)[CONTACT_LABEL_SIZE + 1], int32_t part, int32_t state,
                               int32_t limit, int32_t component, int32_t x, int32_t y, int32_t z) {
    ContactPoint p{};
    // Copies the label's characters without the terminating zero.
    for (int i = 0; i < CONTACT_LABEL_SIZE; ++i) p.label[i] = label[i];
    p.part = part;
    p.state = state;
    p.break_limit = limit;
    p.component = component;
    p.stiffness = 6;
    p.position[0] = x;
    p.position[1] = y;
    p.position[2] = z;
    return p;
}

}  // namespace

// Where a part has two rows, state 0 is the whole part and state 1 the broken one. For part 19 the
// point moves from y -1080 up to -100 when the wheel breaks. The table is not constant, because
// load_part_shapes writes reach and direction into it.
ContactPoint vortak_contacts[VORTAK_CONTACTS] = {
    contact("L Wheel  OK     ", 19, 0, 50000, 12, -1250, -1080, 1300),
    contact("L Wheel  Broken ", 19, 1, 0, COMP_NONE, -850, -100, 1700),
    contact("R Wheel  OK     ", 20, 0, 65000, 13, 1250, -1080, 1300),
    contact("R Wheel  Broken ", 20, 1, 0, COMP_NONE, 850, -100, 1700),
    contact("Tail     OK     ", 0, 0, 85000, 17, 0, 200, -11450),
    contact("Tail     Broken ", 0, 1, 0, COMP_NONE, 0, 400, -5200),
    contact("Nose     OK     ", 0, 0, 0, COMP_NONE, 0, 300, 3850),
    contact("Nose     Broken ", 0, 1, 0, COMP_NONE, 0, 300, 3850),
    contact("Tail top OK     ", 0, 0, 85000, 17, 0, 3000, -11500),
    contact("Rotor    OK     ", 0, 0, 0, COMP_NONE, 0, 2100, -1000),
    contact("Rotor    Broken ", 0, 1, 0, COMP_NONE, 0, 2100, -1000),
    contact("L Wing   OK     ", 8, 0, 30000, 14, -3000, 700, -500),
    contact("L Wing   Broken ", 8, 1, 0, COMP_NONE, -1000, 700, -500),
    contact("R Wing   OK     ", 9, 0, 30000, 15, 3000, 700, -500),
    contact("R Wing   Broken ", 9, 1, 0, COMP_NONE, 1000, 700, -500),
};

BuoyancyPoint vortak_buoyancy[VORTAK_BUOYANCY_POINTS] = {
    {{0, 700, -800}, 2000, 320, -1, {}},
    {{0, 200, -11450}, 500, 64, COMP_TAIL_BOOM, {}},
};

// The weapon load every helicopter of the mission shares.
int32_t mission_weapon_load[2] = {2, 1};

namespace {

// Symbolic names run from Vortak1 to Vortak6. flight_slot spells out the same range by itself, so
// both must change together.
constexpr int32_t VORTAK_NAME_COUNT = 6;
constexpr int32_t FMODEL_WORD = 33;  // a quoted word of at most 32 characters
// Half a metre, at 1024 units to the metre.
constexpr int32_t SPAWN_LIFT = 512;  // above the ground where the record places it

// One flag for all helicopters: the first reset loads the shapes and later resets find them ready.
bool part_shapes_loaded = false;

struct Offset {
    int32_t part;
    int32_t x, y, z;
};
// Part 3, the tail rotor, is not here: its offset is kept in each helicopter's data, where it is
// saved and loaded.
constexpr Offset PART_OFFSETS[] = {
    {1, 0, 2900, -800},  {2, 0, 14500, -4000}, {18, 0, -400, 1500}, {19, -1150, -550, 550},
    {20, 1150, -550, 550}, {16, 0, -70, 1270}, {17, 0, -70, 1270},   {23, 0, 380, 3480},
    {24, 0, 380, 3480},  {28, 41, 1126, 1577}, {29, 0, 1495, 635},
};

VortakData* data_of(int32_t id) { return vortak_data(id); }

void send_part(int32_t id, Symbol* message, int32_t part, intptr_t value) { send3(id, message, part, value); }

// Gives an empty string for an object without a name, so callers can compare the result without a
// null check.
const char* symbol_name(const BaseData& base) {
    return base.symbolic_name != nullptr && base.symbolic_name->name != nullptr ? base.symbolic_name->name : "";
}

void load_part_shapes() {
    if (part_shapes_loaded) return;
    const bool software = is_software_renderer() != 0;
    for (int row = 0; row < VORTAK_PART_ROWS; ++row) {
        const VortakPartRow& r = vortak_part_rows[row];
        if (r.normal != nullptr) {
            char name[40];
            // The software renderer takes normal shapes with an "s" in front, so vkfuse.fsd
            // becomes svkfuse.fsd. Spinning and alternative shapes keep their names under both
            // renderers.
            std::snprintf(name, sizeof name, "%s%s", software ? "s" : "", r.normal);
            vortak_part_shapes[row][0] = get_shape(name);
        }
        if (r.spinning != nullptr) vortak_part_shapes[row][1] = get_shape(r.spinning);
        if (r.alternative != nullptr) vortak_part_shapes[row][2] = get_shape(r.alternative);
    }
    for (ContactPoint& p : vortak_contacts) {
        Vector v{p.position[0], p.position[1], p.position[2]};
        // The length must be taken first, because vector_normalise overwrites v with the unit
        // direction.
        p.reach = approx_length_3d(v);
        vector_normalise(v);
        p.direction[0] = v.x, p.direction[1] = v.y, p.direction[2] = v.z;
    }
    part_shapes_loaded = true;
}

// ---- the flight-model file ("pilot.dat")

void expect_fmodel_word(FileHandle* file, const char* word, const char* path) {
    char found[FMODEL_WORD] = "";
    if (!sfread_string(file, found, sizeof found) || std::strcmp(found, word) != 0) {
        // The file is closed before stop, which does not come back here. The comparison is exact,
        // so case and spelling in the file matter.
        sfclose(file);
        stop("Found <%s> not <%s> in file<%s>\n", found, word, path);
    }
}

unsigned read_fmodel_value(FileHandle* file) {
    // Starts at 0, so a read that stores nothing gives 0; for the version that means a stop.
    unsigned value = 0;
    sfread_uint(file, &value);
    return value;
}

void read_flight_model_file(VortakData& v, const char* name) {
    // These defaults hold when the file cannot be opened, which is no error. An opened file must
    // read like "version 1 pilot 0 autopilot_on 1", with the words in that order.
    v.pilot = 0;
    v.autopilot_on = 1;
    if (FileHandle* file = sfopen(data_path, name, "r")) {
        expect_fmodel_word(file, "version", name);
        const unsigned version = read_fmodel_value(file);
        if (version != 1) {
            sfclose(file);
            stop("Model file version is not 1");
        }
        expect_fmodel_word(file, "pilot", name);
        v.pilot = static_cast<int32_t>(read_fmodel_value(file));
        expect_fmodel_word(file, "autopilot_on", name);
        v.autopilot_on = static_cast<int32_t>(read_fmodel_value(file));
        sfclose(file);
    }
    v.amobile.mobile.words[MOBILE_WORDS - 1] = 0;  // speed
}

// Copies the start angles and the present position, so it must run after the record handler has
// set the height and filled start_angles.
void build_seat(VortakSeat& seat, const VortakData& v) {
    matrix_from_angles(&seat.matrix, Angles{v.start_angles[0], v.start_angles[1], v.start_angles[2]});
    const BaseData& at = v.amobile.mobile.world.base;
    seat.position[0] = at.x, seat.position[1] = at.y, seat.position[2] = at.z;
    seat.view_pitch = seat.view_heading = 0;
}

void read_weapon_load(RecordBody* body) {
    // This kind of network game fixes the load at 2 and 0 and ignores what the record says.
    if (network_game_flag != 0 && network_game_kind == 1) {
        mission_weapon_load[0] = 2;
        mission_weapon_load[1] = 0;
        return;
    }
    // These game types keep the load that is already there and do not look at the record's :Wdata.
    if (game_type == 13 || game_type == 15 || game_type == 30 || game_type == 32) return;
    // The array is shared and still holds the last load, so the defaults go in before the key is
    // looked for. Without this a record lacking :Wdata would inherit the load of the helicopter
    // read before it.
    mission_weapon_load[0] = 2;
    mission_weapon_load[1] = 1;
    if (reader_find_key(body, ":Wdata")) {
        reader_read_int(body, &mission_weapon_load[0]);
        reader_read_int(body, &mission_weapon_load[1]);
    }
}

intptr_t vortak_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    // The superclass reads its part first; the name, position and orientation used below depend on
    // that.
    class_chain_send2(class_a_mobile, id, reader);
    VortakData* v = data_of(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (v == nullptr || body == nullptr) return 0;
    BaseData& at = v->amobile.mobile.world.base;
    // Released before it is set up again, so a display from an earlier read is not left behind.
    free_pradar(&v->radar_display);
    init_pradar(&v->radar_display, id, 99, 99, 99, PRADAR_RANGE);
    int slot = -1;
    for (int n = 0; n < VORTAK_NAME_COUNT; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "Vortak%d", n + 1);
        // The name must match exactly. The slot is one less than the number, so Vortak1 gets slot
        // 0 and does the shared set-up further down.
        if (std::strcmp(symbol_name(at), name) == 0) {
            getsym(name);
            slot = n;
            break;
        }
    }
    if (slot < 0) stop("vortak_file_read: incorrect vortak symbol\n");
    send2(wingman_commander(), vortak_msg.init_vortak, id);
    add_eniheli_target(id, 1);
    add_radar_heli(id);
    // The data widget must read its part before the next lines ask it whether a category was
    // given.
    send2(id, vortak_msg.dw_fd_read, reader);
    const DataWidget* dw = data_widget(id);
    // A helicopter of side 0, or one whose record gives no category, is not registered.
    if (v->amobile.common.side != 0 && dw != nullptr && dw->category_given) register_with_mission_god(id);
    // The default stays when the record has no :Fmodel. It is copied in again when the token
    // cannot be read, since the failed read may have changed the buffer.
    char fmodel[FMODEL_WORD] = "pilot.dat";
    if (reader_find_key(body, ":Fmodel") && !reader_read_token(body, fmodel, sizeof fmodel))
        std::strcpy(fmodel, "pilot.dat");
    read_weapon_load(body);
    // The stock collision shape is set just for records that do not name their own.
    if (!reader_find_key(body, ":collision"))
        send2(id, vortak_msg.set_collision_shape, reinterpret_cast<intptr_t>(get_shape("vkcol.fsd")));
    send3(id, vortak_msg.new_shadow, reinterpret_cast<intptr_t>("shad_bod.fsd"),
          reinterpret_cast<intptr_t>("genshad.fsd"));
    send2(id, vortak_msg.add_rotor, reinterpret_cast<intptr_t>("shad_rot.fsd"));
    shadow_frame_count = 0;  // the first two frames lay the shadow unscaled
    const int32_t ground = get_terrain_height(at.x, at.z);
    // Replaces the height in the record: ground at 3000 gives 3512. Outside the terrain the height
    // is 0.
    at.y = ground == NO_HEIGHT ? 0 : ground + SPAWN_LIFT;
    v->amobile.mobile.words[MOBILE_WORDS - 1] = 0;
    ControlT = VORTAK_COLLECTIVE_DOWN;
    Angles angles{};
    // The start angles come from the orientation matrix, and both seats and the saved state take
    // them from here.
    angles_from_matrix(v->amobile.mobile.world.orientation, angles);
    v->start_angles[0] = angles.pitch, v->start_angles[1] = angles.heading, v->start_angles[2] = angles.roll;
    read_flight_model_file(*v, fmodel);
    // Made before the gunner, who is given its id. Each system is armed with the shared load as it
    // stands now, so a later record does not rearm it.
    v->weapon_system = new_vrtkwpns(id);
    if (v->weapon_system != 0)
        send3(v->weapon_system, vortak_msg.initarm, mission_weapon_load[0], mission_weapon_load[1]);
    v->sensor = new_sensor(id);
    v->sensor_elevation = v->sensor_azimuth = 0;
    v->stored_count = 0;
    // Dials, autopilot state and area watch are shared, so they are reset with the first
    // helicopter alone and not once for each of the six.
    if (slot == 0) {
        init_dials();
        autopilot_state = 0;
        reset_area_watch();
    }
    v->cockpit = new_cockpit(id);
    v->brownout = new_brownout(id);
    v->pilot_head = new_head(id, 0);
    v->gunner_head = new_head(id, 1);
    v->gunner = new_gunner(id, v->weapon_system);
    send2(v->gunner, vortak_msg.enable_gunner, 1);
    build_seat(v->pilot_seat, *v);
    build_seat(v->gunner_seat, *v);
    v->target = 0;
    // The search goes through the world list, so the Threat object must already be in the world
    // when a helicopter record is read.
    const int32_t threater = find_threater();
    if (threater == 0) stop("couldnt find threater");
    send2(threater, vortak_msg.setup_heli_list, id);
    assign_crew_stats(id);
    for (int i = MOBILE_VELOCITY_WORD; i < MOBILE_VELOCITY_WORD + 3; ++i) v->amobile.mobile.words[i] = 0;
    v->hydraulic_lock = 0;
    v->hydraulic_countdown = VORTAK_HYDRAULIC_SUPPLY;
    v->fuel = VORTAK_START_FUEL;
    v->payload_weight = VORTAK_PAYLOAD;
    v->engine_level = v->rotor_level = 0;
    v->engine_state = ENGINES_OFF;
    v->delayed_damage[0] = v->delayed_damage[1] = VortakDelayedDamage{};
    // Taken after the height was set on the ground, so the start position is the place where the
    // helicopter really stands.
    v->start_position[0] = at.x, v->start_position[1] = at.y, v->start_position[2] = at.z;
    add_mission_heli(id);
    // Made at the first read and kept by later ones; vortak_destroy frees it and sets it to null.
    if (v->missile_list == nullptr) v->missile_list = list_new();
    return id;
}

intptr_t vortak_post_load(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return send4(id, vortak_msg.setup_my_flier_data, reinterpret_cast<intptr_t>("VORTAK"), 1100, 910);
}

intptr_t vortak_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_mobile, id);
    send2(id, vortak_msg.setup_ai, reinterpret_cast<intptr_t>(wingman_mode_table()));
    send1(id, vortak_msg.inform_avoidance_handler);
    // Given here as well as in the record handler, so a helicopter that is created without a
    // record has its supplies too.
    if (VortakData* v = data_of(id)) {
        v->hydraulic_countdown = VORTAK_HYDRAULIC_SUPPLY;
        v->fuel = VORTAK_START_FUEL;
        v->payload_weight = VORTAK_PAYLOAD;
    }
    return id;
}

void place_parts(int32_t id, VortakData& v) {
    // Sends the whole shapes alone: of part 0's two rows, vkfuse.fsd goes out and vkfuse2.fsd does
    // not. Rotors start with the normal shape in column 0, not the spinning one.
    for (int row = 0; row < VORTAK_PART_ROWS; ++row)
        if (vortak_part_rows[row].broken == 0)
            send_part(id, vortak_msg.drawbits_set_shape, vortak_part_rows[row].part,
                      reinterpret_cast<intptr_t>(vortak_part_shapes[row][0]));
    for (const Offset& o : PART_OFFSETS) {
        const int32_t offset[3] = {o.x, o.y, o.z};
        send_part(id, vortak_msg.drawbits_set_offset, o.part, reinterpret_cast<intptr_t>(offset));
    }
    send_part(id, vortak_msg.drawbits_set_offset, 3, reinterpret_cast<intptr_t>(v.tail_rotor_offset));
    // One random number sets the turn of all three rotors. It comes from the game's shared
    // sequence, so adding or removing this draw changes the numbers that follow.
    v.main_rotor_attitude[1] = next_random_value();
    send_part(id, vortak_msg.drawbits_set_rot, 1, reinterpret_cast<intptr_t>(v.main_rotor_attitude));
    send_part(id, vortak_msg.drawbits_set_rot, 2, reinterpret_cast<intptr_t>(v.main_rotor_attitude));
    // The tail rotor takes the same angle as its first component, where the main rotor parts take
    // it as their second.
    const int32_t tail[3] = {v.main_rotor_attitude[1], 0, 0};
    send_part(id, vortak_msg.drawbits_set_rot, 3, reinterpret_cast<intptr_t>(tail));
    // Every part is sent a value, so no setting from before the reset remains. Parts 1 to 3 and 16
    // to 18 get 0, the others 1.
    for (int part = 0; part < VORTAK_PARTS; ++part) {
        const bool still = part == 1 || part == 2 || part == 3 || part == 16 || part == 17 || part == 18;
        send_part(id, vortak_msg.drawbits_set_smoothable, part, still ? 0 : 1);
    }
    send_part(id, vortak_msg.drawbits_set_reflective, 30, 1);
    send_part(id, vortak_msg.drawbits_set_reflective, 31, 1);
}

intptr_t vortak_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_mobile, id);
    VortakData* v = data_of(id);
    if (v == nullptr) return 0;
    // Must be set before place_parts, which sends this offset for part 3.
    v->tail_rotor_offset[0] = 50, v->tail_rotor_offset[1] = 2490, v->tail_rotor_offset[2] = -10760;
    // Comes before place_parts, which sends these shapes, and before set_params, whose parameters
    // point at the contact table completed here.
    load_part_shapes();
    send3(id, vortak_msg.set_params, reinterpret_cast<intptr_t>(&simple_flight_params), 1);
    // Puts each part's contact state back to 0, which undoes breakage from before the reset.
    for (int part = 0; part < VORTAK_PARTS; ++part) send3(id, vortak_msg.set_pos_contact, part, 0);
    place_parts(id, *v);
    clear_component_damage(id);
    set_sound_damage_vortak_main_rotor(id, 0);
    stop_vortak_engine_sounds(id);
    v->engine_start_lock = 0;
    v->broken_parts = 0;
    v->chaff_left = VORTAK_CHAFF_SLOTS;
    // Flares start with the same count as chaff.
    v->flares_left = VORTAK_CHAFF_SLOTS;
    v->chaff_active = 0;
    // Two wing lights blinking together: one phase for both, random among
    // the helicopters but drawn apart from the game's random sequence, so a
    // blink never shifts what the flight does.
    const int32_t phase = static_cast<int32_t>((static_cast<uint32_t>(id) * 2654435761u) >> 16);
    // The phase lies in 0..65535 and depends on the id alone: id 1 gives 40503 and id 2 gives
    // 15470, the same at every reset.
    v->right_winglight = new_winglite(VORTAK_RIGHT_WINGLIGHT, VORTAK_WINGLIGHT_PERIOD, 0, phase);
    v->left_winglight = new_winglite(VORTAK_LEFT_WINGLIGHT, VORTAK_WINGLIGHT_PERIOD, 0, phase);
    return id;
}

intptr_t vortak_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VortakData* v = data_of(id);
    if (v != nullptr) {
        // The wingman commander is told just while a flight is running; the other steps run in
        // every mode.
        if (game_update == GAME_MODE_FLIGHT)
            send2(wingman_commander(), vortak_msg.kill_vortak, id);
        remove_eniheli_target(id);
        stop_vortak_engine_sounds(id);
        // One of these may already be gone when the world is cleared, so its data is looked up
        // before it is killed.
        for (int32_t other : {v->weapon_system, v->sensor, v->brownout, v->right_winglight, v->left_winglight})
            if (other != 0 && object_data(other) != nullptr) kill_object(other);
        send1(id, vortak_msg.tidyup_shadow);
        // Covers markers this helicopter owns even when it is not the player's.
        if (vortak_is_player(id) || ground_marker_owner() == id) remove_ground_markers();
        send1(id, vortak_msg.remove_from_avoidance_handler);
        list_free(v->missile_list);
        v->missile_list = nullptr;
        free_pradar(&v->radar_display);
    }
    // The superclass goes last, because the steps above still use the object's data.
    return class_chain_send1(class_a_mobile, id);
}

intptr_t vortak_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VortakData* v = data_of(id);
    if (v == nullptr) return 0;
    // In a tutorial this call also tells the tutor that the player was killed.
    if (!network_game_flag) show_mission_result_text(1);
    record_crew_outcome(id);
    // Leaves before the threat lists are touched and before the wreck is made, so the player's
    // helicopter gets neither step.
    if (vortak_is_player(id)) return id;  // the player's helicopter stays in the world
    remove_from_threat_lists(id);
    const DataWidget* dw = data_widget(id);
    // The wreck takes its orientation from the helicopter, so it must be made before kill_object.
    // Without a data widget the dead shape is "nil".
    new_dead(id, v->amobile.mobile.world.orientation, dw != nullptr ? dw->dead_shape : "nil");
    class_chain_send1(class_a_mobile, id);
    kill_object(id);
    return id;
}

intptr_t vortak_sounds_tidyup(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_mobile, id);
    if (VortakData* v = data_of(id)) {
        stop_vortak_engine_sounds(id);
        // The loop goes over the addresses of the pointers so that each can be set to null after
        // its sound is freed.
        for (ObjectSound** sound : {&v->sounds.interior, &v->sounds.exterior, &v->sounds.fire, &v->sounds.cavitation}) {
            free_object_sound(*sound);
            *sound = nullptr;
        }
    }
    return id;
}

// ---- snapshot text

bool put(FileHandle* out, int32_t value) { return world_printf(out, "%ld\n", long{value}) != 0; }
bool put3(FileHandle* out, const int32_t* v) {
    return world_printf(out, "%ld %ld %ld\n", long{v[0]}, long{v[1]}, long{v[2]}) != 0;
}
// Reads into a local first, so a failed read leaves the caller's value as it was.
bool get(FileHandle* in, int32_t& value) {
    int read = 0;
    if (!sfread_int(in, &read)) return false;
    value = read;
    return true;
}
// Stops at the first failure; numbers read before it are already stored.
bool get3(FileHandle* in, int32_t* v) { return get(in, v[0]) && get(in, v[1]) && get(in, v[2]); }

bool put_component(FileHandle* out, const VortakComponentRecord& c) {
    return put(out, c.points) && put(out, c.stress_time) && put(out, c.level);
}
bool get_component(FileHandle* in, VortakComponentRecord& c) {
    // Reads in the order put_component writes: points, stress time, level.
    if (!get(in, c.points) || !get(in, c.stress_time) || !get(in, c.level)) return false;
    // The file may hold any number, and a level of 7 is brought down to 4.
    c.level = std::clamp(c.level, 0, 4);
    return true;
}

// The saved values up to the DATA_WIDGET part, in order; `reserved` stands in
// for the values that are written as constants and read into nothing.
template <typename F>
bool transfer_head(VortakData& v, F&& one, int32_t* reserved) {
    // The three coordinates go through an array so that they travel as one triple. They are copied
    // back at the end, which changes nothing when saving and stores the read values when loading.
    int32_t acp[3] = {v.current_acp.x, v.current_acp.y, v.current_acp.z};
    // An assignment gives back its variable, so its address can be passed on: saving writes the
    // constant, for instance 2500, and loading reads over it and drops the result. The && chain
    // fixes the order in the file and stops at the first failure.
    bool ok = one(v.start_angles, 3) && one(&(reserved[0] = 0), 1) && one(&v.engine_level, 1) &&
              one(&v.pilot, 1) && one(&(reserved[1] = 0), 1) && one(&(reserved[2] = 2500), 1) &&
              one(&(reserved[3] = 10240000), 1) && one(acp, 3) && one(&v.current_acp.speed, 1) &&
              one(&v.autopilot_on, 1) && one(v.tail_rotor_offset, 3);
    // Works like the reserved values: written as three zeros, read and dropped.
    int32_t zeros[3] = {0, 0, 0};
    ok = ok && one(zeros, 3) && one(&v.weapon_system, 1) && one(&(reserved[4] = 0), 1) &&
         one(&(reserved[5] = 0), 1) && one(&v.sensor, 1) && one(&v.target, 1) && one(&(reserved[6] = 0), 1) &&
         one(&v.cockpit, 1) && one(&v.ground_height, 1);
    v.current_acp.x = acp[0], v.current_acp.y = acp[1], v.current_acp.z = acp[2];
    return ok;
}

template <typename F>
bool transfer_tail(VortakData& v, F&& one) {
    // The two vibration values go one at a time and take a line each, while a triple shares one
    // line.
    bool ok = one(v.cockpit_vibration, 1) && one(v.cockpit_vibration + 1, 1) &&
              one(&v.sounds.rotor_sound_level, 1) && one(&v.hydraulic_lock, 1) && one(&v.hydraulic_countdown, 1) &&
              one(&v.fuel, 1) && one(&v.payload_weight, 1);
    for (VortakDelayedDamage& d : v.delayed_damage)
        ok = ok && one(&d.active, 1) && one(&d.component, 1) && one(&d.points, 1) && one(&d.countdown, 1);
    return ok;
}

intptr_t vortak_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    // The order of steps from here on is the file's format. vortak_load_state goes through the
    // same steps, so a value added or moved here must be added or moved there too.
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    VortakData* v = data_of(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (v == nullptr || out == nullptr) return 0;
    // The templates pass a count of 1 or 3; three values make one line of text.
    const auto one = [out](int32_t* values, int n) { return n == 3 ? put3(out, values) : put(out, *values); };
    int32_t reserved[8];
    bool ok = transfer_head(*v, one, reserved) && send2(id, vortak_msg.dw_save, file) != 0;
    // Components 0 to 16 go here; the rest follow at the end of the record.
    for (int c = 0; ok && c < COMP_TAIL_BOOM; ++c) ok = put_component(out, v->components[c]);
    send2(id, vortak_msg.save_flier, file);
    send2(id, vortak_msg.drawbits_save, file);
    ok = ok && transfer_tail(*v, one);
    send2(id, vortak_msg.save_shadows, file);
    ok = ok && put(out, v->gunner);
    // Kept beyond the original record: the rotor's speed and the components
    // 17..20 (tail boom, crew), without which a dead crew loads alive.
    ok = ok && put(out, v->rotor_level);
    for (int c = COMP_TAIL_BOOM; ok && c < VORTAK_COMPONENTS; ++c) ok = put_component(out, v->components[c]);
    return ok ? id : 0;
}

intptr_t vortak_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    VortakData* v = data_of(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (v == nullptr || in == nullptr) return 0;
    const auto one = [in](int32_t* values, int n) { return n == 3 ? get3(in, values) : get(in, *values); };
    // Takes the constants read from the file, and nothing uses them afterwards.
    int32_t reserved[8];
    // The same template as in saving, now given the reader, so each field is filled from the place
    // where it was written.
    bool ok = transfer_head(*v, one, reserved) && send2(id, vortak_msg.dw_load, file) != 0;
    for (int c = 0; ok && c < COMP_TAIL_BOOM; ++c) ok = get_component(in, v->components[c]);
    send2(id, vortak_msg.load_flier, file);
    send2(id, vortak_msg.drawbits_load, file);
    ok = ok && transfer_tail(*v, one);
    send2(id, vortak_msg.load_shadows, file);
    ok = ok && get(in, v->gunner);
    ok = ok && get(in, v->rotor_level);
    for (int c = COMP_TAIL_BOOM; ok && c < VORTAK_COMPONENTS; ++c) ok = get_component(in, v->components[c]);
    if (!ok) return 0;
    // Limits what a file can bring in. The engine level may be negative, the rotor level may not.
    v->engine_level = std::clamp(v->engine_level, -VORTAK_FULL_LEVEL, VORTAK_FULL_LEVEL);
    v->rotor_level = std::clamp(v->rotor_level, 0, VORTAK_FULL_LEVEL);
    // A helicopter saved in flight goes on flying: the flight model takes its
    // floating velocity and rates (per ms) from the saved integers (per cs).
    EasyHeliData& e = v->easy_heli;
    e.placed = 1;
    const int32_t* w = v->amobile.mobile.words;
    for (int i = 0; i < 3; ++i) {
        // A saved velocity of 50 per cs becomes 5.0 per ms. The rates on the next line come from
        // the three words after the velocity.
        e.velocity[i] = static_cast<float>(w[MOBILE_VELOCITY_WORD + i]) / 10.0f;
        e.rates[i] = static_cast<float>(w[MOBILE_VELOCITY_WORD + 3 + i]) / 10.0f;
    }
    return id;
}

// ---- small messages

intptr_t forward_to_weapons(int32_t id, Symbol* message, intptr_t a) {
    // An id that is not a Vortak gives 0 and nothing is sent.
    const VortakData* v = data_of(id);
    return v != nullptr ? send2(v->weapon_system, message, a) : 0;
}
// The weapon system's messages without an argument.
intptr_t forward_to_weapons(int32_t id, Symbol* message) {
    const VortakData* v = data_of(id);
    return v != nullptr ? send1(v->weapon_system, message) : 0;
}

// Acts on one event, kind 4 with the text "convoy_arrived", which sets a flag for the whole
// mission. Whatever the event, the first argument is the answer.
intptr_t vortak_external_event(int32_t, intptr_t a, intptr_t kind, intptr_t text, intptr_t) {
    const auto* name = reinterpret_cast<const char*>(text);
    if (kind == 4 && name != nullptr && std::strcmp(name, "convoy_arrived") == 0) convoy_arrived = 1;
    return a;
}
// Answers 1 whatever the weapon system says, as w_cycle and wpn_damaged do; rearm, get_wpn and
// ammo pass its answer back.
intptr_t vortak_fire_weapon(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    forward_to_weapons(id, vortak_msg.fire_weapon);
    return 1;
}
intptr_t vortak_w_cycle(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    forward_to_weapons(id, vortak_msg.w_cycle);
    return 1;
}
intptr_t vortak_rearm(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return forward_to_weapons(id, vortak_msg.rearm);
}
intptr_t vortak_change_cockpit_view(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // The request goes to the sensor, which cycles its modes; the cockpit is not told.
    const VortakData* v = data_of(id);
    return v != nullptr ? send1(v->sensor, vortak_msg.cycle_sensors_symbol) : 0;
}
intptr_t vortak_wpn_damaged(int32_t id, intptr_t a, intptr_t, intptr_t, intptr_t) {
    forward_to_weapons(id, vortak_msg.wpn_damaged, a);
    return 1;
}
intptr_t vortak_do_self_lit(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    // The argument picks the meaning: with one, the message goes on to the superclass; without, it
    // starts a light flash, and that for the player's helicopter alone.
    if (file != 0) return class_chain_send2(class_a_mobile, id, file);
    if (vortak_is_player(id)) start_light_flash();
    return id;
}
intptr_t vortak_get_current_tgt(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const VortakData* v = data_of(id);
    return v != nullptr ? v->target : 0;
}
intptr_t vortak_answer_one(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }
intptr_t vortak_is_alive(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const VortakData* v = data_of(id);
    // An id that is not a Vortak counts as not alive.
    return v != nullptr && v->state_of_life != VORTAK_DEAD ? 1 : 0;
}
intptr_t vortak_toggle_gunner(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const VortakData* v = data_of(id);
    if (v == nullptr || v->gunner == 0) return 0;
    // The answer is the state before the change: a gunner who was on is switched off and the
    // caller gets a value other than 0.
    const intptr_t was = send1(v->gunner, vortak_msg.is_gunner_enabled);
    send2(v->gunner, vortak_msg.enable_gunner, was ? 0 : 1);
    return was;
}
intptr_t vortak_get_wpn(int32_t id, intptr_t a, intptr_t, intptr_t, intptr_t) {
    return forward_to_weapons(id, vortak_msg.get_wpn, a);
}
intptr_t vortak_gun_aim_at(int32_t id, intptr_t a, intptr_t b, intptr_t, intptr_t) {
    const VortakData* v = data_of(id);
    if (v == nullptr) return 0;
    // Cockpit and weapon system get the same two values, so what the cockpit is told agrees with
    // where the gun is sent.
    send3(v->cockpit, vortak_msg.gun_aim_at, a, b);
    send3(v->weapon_system, vortak_msg.gun_aim_at, a, b);
    return 1;
}
intptr_t vortak_who_killed_me(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }
intptr_t vortak_ammo(int32_t id, intptr_t a, intptr_t, intptr_t, intptr_t) {
    return forward_to_weapons(id, vortak_msg.ammo, a);
}
intptr_t vortak_get_ai_params_and_orders(int32_t id, intptr_t a, intptr_t b, intptr_t, intptr_t) {
    const int32_t commander = wingman_commander();
    // The first argument goes with the request for parameters, the second with the one for orders.
    send3(commander, vortak_msg.give_me_some_ai_params, id, a);
    send3(commander, vortak_msg.give_me_some_orders, id, b);
    return 1;
}

void intern_vortak_messages() {
    VortakMessages& m = vortak_msg;
    const auto s = [](const char* name) { return getsym(name); };
    // Filled by position, so this list must follow the member order of VortakMessages. The entries
    // share one type, so a swapped or missing name still compiles and shifts the messages after
    // it.
    m = {s("init_vortak"), s("kill_vortak"), s("setup_heli_list"), s("initarm"), s("enable_gunner"),
         s("dw_fd_read"), s("dw_save"), s("dw_load"), s("set_collision_shape"), s("new_shadow"),
         s("add_rotor"), s("setup_ai"), s("inform_avoidance_handler"), s("remove_from_avoidance_handler"),
         s("tidyup_shadow"), s("set_params"), s("set_pos_contact"), s("drawbits_set_shape"),
         s("drawbits_set_offset"), s("drawbits_set_rot"), s("drawbits_set_smoothable"),
         s("drawbits_set_reflective"), s("drawbits_save"), s("drawbits_load"), s("save_flier"),
         s("load_flier"), s("save_shadows"), s("load_shadows"), s("set_shadow"), s("setup_my_flier_data"),
         s("player_fly"), s("do_ai"), s("dying_routine"), s("flier_idle"), s("new_auto_fly"),
         s("update_vortak_info"), s("special_update"), s("update_amobile"), s("update_objects_shadow"),
         s("set_clipplane"), s("terr_block_update"), s("am_i_vortak"), s("is_mobile"), s("is_common"),
         s("is_ghost"), s("collide_check"), s("rotor_strike"), s("hit_by"), s("owning_player"),
         s("hack_auto_repel"), s("have_I_landed"), s("start_engines"), s("stop_engines"), s("start_dying"),
         s("breakbit"), s("cockpit_vib"), s("reset_cockpit"), s("update_sensor_damage"),
         s("empty_wing_weapons"), s("damages"), s("fire_weapon"), s("w_cycle"), s("rearm"),
         s("wpn_damaged"), s("cycle_sensors_symbol"), s("get_wpn"), s("gun_aim_at"), s("ammo"),
         s("camera_change_mode"), s("get_gunners_target"), s("update_target"), s("sensor_follow_target"),
         s("give_me_some_ai_params"), s("give_me_some_orders"), s("do_self_lit"), s("kill"),
         s("message_to_player"), s("is_gunner_enabled"), s("get_gunners_next_target"),
         s("gunner_follow_target"), s("get_tgt_range_and_type")};
}

VortakSoundFields* vortak_sound_fields_of(int32_t id) {
    // The pointer leads into the object's own data and is good only as long as the helicopter
    // exists.
    VortakData* v = vortak_data(id);
    return v != nullptr ? &v->sounds : nullptr;
}

}  // namespace

VortakData* vortak_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    // The class check comes before the cast, so an id of another class gives null. The handlers
    // here lean on this in place of checks of their own.
    if (record == nullptr || class_vortak == nullptr || !class_is_a(record->object_class, class_vortak))
        return nullptr;
    return static_cast<VortakData*>(object_data(id));
}

int32_t vortak_state_of_life(int32_t id) {
    const VortakData* v = vortak_data(id);
    return v != nullptr ? v->state_of_life : 0;
}

void place_vortaks_on_ground() {
    for (int n = 0; n < VORTAK_NAME_COUNT; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "Vortak%d", n + 1);
        VortakData* v = vortak_data(live_object(name));
        if (v == nullptr) continue;
        BaseData& at = v->amobile.mobile.world.base;
        const int32_t ground = get_terrain_height(at.x, at.z);
        // Raises and never lowers: a helicopter at or above the lift height stays, as does one
        // outside the terrain. The sum is made in 64 bits so that it cannot overflow.
        if (ground == NO_HEIGHT || int64_t{at.y} >= int64_t{ground} + SPAWN_LIFT) continue;
        // At 3100 over ground at 3000 it goes to 3512, and the start position takes the new height
        // too.
        at.y = ground + SPAWN_LIFT;
        v->start_position[1] = at.y;
        v->ground_height = ground;
    }
}

int32_t vortak_player() {
    const int32_t id = player_helicopter();
    return vortak_data(id) != nullptr ? id : 0;
}

int32_t vortak_is_ghost(int32_t id) {
    const VortakData* v = vortak_data(id);
    // The ghost field counts in a network game only; otherwise the answer is 0.
    return v != nullptr && network_game_flag ? v->amobile.ghost : 0;
}

int32_t flight_slot(int32_t id) {
    const BaseData* base = base_data(id);
    if (base == nullptr) return 6;
    const char* name = symbol_name(*base);
    // Vortak3 gives 2, while Vortak7 and Vortak12 give 6, the answer for no slot. The eighth
    // character is looked at only after the seventh proved to be a digit, so a short name is not
    // read past its end.
    if (std::strncmp(name, "Vortak", 6) == 0 && name[6] >= '1' && name[6] <= '6' && name[7] == '\0')
        return name[6] - '1';
    return 6;
}

// The check for 0 keeps "no helicopter" from matching "no viewer".
bool camera_inside(int32_t id) { return id != 0 && viewer_object() == id; }

void switch_chasecam_to_outside() { send2(get_chasecam(), vortak_msg.camera_change_mode, 1); }

int32_t vortak_level(const VortakData& v, int32_t component) {
    // An index outside the table reads as level 0, so callers may pass a component number that
    // stands for none.
    return component >= 0 && component < VORTAK_COMPONENTS ? v.components[component].level : 0;
}

int32_t find_threater() {
    ClassRecord* threat = class_by_name("Threat");
    List* list = world_list();
    if (threat == nullptr || list == nullptr) return 0;
    // The list is a ring that ends at its own head. The class must match exactly, so an object of
    // a class derived from Threat is passed over.
    for (ListNode* n = list->next; n != list; n = n->next) {
        const auto id = static_cast<int32_t>(n->item);
        const ObjectRecord* record = object_record(id);
        if (record != nullptr && record->object_class == threat) return id;
    }
    return 0;
}

HeliKeyFields* heli_key_fields(int32_t helicopter) {
    // One record serves all calls: the next call overwrites it, so a caller must not keep the
    // pointer. Its members point into the helicopter's data, so writing through them changes the
    // helicopter.
    static HeliKeyFields fields;
    VortakData* v = vortak_data(helicopter);
    if (v == nullptr) return nullptr;
    BaseData& at = v->amobile.mobile.world.base;
    fields = {&v->components[COMP_GUNNER].level, &v->hydraulic_lock, &v->hydraulic_countdown,
              &v->components[COMP_HYDRAULICS].level, &v->amobile.last_hit_time, &at.x, &at.y, &at.z};
    return &fields;
}

int init_vortak_class() {
    // Comes first, since the handlers declared below send through these symbols.
    intern_vortak_messages();
    init_component_damage();
    class_vortak = create_class(sizeof(ClassRecord), "Vortak", sizeof(VortakData), class_a_mobile);
    ClassRecord* c = class_vortak;
    if (c == nullptr) stop("no superclass");
    declare_method(c, "external_event", 3, vortak_external_event);
    declare_method(c, "update", 1, vortak_update);
    declare_method(c, "fd_read", 2, vortak_fd_read);
    declare_method(c, "reset", 1, vortak_reset);
    declare_method(c, "post_load", 1, vortak_post_load);
    declare_method(c, "create", 1, vortak_create);
    declare_method(c, "save_state", 2, vortak_save_state);
    declare_method(c, "load_state", 2, vortak_load_state);
    declare_method(c, "draw_2d", 1, nullptr);
    declare_method(c, "fire_weapon", 1, vortak_fire_weapon);
    declare_method(c, "w_cycle", 1, vortak_w_cycle);
    declare_method(c, "rearm", 1, vortak_rearm);
    declare_method(c, "kill", 1, vortak_kill);
    declare_method(c, "destroy", 1, vortak_destroy);
    declare_method(c, "become_viewer", 1, vortak_become_viewer);
    declare_method(c, "start_dying", 1, vortak_start_dying);
    declare_method(c, "collide", 2, nullptr);
    declare_method(c, "change_cockpit_view", 1, vortak_change_cockpit_view);
    declare_method(c, "wpn_damaged", 2, vortak_wpn_damaged);
    declare_method(c, "do_self_lit", 2, vortak_do_self_lit);
    declare_method(c, "damages", 1, vortak_damages);
    declare_method(c, "get_current_tgt", 1, vortak_get_current_tgt);
    declare_method(c, "cockpit_vib", 3, vortak_cockpit_vib);
    declare_method(c, "reset_cockpit", 1, vortak_reset_cockpit);
    declare_method(c, "update_viewpos", 1, vortak_update_viewpos);
    declare_method(c, "am_i_vortak", 1, vortak_answer_one);
    declare_method(c, "is_alive", 1, vortak_is_alive);
    declare_method(c, "start_engines", 1, vortak_start_engines);
    declare_method(c, "stop_engines", 1, vortak_stop_engines);
    declare_method(c, "are_engines_on", 1, vortak_are_engines_on);
    declare_method(c, "toggle_gunner_sym", 1, vortak_toggle_gunner);
    declare_method(c, "get_wpn", 2, vortak_get_wpn);
    declare_method(c, "gun_aim_at", 3, vortak_gun_aim_at);
    declare_method(c, "who_killed_me", 1, vortak_who_killed_me);
    // The same handler as get_current_tgt, so both messages give the same answer.
    declare_method(c, "get_target", 1, vortak_get_current_tgt);
    declare_method(c, "sounds_tidyup", 1, vortak_sounds_tidyup);
    declare_method(c, "get_ai_params_and_orders", 3, vortak_get_ai_params_and_orders);
    declare_method(c, "check_damage", 3, vortak_check_damage);
    declare_method(c, "ammo", 2, vortak_ammo);
    declare_vortak_gunner_messages(c);
    declare_vortak_countermeasures(c);
    // Each widget is given the offset of its part inside VortakData, by which it finds its data in
    // an object of this class.
    add_data_widget(c, static_cast<int32_t>(offsetof(VortakData, data_widget)));
    setup_flier_widget(c, static_cast<int32_t>(offsetof(VortakData, flier)));
    setup_easyheli_widget(c, static_cast<int32_t>(offsetof(VortakData, easy_heli)));
    declare_method(c, "rotor_strike", 1, vortak_rotor_strike);
    // This parameter record is shared: each reset hands its address to the helicopter being reset,
    // so a change here reaches them all.
    simple_flight_params.contact_count = VORTAK_CONTACTS;
    simple_flight_params.contact_table = vortak_contacts;
    simple_flight_params.buoyancy_count = VORTAK_BUOYANCY_POINTS;
    simple_flight_params.buoyancy_table = vortak_buoyancy;
    read_easyheli_params("easyheli.dat", &simple_flight_params);
    setup_drawbits_widget(c, static_cast<int32_t>(offsetof(VortakData, drawbits)));
    declare_method(c, "breakbit", 3, vortak_breakbit);
    declare_method(c, "vk_hit", 4, vortak_vk_hit);
    setup_aiwidget(c, static_cast<int32_t>(offsetof(VortakData, ai)));
    init_ai_modes();
    add_message_widget(c, static_cast<int32_t>(offsetof(VortakData, messages)));
    setup_shadwidg(c, static_cast<int32_t>(offsetof(VortakData, shadow)));
    declare_vortak_views(c);
    // Installs the lookup through which other code reaches a helicopter's sound fields by id.
    vortak_sound_fields = vortak_sound_fields_of;
    return 1;
}
