// objectsdemo: the game objects' sounds at work. A world file of objects of
// both game bases is read (each gets its ambient sound by type or by key),
// and a listener flies past them along x at 50 m/s; the sound stage is
// rendered offline through the loopback device (and played aloud with
// --play when a sound card is there). Each range-gated emitter is logged
// as it starts, falls silent at its attenuation end and sleeps; half way
// the game mode changes and changes back, so that emitters that were out
// of range when the world was read get their start tested again.
//
//   objectsdemo [--seconds N] [--play] <data tree> <world file>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/sound/sstage_local.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "platform/audio.h"
#include "platform/system.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/common.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "sim/common/mode_state.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/user_config.h"

namespace {

constexpr int RATE = 44100;
constexpr int TICK_MS = 10;
constexpr int FRAMES_PER_TICK = RATE * TICK_MS / 1000;
constexpr int32_t METRE = 1024;
constexpr int32_t SPEED = 50 * METRE / 100;  // world units per centisecond

int usage(const char* why) {
    std::fprintf(stderr, "objectsdemo: %s\nusage: objectsdemo [--seconds N] [--play] <data tree> <world file>\n", why);
    return 2;
}

enum class Heard { none, audible, silent };

struct Watched {
    int32_t id;
    std::string name;
    Heard state = Heard::none;
};

const char* object_name(int32_t id) {
    const BaseData* base = base_data(id);
    return base && base->symbolic_name && base->symbolic_name->name ? base->symbolic_name->name : "?";
}

Heard heard(const ObjectSound* s) {
    if (s == nullptr || s->instance == 0 || !sstage_inst_exists(s->instance)) return Heard::none;
    const sSound_instance* inst = sstage.instances.records[s->instance];
    return inst->effective_volume > 0.0f ? Heard::audible : Heard::silent;
}

int32_t metres_from(int32_t viewer, int32_t id) {
    Vector d{};
    return object_delta_distance(viewer, id, &d) / METRE;
}

void log_changes(double t, int32_t viewer, std::vector<Watched>& watched) {
    for (Watched& w : watched) {
        const ObjectSound* s = common_record(w.id)->ambient;
        const Heard now = heard(s);
        if (now == w.state) continue;
        const int end = s ? s->attenuation_end / METRE : 0;
        const char* what = now == Heard::audible ? (w.state == Heard::none ? "starts" : "audible again")
                           : now == Heard::silent ? "silent at its attenuation end"
                                                  : "sleeps (no instance)";
        std::printf("t=%6.2f %-16s %s: %d m from the listener, end %d m\n", t, w.name.c_str(), what,
                    metres_from(viewer, w.id), end);
        w.state = now;
    }
}

void set_up_world(const char* top) {
    block_alloc_setup();
    setup_symbols();
    setup_symbol_t();
    setup_trig_tables();
    fileio_setup();
    fileio_current_root = fileio_new_root(top, nullptr);
    data_path = fileio_new_path("data", fileio_current_root);
    shatter_path = fileio_new_path("shatter", fileio_current_root);  // every object reads a shatter file
    setup_objects();
    setup_world();
    build_random_table();
    init_a_world_class();
    init_a_mobile_class();
    derive_class(class_a_world, "Stand_object");
    derive_class(class_a_mobile, "Move_object");
}

void play_aloud(const std::vector<int16_t>& pcm) {
    if (!audio_open()) return;
    if (audio_is_heard()) {
        const int stream = audio_stream_open(RATE, 2);
        audio_stream_queue(stream, pcm.data(), pcm.size() / 2);
        while (audio_stream_queued_ms(stream) > 0) plat_sleep_ms(50);
        audio_stream_close(stream);
    }
    audio_close();
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 30;
    bool play = false;
    std::vector<const char*> names;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--play") == 0) play = true;
        else names.push_back(argv[i]);
    }
    if (names.size() != 2 || seconds < 1 || seconds > 600) return usage("wrong arguments");
    if (!audio_open_loopback(RATE)) {
        std::fprintf(stderr, "objectsdemo: no loopback sound device\n");
        return 1;
    }
    set_up_world(names[0]);
    if (sstage_init() != 1 || sstage_open() != 1) return usage("no sound stage");
    sound_effects_level = 2;
    sfx_master_volume = 1.0f;
    game_update = 2;
    register_sounds();

    const int32_t camera = new_object(class_by_name("Move_object"));
    set_viewer_object(camera);
    set_sound_listener(camera);
    List* loaded = list_new();
    load_worldfile(fileio_current_path, names[1], loaded);
    std::vector<Watched> watched;
    for (const ListNode* n = loaded->next; n != loaded; n = n->next) {
        const auto id = static_cast<int32_t>(n->item);
        const CommonRecord* common = common_record(id);
        std::printf("%-16s %-8s type %-14s %s\n", object_name(id), amobile_data(id) != nullptr ? "moving" : "standing",
                    obtype_name(common->type), common->ambient ? "ambient sound" : "no ambient sound");
        if (common->ambient) watched.push_back({id, object_name(id)});
    }
    list_free(loaded);

    std::vector<int16_t> pcm(static_cast<size_t>(seconds) * RATE * 2);
    const int ticks = seconds * 1000 / TICK_MS;
    for (int tick = 0; tick < ticks; ++tick) {
        const double t = tick * TICK_MS / 1000.0;
        MobileData* view = mobile_data(camera);
        view->world.base.x = static_cast<int32_t>(static_cast<int64_t>(tick) * SPEED);
        view->words[MOBILE_VELOCITY_WORD] = SPEED;
        // Half way the game mode changes for a moment: looping emitters
        // sleep and test their range again when the mode comes back.
        if (tick == ticks / 2 || tick == ticks / 2 + 1) {
            game_update = tick == ticks / 2 ? 1 : 2;
            std::printf("t=%6.2f game mode %d\n", t, game_update);
        }
        set_sound_listener(camera);
        update_object_sounds();
        sstage_update_replay();
        log_changes(t, camera, watched);
        if (tick == 0) {
            for (const Watched& w : watched)
                if (w.state == Heard::none)
                    std::printf("t=%6.2f %-16s gated: %d m from the listener, end %d m\n", t, w.name.c_str(),
                                metres_from(camera, w.id), common_record(w.id)->ambient->attenuation_end / METRE);
        }
        audio_render(pcm.data() + static_cast<size_t>(tick) * FRAMES_PER_TICK * 2, FRAMES_PER_TICK);
    }
    sstage_close();
    audio_close();
    if (play) play_aloud(pcm);
    return 0;
}
