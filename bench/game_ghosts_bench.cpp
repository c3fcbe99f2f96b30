// Ghost replication per network frame: broadcast_ghost_update over 1,000
// owned objects flying straight (letters only on the refresh time) and
// manoeuvring (a turn and a speed change every frame), with the bytes the
// letters take per second of game time at 20 frames a second; and
// update_ghost over 1,000 ghosts reckoning their way between letters.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/network/net_record.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/ghosts.h"

namespace {

constexpr int OBJECTS = 1000;
constexpr int32_t FRAME_CS = 5;  // 20 frames a second

// The lambda runs on the first call and later calls return the stored true, so symbols and classes
// are set up once although every benchmark here starts with this call. The two list files exist
// before data_path names their directory.
bool set_up() {
    static const bool ready = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "vortak_bench_ghosts";
        fs::create_directories(dir);
        std::ofstream(dir / "obj_list.dat") << "\"OBJECT_LIST\" 0\n";
        std::ofstream(dir / "grthreat.dat") << "\"GR_THREAT_LIST\" 0\n";
        block_alloc_setup();
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
        fileio_setup();
        data_path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
        setup_objects();
        setup_world();
        build_random_table();
        init_a_world_class();
        init_a_mobile_class();
        network_game_flag = 1;
        local_player_id = 1;
        return true;
    }();
    return ready;
}

// Lays the objects out 40 to a row, 100 m apart, all at a height of 500 m: object 41 stands at x =
// 100 m, z = 100 m. The caller owns the ids and hands them to free_objects.
std::vector<int32_t> make_movers() {
    std::vector<int32_t> ids;
    for (int i = 0; i < OBJECTS; ++i) {
        const int32_t id = new_object(class_a_mobile);
        WorldData* w = world_data(id);
        w->base.x = (i % 40) * 100 * 1024;
        w->base.y = 500 * 1024;
        w->base.z = (i / 40) * 100 * 1024;
        // broadcast_frame turns the object through this pointer, so it is aimed at the object's
        // own matrix and a turn of one object leaves the others alone.
        w->orientation = &w->matrix;
        ids.push_back(id);
    }
    return ids;
}

void free_objects(const std::vector<int32_t>& ids) {
    for (int32_t id : ids) delete_object(id);
}

// One network frame of the owner: every object moves, then is offered an update.
void broadcast_frame(const std::vector<int32_t>& ids, bool manoeuvre, int64_t t) {
    static const Symbol* broadcast = getsym("broadcast_ghost_update");
    ++clock_frames;
    frame_delta = FRAME_CS;
    game_time += FRAME_CS;
    for (size_t i = 0; i < ids.size(); ++i) {
        WorldData* w = world_data(ids[i]);
        // The sum of frame and index picks one of seven speeds from 200 to 1100: frame 3, object 5
        // gives 8 % 7 = 1 and so 350. The next frame gives 500, so a manoeuvring object never
        // keeps its speed for two frames.
        const int32_t speed = manoeuvre ? 200 + static_cast<int32_t>((t + static_cast<int64_t>(i)) % 7) * 150 : 300;
        w->base.z += speed * FRAME_CS;
        // The heading grows by 600 a frame and the mask wraps it: at frame 110 object 0 gets 66000
        // - 65536 = 464. The product is 64 bits wide, so a long run does not overflow it.
        if (manoeuvre)
            matrix_set_angles(w->orientation, Angles{0, static_cast<int32_t>((t * 600 + static_cast<int64_t>(i)) & 0xFFFF), 0});
        send2(ids[i], broadcast, 0);
    }
}

void broadcast_bench(benchmark::State& state, bool manoeuvre) {
    set_up();
    reset_ghost_timing();
    const std::vector<int32_t> ids = make_movers();
    // The count runs on from the four warm-up frames into the timed loop, so the speed and heading
    // patterns continue without a jump.
    int64_t frame = 0;
    // Past the first updates from a standing start.
    for (; frame < 4; ++frame) broadcast_frame(ids, manoeuvre, frame);
    int64_t bytes = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        // Emptied each frame, or the sum below would count earlier letters again and the store
        // would grow with the iterations. Emptying and summing are both inside the timed part.
        net_record.captured.clear();
        broadcast_frame(ids, manoeuvre, frame++);
        for (const CapturedLetter& l : net_record.captured) bytes += static_cast<int64_t>(l.bytes.size());
        ++frames;
    }
    net_record = NetRecord{};
    free_objects(ids);
    state.SetItemsProcessed(state.iterations() * OBJECTS);
    // Bytes of letters per second of game time (20 frames a second).
    state.counters["letter_bytes_per_s"] = frames > 0 ? static_cast<double>(bytes) * 20.0 / static_cast<double>(frames) : 0.0;
}

void BM_broadcast_ghost_update_steady(benchmark::State& state) { broadcast_bench(state, false); }
BENCHMARK(BM_broadcast_ghost_update_steady);

void BM_broadcast_ghost_update_manoeuvring(benchmark::State& state) { broadcast_bench(state, true); }
BENCHMARK(BM_broadcast_ghost_update_manoeuvring);

void BM_update_ghost(benchmark::State& state) {
    set_up();
    std::vector<int32_t> ids;
    for (int i = 0; i < OBJECTS; ++i) {
        const int32_t id = new_object(class_a_mobile);
        AMobileData* m = amobile_data(id);
        m->ghost = 1;
        m->mobile.world.orientation = &m->mobile.world.matrix;
        m->mobile.world.base.y = 500 * 1024;
        m->velocity[0] = 200;
        m->angle_rates[1] = 30;
        ids.push_back(id);
    }
    const Symbol* step = getsym("update_ghost");
    for (auto _ : state) {
        ++clock_frames;
        frame_delta = FRAME_CS;
        for (int32_t id : ids) {
            // Each ghost begins every update with the same silence value, however many iterations
            // have gone before.
            amobile_data(id)->silence_time = MOBILE_GHOST_SILENCE;
            send1(id, step);
        }
    }
    free_objects(ids);
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_update_ghost);

}  // namespace

BENCHMARK_MAIN();
