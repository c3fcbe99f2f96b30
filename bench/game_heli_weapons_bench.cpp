// The helicopter's weapon system holding the gun's trigger: one 20 ms frame
// of its step, the rounds' flight and their drawing into a 640 x 480 view
// (null driver), after ten seconds of continuous fire at 50 rounds a
// second (about 150 rounds in the air), beside the same frame without the
// weapon system and its rounds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "bench/game_objects_stage.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/threat.h"
#include "sim/common/game_settings.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_local.h"
#include "sim/heli/vrtkwpns.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/emitters.h"
#include "sim/weapons/shatter.h"
#include "sim/weapons/weapon.h"

namespace {

constexpr int32_t M = 1024;

// Zero until set_up creates the object; frame and BM_gun_frame both read it, so set_up comes
// first.
int32_t helicopter = 0;

bool set_up() {
    static const bool ready = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "vortak_bench_heli_weapons";
        fs::create_directories(dir);
        std::ofstream(dir / "obj_list.dat") << "\"OBJECT_LIST\" 0\n";
        std::ofstream(dir / "grthreat.dat") << "\"GR_THREAT_LIST\" 0\n";
        bench::write_vortak_files(dir);
        for (int size = 0; size < SHATTER_SIZE_CLASSES; ++size)
            std::ofstream(dir / ("default" + std::to_string(size) + ".sha")) << "0\n";
        bench::set_up_view();
        setup_symbols();
        setup_symbol_t();
        fileio_setup();
        data_path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
        shatter_path = data_path;
        set_shape_dir(data_path);
        set_shape_texture_dir(data_path);
        setup_objects();
        setup_world();
        build_random_table();
        init_a_world_class();
        init_a_mobile_class();
        init_object_sounds();
        init_Threat_class();
        setup_world_blocks(1);
        attach_object(new_threater());
        init_weapon_classes();
        init_vortak_class();
        init_vrtkwpns_class();
        graphics_state.near_distance = 500;
        graphics_state.far_distance = 10240000;
        frame_delta = 2;
        // Firing goes on for 500 frames before the timing and then for as many as the library
        // asks, so the ammunition must not run out.
        game_settings[GS_UNLIMITED_AMMO] = GS_UNLIMITED;
        RecordBody body{};
        const char text[] = ":Type VORTAK 2 ";
        // The terminating zero is left out: the array has 16 bytes and the record's size is 15.
        body.size = static_cast<int32_t>(sizeof text - 1);
        std::memcpy(body.text, text, sizeof text - 1);
        helicopter = new_object(class_vortak);
        base_data(helicopter)->symbolic_name = getsym("Vortak1");
        getsym("Vortak1")->value = make_object_value(helicopter);
        base_data(helicopter)->x = base_data(helicopter)->z = 2560 * M;
        send2(helicopter, getsym("fd_read"), reinterpret_cast<intptr_t>(&body));
        // Height and orientation are set after fd_read, so they hold whatever that message did to
        // them.
        base_data(helicopter)->y = 50 * M;
        *world_data(helicopter)->orientation = identity_matrix;
        return true;
    }();
    return ready;
}

// One frame in the order fire, step, move, draw. With firing false the weapon system gets neither
// message and the weapons argument goes unused; the calls after that are the same in both cases,
// so the difference in time is the cost of the gun and its rounds.
void frame(int32_t weapons, bool firing) {
    static Symbol* fire = getsym("fire_weapon");
    static Symbol* special_update = getsym("special_update");
    if (firing) {
        send1(weapons, fire);
        send1(weapons, special_update);
    }
    update_world_objects();
    flush_world_lists();
    clear_view();
    Matrix m = identity_matrix;
    const BaseData* b = base_data(helicopter);
    // The viewer sits 3 m above the helicopter and 20 m behind it along z. It gets a local copy of
    // the identity matrix, so the shared one is not handed out for writing.
    move_viewer({b->x, b->y + 3 * M, b->z - 20 * M}, &m);
    draw_world_objects();
    draw_view(nullptr, nullptr);
    // The clocks advance last, so the update and the drawing share one time. Two units are 20 ms,
    // so the 500 warm-up frames add 1000, which is ten seconds.
    mission_clock += frame_delta;
    ++clock_frames;
}

// Argument 1: the gun fires (its step, rounds and their drawing); 0: the
// same frame with nothing of it.
void BM_gun_frame(benchmark::State& state) {
    set_up();
    const bool firing = state.range(0) != 0;
    const int32_t weapons = vortak_data(helicopter)->weapon_system;
    vrtkwpns_data(weapons)->burst_index[WPN_GUN] = 4;  // continuous
    // The warm-up runs in the idle case too, so both cases are timed after the same number of
    // frames; when firing, it fills the air with rounds before the timing starts.
    for (int i = 0; i < 500; ++i) frame(weapons, firing);  // ten seconds
    for (auto _ : state) frame(weapons, firing);
    state.counters["objects"] = static_cast<double>(list_count(world_list()));
    // The rounds go; the helicopter and its weapon system stay for the next case.
    List* list = world_list();
    // The list is a ring closed by its head, where the walk stops. The step reads n->next after
    // the kill, so the walk relies on killed objects staying linked until flush_world_lists below.
    for (ListNode* n = list->next; n != list; n = n->next)
        if (weapon_instance(static_cast<int32_t>(n->item)) != nullptr) kill_object(static_cast<int32_t>(n->item));
    flush_world_lists();
}
BENCHMARK(BM_gun_frame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Initialize takes the library's own flags out of argv, so it comes before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
