// A ground unit's snapshot (one value per line after its parent's) and its
// debug overlay. Values read back that would index a table or the planner's
// map are checked: out of range is fatal.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/ai/grunit_local.h"
#include "sim/common/text_helpers.h"
#include "sim/objects/common.h"

namespace {

constexpr const char* HANDLER = "grunit_load_state";

bool put(FileHandle* out, int32_t value) { return world_printf(out, "%ld\n", long{value}) != 0; }
bool put3(FileHandle* out, const int32_t* v) {
    return world_printf(out, "%ld %ld %ld\n", long{v[0]}, long{v[1]}, long{v[2]}) != 0;
}

// The chain of && stops at the first failed write, so nothing further is written after an error.
// The order is the file format and must match load_values value for value, including the places
// where the engagement, the data widget and the planner write their own parts.
bool save_values(int32_t id, const GrunitData& u, FileHandle* out) {
    const GrunitTask& t = u.t;
    const GrunitCourse& c = u.course;
    bool ok = put(out, u.spare0) && put(out, u.regrnd) && put(out, u.aux) && put(out, u.sarge) &&
              world_printf(out, "\"%s\"\n", u.sarge_name) && put(out, u.max_speed) && put(out, u.spare1) &&
              put(out, u.pitch) && put(out, u.heading) && put(out, u.roll);
    ok = ok && put(out, t.new_command) && put(out, t.bank_index) && put(out, t.task) && put(out, t.bank[0]) &&
         put(out, t.bank[1]) && put(out, t.spoke) &&
         world_printf(out, "%ld %ld %ld\n", long{t.face_at_end}, long{t.final_facing}, long{t.facing_tolerance}) &&
         put3(out, t.task_point) && put3(out, t.saved_point) && put(out, t.timer) && put(out, t.task_speed) &&
         put3(out, t.noise);
    // Nine significant digits are enough for a 32-bit float to come back exactly as it was.
    ok = ok && world_printf(out, "%.9g\n", static_cast<double>(u.skill)) && put(out, u.dead) && put(out, u.guidance) &&
         save_engagement(out, &u.engage) && put(out, u.on_ground);
    // The data widget writes its part through a message, with the file handle passed as an
    // integer. An answer of 0 fails the whole save.
    ok = ok && send2(id, grunit_msg.dw_save, reinterpret_cast<intptr_t>(out)) != 0;
    ok = ok && put(out, u.saved_point_valid) && put(out, u.danger) && put(out, u.prev_danger);
    // The braking distance has 64 bits and so needs its own format; put would cut it to 32.
    ok = ok && put(out, c.corner_dist) && world_printf(out, "%" PRId64 "\n", c.brake_dist) && put(out, c.corner_speed) &&
         put(out, c.corner_angle) && put(out, c.range) && put(out, c.closest) && put(out, c.turned) &&
         put3(out, c.dest) && put(out, c.aligned) && put(out, c.arrived);
    ok = ok && put(out, u.must_fire) && put(out, u.desired_speed) && put(out, u.facing_now);
    ok = ok && grunit_planner.save(&u.path, out) != 0;
    return ok && put(out, u.ideal_tt) && put(out, u.reach_flag) && put(out, u.move_turn) && put(out, u.run_speed);
}

// Reads whole numbers with a failure that sticks: after the first bad read, ok stays false and
// later calls take nothing more from the file. A run of values can thus be read first and tested
// once. Code that reads from the file directly has to test ok itself beforehand.
struct Reader {
    FileHandle* in;
    bool ok = true;
    int32_t get() {
        int value = 0;
        if (ok && !sfread_int(in, &value)) ok = false;
        return value;
    }
    void get(int32_t* out, int n) {
        for (int i = 0; i < n; ++i) out[i] = get();
    }
    // A value that indexes something: fatal outside [low, high].
    int32_t ranged(const char* what, int32_t low, int32_t high) {
        const int32_t value = get();
        // The test on ok keeps a text that ends early from being reported as a value out of range.
        // The load then fails in the ordinary way, and the fatal stop is kept for numbers that
        // were really read.
        if (ok && (value < low || value > high)) stop("%s: %s <%d> out of range", HANDLER, what, value);
        return value;
    }
};

// Works on a copy, so fields that are not in the text keep their present values and a failure in
// the first part leaves the unit unchanged. The copy is stored twice: once before the widget reads
// its part, and once at the end.
bool load_values(int32_t id, GrunitData& u, FileHandle* in) {
    Reader r{in};
    GrunitData v = u;
    // The comma operator evaluates from left to right, so these reads follow the order of the
    // text. As arguments of one function call they would have no fixed order.
    v.spare0 = r.get(), v.regrnd = r.get(), v.aux = r.get(), v.sarge = r.get();
    char name[GRUNIT_NAME_SIZE] = {};
    if (!r.ok || !sfread_string(in, name, sizeof name)) return false;
    std::memcpy(v.sarge_name, name, sizeof name);
    v.max_speed = r.get(), v.spare1 = r.get();
    v.pitch = r.get(), v.heading = r.get(), v.roll = r.get();
    GrunitTask& t = v.t;
    t.new_command = r.get();
    // The bank has two entries, so 0 and 1 are the usable indexes.
    t.bank_index = r.ranged("bank index", 0, 1);
    // Task types index the start and step handler tables and the task names, which is why a bad
    // one is fatal here and not merely a failed load.
    t.task = r.ranged("task type", 0, TASK_TYPE_COUNT - 1);
    t.bank[0] = r.ranged("task type", 0, TASK_TYPE_COUNT - 1);
    t.bank[1] = r.ranged("task type", 0, TASK_TYPE_COUNT - 1);
    t.spoke = r.get(), t.face_at_end = r.get(), t.final_facing = r.get(), t.facing_tolerance = r.get();
    r.get(t.task_point, 3), r.get(t.saved_point, 3);
    t.timer = r.get(), t.task_speed = r.get();
    r.get(t.noise, 3);
    float skill = 1.0f;
    if (!r.ok || !sfread_float(in, &skill)) return false;
    v.skill = skill;
    v.dead = r.get(), v.guidance = r.get();
    if (!r.ok || !load_engagement(in, &v.engage)) return false;
    v.on_ground = r.get();
    if (!r.ok) return false;
    u = v;  // the data widget reads into the instance itself
    if (send2(id, grunit_msg.dw_load, reinterpret_cast<intptr_t>(in)) == 0) return false;
    // Brings what the widget has just read back into the copy. Without this the final store would
    // overwrite it with the old widget data.
    v.widget = u.widget;
    v.saved_point_valid = r.get(), v.danger = r.get(), v.prev_danger = r.get();
    GrunitCourse& c = v.course;
    c.corner_dist = r.get();
    // The braking distance may not fit the int that Reader reads, so it is taken as a word and
    // converted in 64 bits. The longest such number has 20 characters with its sign, well within
    // the buffer.
    char word[32] = {};
    if (!r.ok || !sfread_token(in, word, sizeof word)) return false;
    char* end = nullptr;
    c.brake_dist = std::strtoll(word, &end, 10);
    // strtoll leaves end at the start of the word when it finds no number, which tells a bad word
    // from a real 0.
    if (end == word) return false;
    c.corner_speed = r.get(), c.corner_angle = r.get(), c.range = r.get(), c.closest = r.get(), c.turned = r.get();
    r.get(c.dest, 3);
    c.aligned = r.get(), c.arrived = r.get();
    v.must_fire = r.get(), v.desired_speed = r.get(), v.facing_now = r.get();
    if (!r.ok || grunit_planner.load(&v.path, in) == 0) return false;
    v.ideal_tt = r.get(), v.reach_flag = r.get(), v.move_turn = r.get(), v.run_speed = r.get();
    if (!r.ok) return false;
    u = v;
    return true;
}

// Runs after the path has been stored in the unit. That is acceptable because a value out of range
// does not return to the caller but stops the program.
void check_path(const GrunitPath& p) {
    auto range = [](const char* what, int32_t value, int32_t low, int32_t high) {
        if (value < low || value > high) stop("%s: %s <%d> out of range", HANDLER, what, value);
    };
    // Equal low and high bounds demand an exact value: the map's dimensions are fixed, and a
    // snapshot made with others cannot be used.
    range("map size", p.size, GRUNIT_MAP_SIZE, GRUNIT_MAP_SIZE);
    range("texel size", p.texel_size, GRUNIT_TEXEL_SIZE, GRUNIT_TEXEL_SIZE);
    range("centre offset", p.centre_offset, GRUNIT_MAP_SIZE / 2, GRUNIT_MAP_SIZE / 2);
    range("path head", p.head, 0, GRUNIT_QUEUE_SIZE - 1);
    range("path tail", p.tail, 0, GRUNIT_QUEUE_SIZE - 1);
    range("major direction", p.major_direction, 0, 3);
    range("minor direction", p.minor_direction, 0, 3);
    range("wall heading", p.wall_heading, 0, 3);
    range("wall side", p.wall_side, -1, 1);
    // The whole queue is checked, not just the part between head and tail, so entries that are not
    // in use must hold texels inside the map too.
    for (const TmapEntry& entry : p.queue) {
        range("path texel", entry.x, 0, GRUNIT_MAP_SIZE - 1);
        range("path texel", entry.z, 0, GRUNIT_MAP_SIZE - 1);
    }
    for (int32_t texel : p.texels) range("texel value", texel, 0, 3);
}

}  // namespace

// A unit without data is fatal when saving, while loading merely answers 0 for it. The parent
// class writes first, and its failure ends the save before any of the unit's own values are
// written.
intptr_t grunit_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    GrunitData* u = grunit_data(id);
    if (u == nullptr) stop("error in grunit_save_state");
    if (class_chain_send2(class_animate, id, file) == 0) return 0;
    return save_values(id, *u, reinterpret_cast<FileHandle*>(file)) ? 1 : 0;
}

intptr_t grunit_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    // The parent's values come first in the text, so the parent has to read before load_values can
    // find its place.
    if (class_chain_send2(class_animate, id, file) == 0) return 0;
    GrunitData* u = grunit_data(id);
    if (u == nullptr) return 0;
    if (!load_values(id, *u, reinterpret_cast<FileHandle*>(file))) return 0;
    check_path(u->path);
    return id;
}

// Draws the planner's map and then the unit's lines, 12 apart. The parent is handed the y below
// the last line, so its own text follows on: 16 lines move it down by 192.
intptr_t grunit_detail_debug_overlay(int32_t id, intptr_t x_arg, intptr_t y_arg, intptr_t, intptr_t) {
    GrunitData* u = grunit_data(id);
    const auto x = static_cast<int>(x_arg);
    int y = static_cast<int>(y_arg);
    if (u == nullptr) return class_chain_send3(class_animate, id, x_arg, y_arg);
    GrunitData& unit = *u;
    grunit_planner.draw(&unit.path, x, y);
    const BaseData& base = grunit_world(unit).base;
    const GrunitCourse& c = unit.course;
    const int32_t limit = frame_delta * GRUNIT_TURN_PER_CS;
    // The code below fills exactly these 16 lines. A further line needs a larger array, since n is
    // not tested against its size.
    char lines[16][128];
    int n = 0;
    const CommonRecord& common = unit.animate.amobile.common;
    const char* symbol = base.symbolic_name != nullptr && base.symbolic_name->name != nullptr
                             ? base.symbolic_name->name : "nil";
    // A task type outside the table is shown under the name of type 0, so the lookup of the name
    // stays in bounds.
    const int32_t task = unit.t.task >= 0 && unit.t.task < TASK_TYPE_COUNT ? unit.t.task : 0;
    std::snprintf(lines[n++], 128, "ID %d %s", id, object_record(id)->object_class->name);
    std::snprintf(lines[n++], 128, "Type %s", obtype_name(common.type));
    std::snprintf(lines[n++], 128, "Name %s", symbol);
    std::snprintf(lines[n++], 128, "T act: %s", grunit_task_names[task]);
    std::snprintf(lines[n++], 128, "pos: %d %d", base.x / 1024, base.z / 1024);
    std::snprintf(lines[n++], 128, "strength %d", object_strength(grunit_world(unit)));
    std::snprintf(lines[n++], 128, "danger %d %d", unit.danger, unit.suppressed);
    std::snprintf(lines[n++], 128, "speed: %d %d", grunit_speed(unit) / 5, unit.desired_speed / 5);
    std::snprintf(lines[n++], 128, "cnr dsao : %d %d %d %d", c.corner_dist / 1024, c.corner_speed / 5,
                  c.corner_angle / 182, c.aligned);
    std::snprintf(lines[n++], 128, "cnt  op: %d %d", c.turned / 182, c.arrived);
    std::snprintf(lines[n++], 128, "facing t d a: %d %d %d", unit.t.final_facing / 182, unit.facing_now / 182,
                  unit.heading / 182);
    const int32_t change = grunit_wrap(int64_t{unit.t.final_facing} - unit.heading);
    // Shows the turn towards the final facing as one frame would allow it, held within the limit
    // and then divided by 182 to give degrees. With a limit of 910, a remaining turn of 9100 shows
    // as 5.
    std::snprintf(lines[n++], 128, "change %d", (change > limit ? limit : change < -limit ? -limit : change) / 182);
    std::snprintf(lines[n++], 128, "range l %d %d", c.range / 1024, c.closest / 1024);
    std::snprintf(lines[n++], 128, "dest: %d %d", c.dest[0] / 1024, c.dest[2] / 1024);
    std::snprintf(lines[n++], 128, "task pt: %d %d", unit.t.task_point[0] / 1024, unit.t.task_point[2] / 1024);
    std::snprintf(lines[n++], 128, "mf: %d", unit.must_fire);
    for (int i = 0; i < n; ++i, y += 12) draw_hud_text(x, y, lines[i], nullptr);
    return class_chain_send3(class_animate, id, x_arg, intptr_t{y});
}
