// flightscenario: flies the player's helicopter headless through a scripted
// scenario with the game's own start-up, mission set-up and flight frame, at
// a fixed frame time, and reports what happened.
//
//   flightscenario <data directory> <scenario file> [--seed N] [--grabs DIR]
//
// The program starts as vortak does (-W -aoss: the software renderer in a
// window; SDL's dummy drivers make it headless), then starts the training
// flight through the same mode change the lesson screen's "Fly" asks for,
// and runs flight frames with the frame time fixed, so one seed always gives
// the same flight. Before each frame the scenario's flight channels are set;
// its keys go in as the window's key messages.
//
// The scenario file, one directive a line, '#' starts a comment, times in
// milliseconds of flight from the first flight frame:
//   seed <n>                 the random seed (--seed overrides)
//   flight <name>            the training screen's flight to start instead
//                            of the lesson: "range" (the weapons range),
//                            "lake" (the lake's shore), "encounter" (the
//                            flight against enemy air) or "effects" (smoke,
//                            dust, blasts and the cable lift), all in the
//                            first area, or "wing" (the training area with
//                            three wingmen)
//   damage <capacity>        the realism setting of damage: "realistic",
//                            "supertough" or "invulnerable"
//   shadows <setting>        the shadow setting: 0 none, 1 projected, 2 blobs
//                            ("at <ms> shadows <setting>": from then on)
//   frame <ms>               the fixed frame time, 10..150 (default 20)
//   sample <ms>              a STATE line every so often (0: none), and a
//                            WING line: each wingman's distance from its
//                            formation slot, its AI mode and formation flag
//   trace <message>          an EVENT line each time the player's class
//                            handles the message (rotor_strike, start_dying ...)
//   watch <prefix>           a CALL line for each stand-in call so named
//   name <object>            a NAME line at the start with the id of the
//                            world's object so named (0: none), so that
//                            calls and checks naming ids can be read
//   sound <file>             a SOUND line each time an object starts playing
//                            the sample of that file (splash.wav ...)
//   end <ms>                 the flight's length
//   at <ms> set <channel> <value>   ControlX, ControlY, ControlZ, ControlT
//   at <ms> press <key> / release <key> / key <key>   (the input map's key
//                            names: Ctrl, E, F10, Up, Pad5 ...; key presses
//                            and lets go a frame later)
//   at <ms> hold <metres> <ControlT>   from then on the collective holds the
//                            height above the ground ("here": the height
//                            it has then), as a pilot's hand does, about the
//                            given lever position (the hover's); "at <ms>
//                            hold off" lets go, and a "set ControlT" too
//   at <ms> pick <object>    the gunner's next target, as the key "N" asks
//                            for it, until it is the named object (at most
//                            11 times); a PICK line says what was picked
//   at <ms> check <label>    a CHECK line: the state now
//   at <ms> damage <object>  a DAMAGE line: the named helicopter's state of
//                            life, broken parts and component levels, and
//                            the explosions, fires and debris in the world
//   at <ms> grab <name>      the frame as <name> (PNG) in the --grabs directory
//   at <ms> look <object>    the enemy camera (F8's) on the named object,
//                            or once it is dead on its wreck where it
//                            stood (F8 itself goes round the living only);
//                            a LOOK line says which (live=0: the wreck)
//   launcher <guidance> <object> <dx> <dz>   a fixed ground launcher of side
//                            0 (its rounds test every object) on the ground
//                            dx, dz metres from the object, with that
//                            sight ("guide.dat")
//   at <ms> strike <object>  an air strike on the object's ground point, as
//                            the mission orders one (new_air_strike, time 0);
//                            a STRIKE line names the bomber
//   at <ms> chase <object>   the chase camera follows the object ("aircraft":
//                            the newest aircraft or bomber, "jet": the
//                            newest fly-by jet)
//   at <ms> engage <object> <system>   the launcher runs its engagement
//                            cycle at the object with that weapon system
//                            ("wattrib.dat") from then on, while the object
//                            lives ("none": it stops); an ENGAGE line for
//                            each change of state, a SHOT line for each
//                            round, shell or missile it fires; rounds,
//                            shells and missiles of other firers (enemy
//                            helicopters) give SHOT lines with firer=
//
// The effects' directives:
//   time <hhmm>              the time of day of a flight of its own instead
//                            of the flight's ("effects" flies at 22:00)
//   render <flags>           render flags the software renderer offers on
//                            top of its own (the test-only switch: 0x800
//                            for blast waves)
//   at <ms> zoom in|out      the helicopter's zoom message, as the sensor's
//                            own controls send it (in the cockpit the zoom
//                            keys step the cockpit's zoom level instead)
//   at <ms> sensor <object>  the sensor turned onto the object and kept on
//                            it ("none": left where it is); a SENSOR line
// Each STATE and CHECK line is followed by an FX line: the smoke columns,
// blast waves and ropes in the world, the player's dust (on, type, height
// read) and sensor (display, zoom, elevation, azimuth) and the thermal view.
//
// The squads' directives:
//   at <ms> place <object> <x> <z>   the object (the parked player's
//                            helicopter) stands on the ground there (metres)
//   at <ms> hit <object> <damage>    the object takes a penetrating hit of
//                            that damage from the player (vk_hit)
//   at <ms> squad <name>     the squad so named becomes the selected debug
//                            squad, its first member the selected unit, and
//                            the chase camera takes the squad-leader view
//   at <ms> overlay on|off   the threat overlay ("target_info"), which draws
//                            the selected squad's too, with the event
//                            messages ("message_view_tog": the squad's log
//                            takes lines from then on); an OVERLAY line
//   at <ms> walls <x> <z> <metres>   a WALLS line: the ground planner's
//                            blocked texels in the square round x, z
//   at <ms> event <squad> <message>   the squad hears the message (a
//                            MESSAGE contingency's name, as a carrier that
//                            has landed shouts "<name>_landed"); an EVENT line
// STATE and CHECK lines list the squad leaders (S<id>=status,current
// record,its order type,running contingency action,members,contacts) and
// the ground units (U<id>=x,z,task,dead,in a blocked texel,leader), and
// of them the armed vehicles (G<id>=target,turret's angle off the target
// seen from above and the barrel's, in tenths of a degree, barrel's pitch in
// tenths; off the player when there is no target) and the men
// (M<id>=animation,in transit,dead,side,height above the ground in cm,
// objects other than him within 1 m), the allied helicopters
// (H<id>=x,z,height above the ground) and BODIES=<n>, the men's bodies.
//
// Each STATE and CHECK line also lists the enemy helicopters
// (E<id>=x,z,height above the ground,alive), the target list of the enemy
// helicopters (T<object>=attackers), aircraft (A<id>=routine,x,y,z,plan
// steps left) and bombers (B<id>=x,y,z,runs left,attack state).
//
// Output: START, NAME, LAUNCHER, ENGAGE, SHOT, STRIKE, CHASE, PICK, LOOK,
// STATE, WING, CHECK, EVENT, CALL, SOUND, TICKER and END lines (END carries the
// trajectory hash: FNV-1a over the player's position and orientation of
// every frame). The exit code is 0 when the scenario ran to its end or the
// flight ended, 2 for a bad scenario or arguments.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dunmoss/app/framework.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/graphics/pixfmt.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/input/input_map.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/runtime/rt_random.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape_types.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "platform/messages.h"
#include "sim/ai/aimodes.h"
#include "sim/common/flight_axes.h"
#include "sim/common/event_messages.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/common/game_settings.h"
#include "sim/common/placeholder_log.h"
#include "sim/common/user_config.h"
#include "sim/ai/aircraft.h"
#include "sim/ai/allyheli.h"
#include "sim/ai/bomber.h"
#include "sim/ai/eniheli.h"
#include "sim/ai/gnav.h"
#include "sim/ai/grall.h"
#include "sim/ai/man.h"
#include "sim/ai/grunit.h"
#include "sim/ai/sarge.h"
#include "sim/ai/threat.h"
#include "sim/heli/chasecam.h"
#include "sim/heli/ticker.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/emitters.h"
#include "sim/screens/utahgui_placeholder.h"
#include "sim/shell/game_modes.h"
#include "sim/terrain/terrain.h"
#include "sim/scenery/wrecks.h"
#include "sim/weapons/explode.h"
#include "sim/weapons/explosion.h"
#include "sim/weapons/ground_weapon.h"
#include "sim/weapons/guidance.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "tools/flightscenario/effects_watch.h"
#include "tools/imagekit/png.h"

namespace {

constexpr int32_t DEFAULT_FRAME_MS = 20;
constexpr int32_t TRACE_SLOTS = 8;
constexpr int32_t COMPONENTS = 21;

enum class Action { set, press, release, key, hold, pick, check, grab, engage, look, strike, chase, shadows,
                    place, hit, squad, walls, overlay, event, sensor, zoom, damage };

struct Step {
    int32_t at_ms;
    Action action;
    std::string name;  // channel, key, label or file; the height for hold
    int32_t value;     // the channel's value, key code or hold's lever position
};

struct Scenario {
    uint32_t seed = 1;
    int32_t flight = FLIGHT_LESSON;
    int32_t frame_ms = DEFAULT_FRAME_MS;
    int32_t sample_ms = 0;
    int32_t end_ms = 0;
    std::vector<std::string> traces, watches, sounds, names;
    std::vector<Step> steps;
    std::string launcher_guidance, launcher_near;  // none: no launcher
    int32_t launcher_dx = 0, launcher_dz = 0;
    int32_t damage = -1;   // the damage setting's value, -1 as the settings have it
    int32_t shadows = -1;  // the shadow setting, -1 as the user's settings have it
    int32_t time = -1;     // hhmm, -1: the flight's own
    int32_t render_flags = 0;
};

// Points of the airframe whose clearance above the ground each state line
// reports, in the helicopter's axes (world units): where it stands and
// touches (the wheels and the tail wheel), the nose and the rotor hub.
struct BodyPoint {
    const char* name;
    Vector at;
};
constexpr std::array<BodyPoint, 5> BODY_POINTS = {{
    {"lwheel", {-1250, -1080, 1300}},
    {"rwheel", {1250, -1080, 1300}},
    {"tail", {0, 200, -11450}},
    {"nose", {0, 300, 3850}},
    {"hub", {0, 2100, -1000}},
}};

int usage(const char* why) {
    std::fprintf(stderr, "flightscenario: %s\nusage: flightscenario <data directory> <scenario file> [--seed N] "
                         "[--grabs DIR]\n", why);
    return 2;
}

bool parse_scenario(const std::string& text, Scenario* s, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        bool ok = true;
        if (word == "seed") {
            long long v = 0;
            ok = static_cast<bool>(words >> v) && v >= 0 && v <= 0xFFFFFFFFLL;
            s->seed = static_cast<uint32_t>(v);
        } else if (word == "flight") {
            std::string name;
            ok = static_cast<bool>(words >> name) &&
                 (name == "range" || name == "lake" || name == "wing" || name == "encounter" || name == "effects");
            s->flight = name == "range"       ? FLIGHT_RANGE
                        : name == "lake"      ? FLIGHT_LAKE
                        : name == "encounter" ? FLIGHT_ENCOUNTER
                        : name == "effects"   ? FLIGHT_EFFECTS
                                              : FLIGHT_WING;
        } else if (word == "time") {
            ok = static_cast<bool>(words >> s->time) && s->time >= 0 && s->time <= 2359 && s->time % 100 < 60;
        } else if (word == "render") {
            std::string flags;
            char* end = nullptr;
            ok = static_cast<bool>(words >> flags);
            const long value = ok ? std::strtol(flags.c_str(), &end, 0) : -1;
            ok = ok && *end == '\0' && value > 0 && value <= 0xFFFF;
            s->render_flags = static_cast<int32_t>(value);
        } else if (word == "damage") {
            std::string name;
            ok = static_cast<bool>(words >> name) &&
                 (name == "realistic" || name == "supertough" || name == "invulnerable");
            s->damage = name == "realistic" ? GS_REALISTIC : name == "supertough" ? GS_SUPERTOUGH : GS_INVULNERABLE;
        } else if (word == "shadows") {
            ok = static_cast<bool>(words >> s->shadows) && s->shadows >= 0 && s->shadows <= 2;
        } else if (word == "frame") {
            ok = static_cast<bool>(words >> s->frame_ms) && s->frame_ms >= 10 && s->frame_ms <= 150 &&
                 s->frame_ms % 10 == 0;
        } else if (word == "sample") {
            ok = static_cast<bool>(words >> s->sample_ms) && s->sample_ms >= 0;
        } else if (word == "end") {
            ok = static_cast<bool>(words >> s->end_ms) && s->end_ms > 0 && s->end_ms <= 3600000;
        } else if (word == "sound") {
            std::string name;
            ok = static_cast<bool>(words >> name);
            s->sounds.push_back(name);
        } else if (word == "name") {
            std::string name;
            ok = static_cast<bool>(words >> name);
            s->names.push_back(name);
        } else if (word == "trace" || word == "watch") {
            std::string name;
            ok = static_cast<bool>(words >> name);
            (word == "trace" ? s->traces : s->watches).push_back(name);
            ok = ok && s->traces.size() <= static_cast<size_t>(TRACE_SLOTS);
        } else if (word == "launcher") {
            ok = static_cast<bool>(words >> s->launcher_guidance >> s->launcher_near >> s->launcher_dx >>
                                   s->launcher_dz) &&
                 std::abs(s->launcher_dx) <= 20000 && std::abs(s->launcher_dz) <= 20000;
        } else if (word == "at") {
            Step step{};
            std::string what;
            ok = static_cast<bool>(words >> step.at_ms >> what >> step.name) && step.at_ms >= 0;
            if (what == "set") {
                step.action = Action::set;
                ok = ok && static_cast<bool>(words >> step.value) && step.value >= -32767 && step.value <= 32767 &&
                     (step.name == "ControlX" || step.name == "ControlY" || step.name == "ControlZ" ||
                      step.name == "ControlT");
            } else if (what == "press" || what == "release" || what == "key") {
                step.action = what == "press" ? Action::press : what == "release" ? Action::release : Action::key;
                step.value = ok ? map_key_code(step.name.c_str()) : -1;
                ok = ok && step.value > 0 && step.value < 256;
            } else if (what == "hold") {
                step.action = Action::hold;
                if (step.name == "here") {
                    ok = ok && static_cast<bool>(words >> step.value) && step.value >= -32767 && step.value <= 32767;
                } else if (step.name != "off") {
                    char* end = nullptr;
                    const long metres = std::strtol(step.name.c_str(), &end, 10);
                    ok = ok && *end == '\0' && metres > 0 && metres < 2000 && static_cast<bool>(words >> step.value) &&
                         step.value >= -32767 && step.value <= 32767;
                }
            } else if (what == "pick") {
                step.action = Action::pick;
            } else if (what == "look") {
                step.action = Action::look;
            } else if (what == "check") {
                step.action = Action::check;
            } else if (what == "damage") {
                step.action = Action::damage;
            } else if (what == "engage") {
                step.action = Action::engage;
                std::string system;
                ok = ok && static_cast<bool>(words >> system);
                step.name += " " + system;
            } else if (what == "strike") {
                step.action = Action::strike;
            } else if (what == "chase") {
                step.action = Action::chase;
            } else if (what == "shadows") {
                step.action = Action::shadows;
                step.value = step.name == "0" ? 0 : step.name == "1" ? 1 : step.name == "2" ? 2 : -1;
                ok = ok && step.value >= 0;
            } else if (what == "place") {
                step.action = Action::place;
                int32_t x = 0, z = 0;
                ok = ok && static_cast<bool>(words >> x >> z) && x >= 0 && z >= 0 && x <= 64000 && z <= 64000;
                step.name += " " + std::to_string(x) + " " + std::to_string(z);
            } else if (what == "hit") {
                step.action = Action::hit;
                ok = ok && static_cast<bool>(words >> step.value) && step.value > 0;
            } else if (what == "sensor") {
                step.action = Action::sensor;
            } else if (what == "zoom") {
                step.action = Action::zoom;
                step.value = step.name == "in" ? 1 : 0;
                ok = ok && (step.name == "in" || step.name == "out");
            } else if (what == "squad") {
                step.action = Action::squad;
            } else if (what == "overlay") {
                step.action = Action::overlay;
                step.value = step.name == "on" ? 1 : 0;
                ok = ok && (step.name == "on" || step.name == "off");
            } else if (what == "walls") {
                step.action = Action::walls;
                int32_t x = 0, z = 0, half = 0;
                ok = ok && static_cast<bool>(std::istringstream(step.name) >> x) && static_cast<bool>(words >> z >> half) &&
                     x >= 0 && z >= 0 && half > 0 && half <= 300;
                step.name += " " + std::to_string(z) + " " + std::to_string(half);
            } else if (what == "event") {
                step.action = Action::event;
                std::string message;
                ok = ok && static_cast<bool>(words >> message);
                step.name += " " + message;
            } else if (what == "grab") {
                step.action = Action::grab;
                ok = ok && step.name.find('/') == std::string::npos;
            } else {
                ok = false;
            }
            s->steps.push_back(step);
        } else {
            ok = false;
        }
        std::string rest;
        if (!ok || (words >> rest)) {
            *error = "line " + std::to_string(number) + " not understood";
            return false;
        }
    }
    if (s->end_ms == 0) {
        *error = "no end";
        return false;
    }
    std::stable_sort(s->steps.begin(), s->steps.end(),
                     [](const Step& a, const Step& b) { return a.at_ms < b.at_ms; });
    return true;
}

// ---- what the tool watches --------------------------------------------------

int32_t flight_ms = 0;
std::array<Handler, TRACE_SLOTS> traced_handlers{};
std::array<std::string, TRACE_SLOTS> traced_names;

template <int K>
intptr_t traced(int32_t id, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    std::printf("EVENT t=%d %s id=%d\n", flight_ms, traced_names[K].c_str(), id);
    return traced_handlers[K] != nullptr ? traced_handlers[K](id, a, b, c, d) : 0;
}

template <int... K>
constexpr std::array<Handler, sizeof...(K)> traced_table(std::integer_sequence<int, K...>) {
    return {traced<K>...};
}
constexpr auto TRACED = traced_table(std::make_integer_sequence<int, TRACE_SLOTS>{});

// Puts a reporting handler before the player class's own for each message.
void install_traces(ClassRecord* heli, const std::vector<std::string>& names) {
    for (size_t k = 0; k < names.size(); ++k) {
        Symbol* message = getsym(names[k].c_str());
        const auto number = static_cast<int32_t>(message->message_number.payload);
        if (heli == nullptr || number <= 0 || number >= OBJ_MESSAGE_SLOTS) {
            std::printf("NOTE no message %s on the helicopter's class\n", names[k].c_str());
            continue;
        }
        traced_names[k] = names[k];
        traced_handlers[k] = heli->handlers[number];
        heli->handlers[number] = TRACED[k];
    }
}

// Each text the ticker takes to its front: a TICKER line.
void report_ticker() {
    static std::string front;
    const std::string* now = ticker_count() > 0 ? ticker_text(0) : nullptr;
    if (now == nullptr) {
        front.clear();
        return;
    }
    if (*now == front) return;
    front = *now;
    std::printf("TICKER t=%d %s\n", flight_ms, front.c_str());
}

// Stand-in calls so named, reported and the log emptied (it grows each frame).
void report_calls(const std::vector<std::string>& prefixes) {
    std::vector<std::string>& calls = placeholder_calls();
    for (const std::string& call : calls) {
        for (const std::string& p : prefixes) {
            if (call.compare(0, p.size(), p) == 0) {
                std::printf("CALL t=%d %s\n", flight_ms, call.c_str());
                break;
            }
        }
    }
    calls.clear();
}

// Each emitter that starts playing a watched sample: a SOUND line. The
// emitters of the frame before are remembered so each start counts once.
struct SoundWatch {
    std::vector<std::pair<std::string, int>> samples;
    std::vector<std::pair<const ObjectSound*, int>> playing;
};

void report_sounds(SoundWatch& watch) {
    std::vector<std::pair<const ObjectSound*, int>> now;
    List* list = object_sound_list();
    for (ListNode* n = list != nullptr ? list->next : nullptr; n != nullptr && n != list; n = n->next) {
        const auto* sound = reinterpret_cast<const ObjectSound*>(n->item);
        if (sound == nullptr || sound->instance == 0) continue;
        for (const auto& [name, sample] : watch.samples) {
            if (sample == 0 || sound->sample != sample) continue;
            now.emplace_back(sound, sound->instance);
            if (std::find(watch.playing.begin(), watch.playing.end(), now.back()) == watch.playing.end())
                std::printf("SOUND t=%d %s\n", flight_ms, name.c_str());
        }
    }
    watch.playing = std::move(now);
}

struct Hash {
    uint64_t value = 1469598103934665603ULL;
    void add(int32_t word) {
        for (int i = 0; i < 4; ++i) {
            value ^= static_cast<uint8_t>(static_cast<uint32_t>(word) >> (8 * i));
            value *= 1099511628211ULL;
        }
    }
};

void hash_frame(Hash& hash, int32_t player) {
    const MobileData* m = instance_as<MobileData>(player);
    if (m == nullptr) return;
    hash.add(m->world.base.x);
    hash.add(m->world.base.y);
    hash.add(m->world.base.z);
    const Matrix* o = m->world.orientation != nullptr ? m->world.orientation : &m->world.matrix;
    for (int i = 0; i < MATRIX_ROTATION_SIZE; ++i) hash.add(o->m[static_cast<size_t>(i)]);
}

std::string components_text(int32_t player) {
    const auto* records = reinterpret_cast<const int32_t*>(send1(player, getsym("damages")));
    if (records == nullptr) return "-";
    std::string text;
    for (int c = 0; c < COMPONENTS; ++c) text += static_cast<char>('0' + std::clamp(records[3 * c + 2], 0, 9));
    return text;
}

// A helicopter's damage by name: its state of life, broken parts and
// component levels, with the explosions, fires and debris in the world then.
void report_damage(const std::string& name) {
    const int32_t id = live_object(name.c_str());
    int explosions = 0, fires = 0, debris = 0;
    List* list = world_list();
    for (ListNode* n = list != nullptr ? list->next : nullptr; n != nullptr && n != list; n = n->next) {
        const ObjectRecord* record = object_record(static_cast<int32_t>(n->item));
        if (record == nullptr) continue;
        explosions += record->object_class == class_explode ? 1 : 0;
        fires += record->object_class == class_fire ? 1 : 0;
        debris += record->object_class == class_debris ? 1 : 0;
    }
    const VortakData* v = vortak_data(id);
    std::printf("DAMAGE t=%d %s id=%d life=%d broken=%d comp=%s explosions=%d fires=%d debris=%d\n", flight_ms, name.c_str(),
                id, v != nullptr ? v->state_of_life : -1, v != nullptr ? v->broken_parts : -1,
                v != nullptr ? components_text(id).c_str() : "-", explosions, fires, debris);
}

// The enemy helicopters, their target list, aircraft and bombers.
void report_air() {
    List* list = world_list();
    for (ListNode* n = list != nullptr ? list->next : nullptr; n != nullptr && n != list; n = n->next) {
        const auto id = static_cast<int32_t>(n->item);
        const ObjectRecord* record = object_record(id);
        const BaseData* at = record != nullptr ? base_data(id) : nullptr;
        if (at == nullptr) continue;
        if (record->object_class == class_eniheli) {
            const int32_t under = get_terrain_height(at->x, at->z);
            const bool alive = (at->flags & OBJ_DYING) == 0;
            std::printf(" E%d=%d,%d,%d,%d", id, at->x, at->z, under == NO_HEIGHT ? INT32_MIN : at->y - under,
                        alive ? 1 : 0);
        } else if (const AircraftData* a = record->object_class == class_aircraft ? aircraft_data(id) : nullptr) {
            std::printf(" A%d=%d,%d,%d,%d,%d", id, a->routine, at->x, at->y, at->z,
                        a->plan != nullptr ? static_cast<int>(a->plan->size()) : -1);
        } else if (const BomberData* b = record->object_class == class_bomber ? bomber_data(id) : nullptr) {
            std::printf(" B%d=%d,%d,%d,%d,%d", id, at->x, at->y, at->z, b->runs_left, b->attack_state);
        }
    }
    for (const EniheliTarget& t : eniheli_targets())
        if (t.object != 0) std::printf(" T%d=%d", t.object, t.attackers);
}

// ---- the squads ---------------------------------------------------------------

// Each squad leader and ground unit of the world, as the STATE lines list them.
void report_squads() {
    List* list = world_list();
    for (ListNode* n = list != nullptr ? list->next : nullptr; n != nullptr && n != list; n = n->next) {
        const auto id = static_cast<int32_t>(n->item);
        if (const SargeData* s = sarge_data(id)) {
            const SquadOrders& o = s->orders;
            const bool inside = o.current >= 0 && o.current < SQUAD_ORDER_RECORDS;
            std::printf(" S%d=%d,%d,%d,%d,%d,%d", id, s->status, o.current, inside ? o.orders[o.current].type : -1,
                        o.contingency_action, s->member_count, s->contacts != nullptr ? list_count(s->contacts) : 0);
        } else if (const GrunitData* u = grunit_data(id)) {
            const BaseData* at = base_data(id);
            const int32_t blocked = texel_blocked(world_to_texel(at->x), world_to_texel(at->z));
            std::printf(" U%d=%d,%d,%d,%d,%d,%d", id, at->x, at->z, u->t.task, u->dead, blocked, u->sarge);
        }
    }
}

// The angle (tenths of a degree) between a part's +z axis and the line
// from it to the point; with `flat`, both seen from above.
int32_t angle_off(int32_t part, const BaseData& to, bool flat) {
    const WorldData* w = part != 0 ? world_data(part) : nullptr;
    if (w == nullptr) return -1;
    const Matrix* o = w->orientation != nullptr ? w->orientation : &w->matrix;
    const double ax = o->m[6], ay = flat ? 0 : o->m[7], az = o->m[8];
    const double bx = double(to.x) - w->base.x, by = flat ? 0 : double(to.y) - w->base.y, bz = double(to.z) - w->base.z;
    const double dot = (ax * bx + ay * by + az * bz) / (std::hypot(ax, ay, az) * std::hypot(bx, by, bz) + 1e-9);
    return static_cast<int32_t>(std::lround(std::acos(std::clamp(dot, -1.0, 1.0)) * 1800.0 / M_PI));
}

int32_t pitch_of(int32_t part) {
    const WorldData* w = part != 0 ? world_data(part) : nullptr;
    if (w == nullptr) return 0;
    const Matrix* o = w->orientation != nullptr ? w->orientation : &w->matrix;
    return static_cast<int32_t>(std::lround(std::atan2(double(o->m[7]), std::hypot(double(o->m[6]), double(o->m[8]))) *
                                            1800.0 / M_PI));
}

bool record_of_class(int32_t id, ClassRecord* c) {
    const ObjectRecord* record = object_record(id);
    return c != nullptr && record != nullptr && record->object_class != nullptr && class_is_a(record->object_class, c);
}

// The armed vehicles' aim and the men's state, as the STATE lines list
// them, and BODIES=<n>: the objects drawn with a man's body shape.
void report_arms(int32_t player) {
    static std::vector<std::string> body_shapes;
    List* list = world_list();
    int32_t bodies = 0;
    for (ListNode* n = list != nullptr ? list->next : nullptr; n != nullptr && n != list; n = n->next) {
        const WorldData* w = world_data(static_cast<int32_t>(n->item));
        if (w == nullptr || w->shape == nullptr) continue;
        for (const std::string& name : body_shapes) bodies += strcasecmp(w->shape->name, name.c_str()) == 0 ? 1 : 0;
    }
    for (ListNode* n = list != nullptr ? list->next : nullptr; n != nullptr && n != list; n = n->next) {
        const auto id = static_cast<int32_t>(n->item);
        const BaseData* at = base_data(id);
        if (const GrallData* g = grall_data(id)) {
            const BaseData* aim = base_data(g->target != 0 ? g->target : player);
            if (aim == nullptr || at == nullptr) continue;
            std::printf(" G%d=%d,%d,%d,%d", id, g->target, angle_off(g->turret_part, *aim, true), angle_off(g->barrel_part, *aim, false),
                        pitch_of(g->barrel_part));
        } else if (record_of_class(id, class_by_name("Allyheli"))) {
            const int32_t under = at != nullptr ? get_terrain_height(at->x, at->z) : NO_HEIGHT;
            if (at != nullptr)
                std::printf(" H%d=%d,%d,%d", id, at->x, at->z, under == NO_HEIGHT ? INT32_MIN : at->y - under);
        } else if (const ManData* m = man_data(id)) {
            if (at == nullptr) continue;
            const std::string body = m->grunit.widget.dead_shape;
            if (std::find(body_shapes.begin(), body_shapes.end(), body) == body_shapes.end()) body_shapes.push_back(body);
            const int32_t ground = get_terrain_height(at->x, at->z);
            int32_t near = 0;
            for (ListNode* k = list->next; k != list; k = k->next) {
                const auto other = static_cast<int32_t>(k->item);
                const BaseData* b = other != id ? base_data(other) : nullptr;
                if (b != nullptr && std::abs(b->x - at->x) <= 1024 && std::abs(b->z - at->z) <= 1024) ++near;
            }
            std::printf(" M%d=%d,%d,%d,%d,%d,%d", id, m->anim, m->in_transit, m->grunit.dead,
                        m->grunit.animate.amobile.common.side,
                        ground == NO_HEIGHT ? 0 : static_cast<int32_t>((int64_t{at->y} - ground) * 100 / 1024), near);
        }
    }
    std::printf(" BODIES=%d", bodies);
}

// The squad hears a message, as from a carrier that has landed.
void squad_event(const std::string& what) {
    std::istringstream words(what);
    std::string name, message;
    words >> name >> message;
    const int32_t id = find_sarge_by_name(name.c_str());
    if (id != 0) send3(id, getsym("external_event"), CONTINGENCY_MESSAGE, reinterpret_cast<intptr_t>(message.c_str()));
    std::printf("EVENT t=%d squad=%s id=%d message=%s\n", flight_ms, name.c_str(), id, message.c_str());
}

// The object (the parked player's helicopter) on the ground at x, z metres.
void place_object(const std::string& what) {
    std::istringstream words(what);
    std::string name;
    int32_t x = 0, z = 0;
    words >> name >> x >> z;
    const int32_t id = live_object(name.c_str());
    MobileData* m = id != 0 ? instance_as<MobileData>(id) : nullptr;
    if (m != nullptr) {
        BaseData& at = m->world.base;
        const int32_t lift = std::max(at.y - get_terrain_height(at.x, at.z), 0);
        at.x = x * 1024;
        at.z = z * 1024;
        const int32_t ground = get_terrain_height(at.x, at.z);
        at.y = (ground == NO_HEIGHT ? 0 : ground) + lift;
        if (VortakData* v = vortak_data(id)) {
            v->start_position[0] = at.x, v->start_position[1] = at.y, v->start_position[2] = at.z;
            if (ground != NO_HEIGHT) v->ground_height = ground;
        }
    }
    std::printf("PLACE t=%d %s id=%d x=%d z=%d\n", flight_ms, name.c_str(), id, x, z);
}

// A penetrating hit from the player; on a kill, the wreck left where the
// object stood (the newest other object there).
void hit_object(const std::string& name, int32_t hit_damage, int32_t player) {
    const int32_t id = live_object(name.c_str());
    WorldData* w = id != 0 ? world_data(id) : nullptr;
    const int32_t before = w != nullptr ? object_strength(*w) : 0;
    const int32_t x = w != nullptr ? w->base.x : 0, z = w != nullptr ? w->base.z : 0;
    const intptr_t killed = w != nullptr ? send4(id, getsym("vk_hit"), player, hit_damage, 1) : 0;
    int32_t wreck = 0;
    List* list = world_list();
    for (ListNode* n = list != nullptr && killed != 0 ? list->next : nullptr; n != nullptr && n != list; n = n->next) {
        const auto other = static_cast<int32_t>(n->item);
        const BaseData* at = other != id ? base_data(other) : nullptr;
        if (at != nullptr && at->x == x && at->z == z) wreck = std::max(wreck, other);
    }
    std::printf("HIT t=%d %s id=%d damage=%d strength=%d killed=%d wreck=%d\n", flight_ms, name.c_str(), id, hit_damage,
                before, static_cast<int>(killed), wreck);
}

// The selected debug squad, its first member the selected unit; the
// squad-leader view (chase modes 7 and 8) follows it.
void select_squad(const std::string& name) {
    const int32_t id = find_sarge_by_name(name.c_str());
    const SargeData* s = sarge_data(id);
    const int32_t unit =
        s != nullptr && s->members != nullptr && s->members->next != s->members ? static_cast<int32_t>(s->members->next->item) : 0;
    if (sarge_selected_squad != nullptr) *sarge_selected_squad = id;
    if (grunit_selected_unit != nullptr) *grunit_selected_unit = unit;
    if (sarge_view_switch != nullptr) *sarge_view_switch = id != 0 ? 1 : 0;
    if (id != 0) send2(get_chasecam(), getsym("camera_change_mode"), CHASE_ENEMIES);
    std::printf("SQUAD t=%d %s id=%d unit=%d camera=%d\n", flight_ms, name.c_str(), id, unit, get_chasecam_mode());
}

// The threat overlay, with the selected squad's, and the event messages
// (its log) on or off.
void set_threat_overlay(int32_t on) {
    if (threat_debug_switch != nullptr) *threat_debug_switch = on;
    event_messages_on = on;
    std::printf("OVERLAY t=%d on=%d\n", flight_ms, threat_debug_switch != nullptr ? *threat_debug_switch : 0);
}

// The texels of a square round x, z (metres) as the ground planner finds
// them: a WALLS line, rows from north to south, '#' blocked, '.' free.
void report_walls(const std::string& what) {
    std::istringstream words(what);
    int32_t x = 0, z = 0, half = 0;
    words >> x >> z >> half;
    const int32_t cx = world_to_texel(x * 1024), cz = world_to_texel(z * 1024);
    const int32_t n = half * 1024 / TMAP_TEXEL_SIZE;
    std::string rows;
    for (int32_t tz = cz + n; tz >= cz - n; --tz) {
        if (!rows.empty()) rows += '/';
        for (int32_t tx = cx - n; tx <= cx + n; ++tx) rows += texel_blocked(tx, tz) != 0 ? '#' : '.';
    }
    std::printf("WALLS t=%d x=%d z=%d texels=%d rows=%s\n", flight_ms, x, z, 2 * n + 1, rows.c_str());
}

// One line of the player's state.
void report_state(const char* kind, const std::string& label, int32_t player) {
    const MobileData* m = instance_as<MobileData>(player);
    if (m == nullptr) {
        std::printf("%s t=%d %s player=none mode=%d\n", kind, flight_ms, label.c_str(), game_update);
        return;
    }
    const BaseData& b = m->world.base;
    const Matrix* o = m->world.orientation != nullptr ? m->world.orientation : &m->world.matrix;
    const int32_t ground = get_terrain_height(b.x, b.z);
    Angles angles{};
    angles_from_matrix(o, angles);
    std::printf("%s t=%d%s%s x=%d y=%d z=%d agl=%d v=%d,%d,%d pitch=%d heading=%d roll=%d", kind, flight_ms,
                label.empty() ? "" : " ", label.c_str(), b.x, b.y, b.z, ground == NO_HEIGHT ? INT32_MIN : b.y - ground,
                m->words[MOBILE_VELOCITY_WORD], m->words[MOBILE_VELOCITY_WORD + 1], m->words[MOBILE_VELOCITY_WORD + 2],
                angles.pitch, angles.heading, angles.roll);
    for (const BodyPoint& p : BODY_POINTS) {
        Vector w{};
        vector_times_matrix(p.at, w, o);
        const int32_t under = get_terrain_height(b.x + w.x, b.z + w.z);
        std::printf(" %s=%d", p.name, under == NO_HEIGHT ? INT32_MIN : b.y + w.y - under);
    }
    std::printf(" engines=%d alive=%d comp=%s", static_cast<int>(send1(player, getsym("are_engines_on"))),
                static_cast<int>(send1(player, getsym("is_alive"))), components_text(player).c_str());
    if (const VortakData* v = vortak_data(player)) {
        std::printf(" engine_state=%d engine=%d rotor=%d life=%d broken=%d target=%d flares=%d chaff=%d",
                    v->engine_state, v->engine_level, v->rotor_level, v->state_of_life, v->broken_parts, v->target,
                    v->flares_left, v->chaff_left);
    }
    std::printf(" camera=%d mode=%d autopilot=%d completed=%d", get_chasecam_mode(), game_update, autopilot_state,
                completed_route_point);
    // The wingmen: where each stands, its height above the ground and its engines.
    for (int n = 2; n <= 6; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "Vortak%d", n);
        const int32_t id = live_object(name);
        const VortakData* w = vortak_data(id);
        const MobileData* wm = instance_as<MobileData>(id);
        if (w == nullptr || wm == nullptr) continue;
        const BaseData& at = wm->world.base;
        const int32_t under = get_terrain_height(at.x, at.z);
        std::printf(" %s=%d,%d,%d,%d", name, at.x, at.z, under == NO_HEIGHT ? INT32_MIN : at.y - under, w->engine_state);
    }
    report_air();
    report_squads();
    report_arms(player);
    std::printf("\n");
    effects_watch::report(flight_ms, kind, label, player);
}

// Each wingman's distance from its formation slot (world units, horizontal),
// its AI mode and its orders' formation flag.
void report_wingmen(int flight_ms) {
    std::printf("WING t=%d", flight_ms);
    for (int n = 2; n <= 6; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "Vortak%d", n);
        const int32_t id = live_object(name);
        const AiWidgetData* ai = ai_widget_data(id);
        const BaseData* at = base_data(id);
        if (ai == nullptr || at == nullptr) continue;
        int32_t slot[3];
        formation_slot_of(ai->orders, slot);
        const double error = std::hypot(double(at->x) - slot[0], double(at->z) - slot[2]);
        std::printf(" %s=%.0f,%d,%d", name, error, ai->current_mode, ai->orders.formation);
    }
    std::printf("\n");
}

// The frame just drawn, as a PNG.
bool grab_png(const std::string& file) {
    sSurface* target = graphics_state.driver_kept->render_target;
    if (target == nullptr || target->width < 1 || target->height < 1) return false;
    imagekit::Picture picture(target->width, target->height);
    sSurface* row = create_surface(0, target->width, 1, 0, 0, nullptr, nullptr);
    if (row == nullptr) return false;
    bool ok = true;
    for (int y = 0; y < target->height && ok; ++y) {
        blit_surface(target, 0, y, target->width, 1, row, 0, 0, 0);
        sSurfaceLock lock{};
        lock.flags = LOCK_READ | LOCK_WHOLE_LEVEL;
        ok = lock_surface(row, &lock) != 0;
        if (!ok) break;
        lock.rows.get_rgba_row(&lock, 0, 0, target->width, &picture.at(0, y));
        unlock_surface(&lock);
    }
    destroy_surface(row);
    for (sColour& c : picture.pixels) c.alpha = 255;
    std::string error;
    return ok && imagekit::write_png(file, picture, &error);
}

// The collective's hand on a height: the lever about its hover position,
// moved by the height error and the vertical speed (a pilot's
// proportional and damping terms: about 500 lever units a metre, 140 per
// unit a centisecond of climb), within the lever's travel.
struct HeightHold {
    bool on = false;
    int32_t height = 0;  // above the ground, world units
    int32_t lever = 0;
};

int32_t height_above_ground(int32_t player) {
    const MobileData* m = instance_as<MobileData>(player);
    const int32_t ground = m != nullptr ? get_terrain_height(m->world.base.x, m->world.base.z) : NO_HEIGHT;
    return ground == NO_HEIGHT ? 0 : m->world.base.y - ground;
}

int32_t held_lever(const HeightHold& hold, int32_t player) {
    const MobileData* m = instance_as<MobileData>(player);
    if (m == nullptr) return hold.lever;
    const int64_t error = int64_t{hold.height} - height_above_ground(player);
    const int64_t lever = hold.lever - error / 2 + int64_t{m->words[MOBILE_VELOCITY_WORD + 1]} * 140;
    return static_cast<int32_t>(std::clamp<int64_t>(lever, -32767, 32767));
}

// Until the threat model is built, the helicopter's record finds no
// "Threat" in the world and the flight cannot start: when no class of
// that name exists, a bare World-derived stand-in is put into the world
// before the first helicopter is read (as the mission set-up will put the
// threat model there). With the threat model in the game this does nothing.
ClassRecord* threat_stand_in = nullptr;
Handler vortak_fd_read = nullptr;

intptr_t fd_read_after_threat(int32_t id, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    bool present = false;
    List* list = world_list();
    for (ListNode* n = list != nullptr ? list->next : nullptr; n != nullptr && n != list && !present; n = n->next) {
        const ObjectRecord* record = object_record(static_cast<int32_t>(n->item));
        present = record != nullptr && record->object_class == threat_stand_in;
    }
    if (!present) attach_object(new_object(threat_stand_in));
    return vortak_fd_read(id, a, b, c, d);
}

void stand_in_for_threat_model(ClassRecord* heli) {
    if (heli == nullptr || class_by_name("Threat") != nullptr) return;
    std::printf("NOTE no threat model: a stand-in Threat joins the world\n");
    threat_stand_in = derive_class(class_world, "Threat");
    const auto number = static_cast<int32_t>(getsym("fd_read")->message_number.payload);
    vortak_fd_read = heli->handlers[number];
    heli->handlers[number] = fd_read_after_threat;
}

// The gunner's next target until it is the named object: the gunner keeps
// up to ten, so eleven steps go round them all.
void pick_target(int32_t player, const std::string& name) {
    const int32_t wanted = live_object(name.c_str());
    int32_t target = 0;
    for (int step = 0; step < 11 && wanted != 0 && target != wanted; ++step)
        target = static_cast<int32_t>(send2(player, getsym("get_gunners_next_target"), 0));
    std::printf("PICK t=%d %s id=%d target=%d\n", flight_ms, name.c_str(), wanted, target);
}

// Where each named object stood at the start.
std::vector<std::pair<std::string, Vector>> named_places;

void remember_place(const std::string& name, int32_t id) {
    if (const BaseData* b = id != 0 ? base_data(id) : nullptr)
        named_places.emplace_back(name, Vector{b->x, b->y, b->z});
}

// The named object while it lives, else the wreck (class Dead) left on the
// spot where it stood; 0 when there is neither.
int32_t object_or_wreck(const std::string& name) {
    if (const int32_t id = live_object(name.c_str())) return id;
    const auto place = std::find_if(named_places.begin(), named_places.end(),
                                    [&](const auto& p) { return p.first == name; });
    const ClassRecord* dead = class_by_name("Dead");
    List* list = world_list();
    if (place == named_places.end() || dead == nullptr || list == nullptr) return 0;
    constexpr int64_t REACH = 2 * 1024;
    for (ListNode* n = list->next; n != list; n = n->next) {
        const auto id = static_cast<int32_t>(n->item);
        const ObjectRecord* record = object_record(id);
        const BaseData* b = record != nullptr && record->object_class == dead ? base_data(id) : nullptr;
        if (b != nullptr && std::llabs(int64_t{b->x} - place->second.x) <= REACH &&
            std::llabs(int64_t{b->z} - place->second.z) <= REACH)
            return id;
    }
    return 0;
}

// The enemy camera on the object or its wreck: the view the camera's mode 7
// gives of the object it picked.
void look_at(int32_t player, const std::string& name) {
    const int32_t object = object_or_wreck(name);
    const int32_t camera = get_chasecam();
    ChasecamData* c = chasecam_data(camera);
    if (object != 0 && c != nullptr) {
        c->mode = CHASE_ENEMIES;
        c->target = object;
        c->padlock = player;
        c->changed = 1;
        send1(camera, getsym("fly_offset"));
        send1(camera, getsym("become_viewer"));
        send1(camera, getsym("update_viewpos"));
    }
    std::printf("LOOK t=%d %s id=%d live=%d camera=%d\n", flight_ms, name.c_str(), object,
                object != 0 && object == live_object(name.c_str()) ? 1 : 0, c != nullptr ? camera : 0);
}

// Enter goes with the main keyboard's scan code (a keyboard tells its two
// Enter keys apart by it; the flight map's "Return" is the main one).
void send_key(int32_t code, bool down) {
    constexpr int32_t ENTER = 0x0D;
    constexpr intptr_t MAIN_ENTER_SCAN = intptr_t{0x1C} << 16;
    keyboard_window_message(down ? WM_KEYDOWN : WM_KEYUP, static_cast<uintptr_t>(code),
                            code == ENTER ? MAIN_ENTER_SCAN : 0);
}

void set_channel(const std::string& name, int32_t value) {
    if (name == "ControlX") ControlX = value;
    if (name == "ControlY") ControlY = value;
    if (name == "ControlZ") ControlZ = value;
    if (name == "ControlT") ControlT = value;
}

// ---- the ground launcher -------------------------------------------------------

struct Launcher {
    int32_t id = 0;
    int32_t guidance = -1;
    int32_t system = -1;
    int32_t target = 0;
    std::string target_name;
    Engagement engagement{};
    GrWeaponTimers timers{};
    int32_t missile = 0;
    int32_t aim[3] = {};
};
Launcher launcher;
GrLaunchers launchers_kept{};

// A shot of the scenario's launcher names it and its target; any other
// firer's (the enemy helicopters') names the firer.
void shot_line(const char* kind, int32_t firer, int32_t made) {
    if (launcher.id != 0 && (firer == launcher.id || firer == 0))
        std::printf("SHOT t=%d %s launcher=%d target=%d made=%d\n", flight_ms, kind, launcher.id, launcher.target, made);
    else
        std::printf("SHOT t=%d %s firer=%d made=%d\n", flight_ms, kind, firer, made);
}
int32_t bullet_shot(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t weapon_index) {
    const int32_t made = launchers_kept.bullet(firer, position, matrix, weapon_index);
    shot_line("round", firer, made);
    return made;
}
int32_t shell_shot(const int32_t* target, int32_t impact_time, int32_t value, int32_t voice) {
    const int32_t made = launchers_kept.shell(target, impact_time, value, voice);
    shot_line("shell", 0, made);
    return made;
}
int32_t missile_shot(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t weapon_index,
                     int32_t seeker_row, int32_t target, int32_t accuracy) {
    const int32_t made = launchers_kept.missile(firer, position, matrix, weapon_index, seeker_row, target, accuracy);
    shot_line("missile", firer, made);
    return made;
}

// Every ground weapon system's shots pass through the lines above.
void watch_shots() {
    launchers_kept = gr_launchers;
    gr_launchers = GrLaunchers{bullet_shot, shell_shot, missile_shot};
}

// A fixed launcher on the ground beside the object, of side 0.
bool place_launcher(const Scenario& s) {
    if (s.launcher_near.empty()) return true;
    const int32_t near = live_object(s.launcher_near.c_str());
    const BaseData* at = near != 0 ? base_data(near) : nullptr;
    launcher.guidance = get_guidance_system(s.launcher_guidance.c_str());
    if (at == nullptr || launcher.guidance < 0) return false;
    launcher.id = new_object(class_a_world);
    WorldData* w = world_data(launcher.id);
    w->base.x = at->x + s.launcher_dx * 1024;
    w->base.z = at->z + s.launcher_dz * 1024;
    const int32_t ground = get_terrain_height(w->base.x, w->base.z);
    w->base.y = (ground == NO_HEIGHT ? 0 : ground) + 2 * 1024;  // the sight above the ground
    w->orientation = &w->matrix;
    set_object_extents(launcher.id);
    attach_object(launcher.id);
    std::printf("LAUNCHER id=%d x=%d y=%d z=%d guidance=%s\n", launcher.id, w->base.x, w->base.y, w->base.z,
                s.launcher_guidance.c_str());
    return true;
}

bool target_lives(int32_t target) {
    const BaseData* b = target != 0 && object_record(target) != nullptr ? base_data(target) : nullptr;
    if (b == nullptr || (b->flags & OBJ_DYING) != 0) return false;
    if (const VortakData* v = vortak_data(target)) return v->state_of_life == 0;
    if (responds_to(target, getsym("still_alive"))) return send1(target, getsym("still_alive")) != 0;
    return true;
}

void engage(const std::string& what) {
    std::istringstream words(what);
    std::string name, system;
    words >> name >> system;
    launcher.target = name == "none" ? 0 : live_object(name.c_str());
    launcher.target_name = name;
    launcher.system = launcher.target != 0 ? get_gr_weapon_system(system.c_str()) : -1;
    reset_engagement(&launcher.engagement);
    reset_gr_weapon_timers(&launcher.timers);
    std::printf("ENGAGE t=%d %s system=%s target=%d state=%s\n", flight_ms, name.c_str(), system.c_str(),
                launcher.target, engage_state_names[launcher.engagement.state]);
}

// An air strike on the object's ground point, as the mission orders one.
void strike(const std::string& name) {
    const int32_t object = live_object(name.c_str());
    const BaseData* at = object != 0 ? base_data(object) : nullptr;
    int32_t bomber = 0;
    if (at != nullptr) {
        const int32_t ground = get_terrain_height(at->x, at->z);
        const int32_t point[3] = {at->x, ground == NO_HEIGHT ? at->y : ground, at->z};
        bomber = new_air_strike(point, 0);
    }
    std::printf("STRIKE t=%d %s target=%d bomber=%d\n", flight_ms, name.c_str(), object, bomber);
}

// The newest live object of the class: the highest id among them.
int32_t newest_of(const ClassRecord* wanted, int32_t routine) {
    int32_t newest = 0;
    List* list = world_list();
    for (ListNode* n = list != nullptr ? list->next : nullptr; n != nullptr && n != list; n = n->next) {
        const auto id = static_cast<int32_t>(n->item);
        const ObjectRecord* record = object_record(id);
        if (record == nullptr || record->object_class != wanted) continue;
        const AircraftData* a = wanted == class_aircraft ? aircraft_data(id) : nullptr;
        if (routine >= 0 && (a == nullptr || a->routine != routine)) continue;
        newest = std::max(newest, id);
    }
    return newest;
}

void chase(const std::string& name) {
    const int32_t object = name == "aircraft" ? last_ai_aircraft()
                           : name == "jet"    ? newest_of(class_aircraft, 1)
                                              : live_object(name.c_str());
    const int32_t camera = get_chasecam();
    send2(camera, getsym("camera_change_mode"), 1);
    send2(camera, getsym("chase_this"), object);
    std::printf("CHASE t=%d %s id=%d\n", flight_ms, name.c_str(), object);
}

// One step of the launcher's cycle, aimed at the target as it stands.
void run_launcher() {
    if (launcher.id == 0 || launcher.target == 0) return;
    if (!target_lives(launcher.target)) {
        std::printf("ENGAGE t=%d %s target=%d down\n", flight_ms, launcher.target_name.c_str(), launcher.target);
        launcher.target = 0;
        return;
    }
    const GrWeaponSystem* s = gr_weapon_system(launcher.system);
    if (s == nullptr) return;
    if (s->fire == GrFireRoutine::artillery) {
        const BaseData* t = base_data(launcher.target);
        launcher.aim[0] = t->x, launcher.aim[1] = t->y, launcher.aim[2] = t->z;
    } else {
        int32_t flight_time = 0;
        aim_gr_weapon(launcher.id, launcher.target, s->muzzle_speed, s->aim_at_ground, launcher.aim, &flight_time);
    }
    const int32_t before = launcher.engagement.state;
    const int32_t ready = gr_weapon_ready(&launcher.timers, frame_delta);
    run_engagement(launcher.id, launcher.target, &launcher.engagement, &launcher.timers, launcher.guidance,
                   launcher.system, ready, &launcher.missile, launcher.aim);
    if (launcher.engagement.state != before)
        std::printf("ENGAGE t=%d %s target=%d state=%s\n", flight_ms, launcher.target_name.c_str(), launcher.target,
                    engage_state_names[launcher.engagement.state]);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> names;
    std::string grabs;
    long long seed_option = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) seed_option = std::atoll(argv[++i]);
        else if (std::strcmp(argv[i], "--grabs") == 0 && i + 1 < argc) grabs = argv[++i];
        else names.emplace_back(argv[i]);
    }
    if (names.size() != 2 || seed_option > 0xFFFFFFFFLL) return usage("wrong arguments");
    std::ifstream file(names[1], std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    Scenario scenario;
    std::string error;
    if (!file) return usage(("cannot read " + names[1]).c_str());
    if (!parse_scenario(text.str(), &scenario, &error)) return usage((names[1] + ": " + error).c_str());
    if (seed_option >= 0) scenario.seed = static_cast<uint32_t>(seed_option);
    if (chdir(names[0].c_str()) != 0) return usage(("no directory " + names[0]).c_str());
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    swr_extra_render_flags = scenario.render_flags;
    char command_line[] = "-W -aoss";
    if (!start_program(command_line, 1)) return exit_code;

    // The same seed, the same flight: every generator the flight draws from.
    rt_srand(scenario.seed);
    random_seed = scenario.seed;
    random_table_built = 0;
    build_random_table();
    random_table_index = 0;
    if (scenario.damage >= 0) game_settings[GS_DAMAGE_CAPACITY] = scenario.damage;
    if (scenario.shadows >= 0) shadow_setting = scenario.shadows;
    watch_shots();
    install_traces(class_by_name("Vortak"), scenario.traces);
    stand_in_for_threat_model(class_by_name("Vortak"));

    // The lesson screen's "Fly", as the frame after its click carries it out.
    if (scenario.flight != FLIGHT_LESSON) {
        const int32_t screen = live_object("lessonsgui");
        if (screen == 0) return usage("no training screen \"lessonsgui\"");
        send2(screen, getsym("set_flight"), scenario.flight);
        if (scenario.time >= 0) utahgui_data(screen)->time = scenario.time + 1;
    }
    mode_change_flag = REQUEST_TRAINING;
    change_game_update();
    const int32_t player = player_helicopter();
    std::printf("START seed=%u frame=%d player=%d mode=%d\n", scenario.seed, scenario.frame_ms, player, game_update);
    for (const std::string& name : scenario.names) {
        std::printf("NAME %s id=%d\n", name.c_str(), live_object(name.c_str()));
        remember_place(name, live_object(name.c_str()));
    }
    if (!place_launcher(scenario)) return usage("no launcher: its object or sight is not there");
    report_calls({});

    SoundWatch sound_watch;
    for (const std::string& name : scenario.sounds) sound_watch.samples.emplace_back(name, get_sound_sample(name.c_str()));
    Hash hash;
    size_t next = 0;
    std::vector<int32_t> keys_to_release;
    std::array<int32_t, 4> channels = {ControlX, ControlY, ControlZ, ControlT};
    int32_t frames = 0;
    int32_t next_sample = 0;
    HeightHold hold;
    int32_t sensor_target = 0;
    while (flight_ms <= scenario.end_ms && game_update == GAME_MODE_FLIGHT && !quit_flag) {
        for (int32_t code : keys_to_release) send_key(code, false);
        keys_to_release.clear();
        for (; next < scenario.steps.size() && scenario.steps[next].at_ms <= flight_ms; ++next) {
            const Step& step = scenario.steps[next];
            switch (step.action) {
            case Action::set:
                set_channel(step.name, step.value);
                channels = {ControlX, ControlY, ControlZ, ControlT};
                if (step.name == "ControlT") hold.on = false;
                break;
            case Action::hold:
                hold.on = step.name != "off";
                hold.height = hold.on ? static_cast<int32_t>(std::strtol(step.name.c_str(), nullptr, 10)) * 1024 : 0;
                if (step.name == "here") hold.height = height_above_ground(player);
                hold.lever = step.value;
                break;
            case Action::press: send_key(step.value, true); break;
            case Action::release: send_key(step.value, false); break;
            case Action::key:
                send_key(step.value, true);
                keys_to_release.push_back(step.value);
                break;
            case Action::pick: pick_target(player, step.name); break;
            case Action::look: look_at(player, step.name); break;
            case Action::check: report_state("CHECK", step.name, player); break;
            case Action::damage: report_damage(step.name); break;
            case Action::engage: engage(step.name); break;
            case Action::strike: strike(step.name); break;
            case Action::chase: chase(step.name); break;
            case Action::shadows: shadow_setting = step.value; break;
            case Action::place: place_object(step.name); break;
            case Action::hit: hit_object(step.name, step.value, player); break;
            case Action::squad: select_squad(step.name); break;
            case Action::walls: report_walls(step.name); break;
            case Action::overlay: set_threat_overlay(step.value); break;
            case Action::event: squad_event(step.name); break;
            case Action::sensor:
                sensor_target = step.name == "none" ? 0 : live_object(step.name.c_str());
                effects_watch::aim_sensor(player, sensor_target);
                std::printf("SENSOR t=%d %s id=%d\n", flight_ms, step.name.c_str(), sensor_target);
                break;
            case Action::zoom: send2(player, getsym("zoom"), step.value); break;
            case Action::grab: break;  // after the frame
            }
        }
        // The channels hold what the scenario set; the keys may move them
        // during the frame, as a player's keys do.
        if (hold.on) channels[3] = held_lever(hold, player);
        if (sensor_target != 0) effects_watch::aim_sensor(player, sensor_target);
        ControlX = channels[0];
        ControlY = channels[1];
        ControlZ = channels[2];
        ControlT = channels[3];
        frame_ms = scenario.frame_ms;
        frame_delta = scenario.frame_ms / 10;
        run_launcher();
        frame_delta = scenario.frame_ms / 10;
        frames_per_second = 1000 / scenario.frame_ms;
        game_time += frame_delta;
        ++clock_frames;
        pump_messages();
        run_frame_functions();
        update_device_io();
        app_hooks.frame_hook();
        channels = {ControlX, channels[1], ControlZ, ControlT};
        ++frames;
        report_calls(scenario.watches);
        report_ticker();
        report_sounds(sound_watch);
        hash_frame(hash, player);
        // Grabs due in this frame, of the picture it drew.
        for (size_t k = 0; k < next && !grabs.empty(); ++k) {
            const Step& step = scenario.steps[k];
            if (step.action != Action::grab || step.at_ms + scenario.frame_ms <= flight_ms) continue;
            const bool ok = grab_png(grabs + "/" + step.name);
            std::printf("GRAB t=%d %s %s\n", flight_ms, step.name.c_str(), ok ? "ok" : "failed");
        }
        if (scenario.sample_ms > 0 && flight_ms >= next_sample) {
            report_state("STATE", "", player);
            report_wingmen(flight_ms);
            next_sample += scenario.sample_ms;
        }
        flight_ms += scenario.frame_ms;
    }
    std::printf("END t=%d frames=%d hash=%016" PRIx64 " mode=%d\n", flight_ms - scenario.frame_ms, frames, hash.value,
                game_update);
    std::fflush(stdout);
    return end_program();
}
