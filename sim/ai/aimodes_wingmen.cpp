// The wingmen's ten modes (scores and steering commands), "weight.dat" and
// the wingman record of the helicopter.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/aimodes.h"
#include "sim/ai/aimodes_local.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/readers.h"
#include "sim/heli/countermeasures.h"
#include "sim/heli/flier.h"
#include "sim/heli/vortak.h"
#include "sim/objects/a_mobile.h"
#include "sim/terrain/terrain.h"

// Gives each wingman mode a score routine and a steering routine and puts them, with bonus figures
// from the weight file, into one table indexed by mode number. init_ai_modes must run first: it
// interns the messages, loads the weights and then builds the table. The score routines weigh a
// wingman's parameters and orders with the loaded weights. The steering routines turn the same
// widget data into a flight order and send it to the helicopter, some of them also firing or
// dropping chaff.
AiWeightRecord ai_weights[AI_MODES];
const char* const ai_mode_names[AI_MODES] = {"STAND_BY",      "TAKE_OFF",        "FLY_TO",        "FOLLOW_FORMATION",
                                             "NORMAL_BYPASS", "SUPPRESS_BYPASS", "AVOID_MISSILE", "WAIT",
                                             "LAND",          "FREE_FIGHT"};

namespace {

constexpr const char* WEIGHT_FILE = "weight.dat";
constexpr int WEIGHT_WORD_SIZE = 32;
// One degree in 16-bit angle units, 65536 / 360 rounded down, so 90 degrees comes out as 16380 and
// not 16384.
constexpr int32_t DEGREE = 182;
constexpr int32_t BYPASS_SPEED = 750;
constexpr int32_t FAR_FROM_SLOT = 204800;    // 200 m
constexpr int32_t FACING_AHEAD = 10240;      // turned by the heading, x 100: 1000 m
constexpr int32_t LANDING_NEAR = 102400;     // 100 m
constexpr int32_t LANDING_OVER = 5120;       // 5 m
constexpr int32_t LANDING_SINK_MAX = 7168;   // 7 m
constexpr int32_t BLOCKED_CLIMB = 10240;     // 10 m
constexpr int32_t MISSILE_LEAD = 1000;       // cs of the missile's motion
constexpr int32_t MISSILE_TIME = 200;        // cs at full skill

struct Messages {
    Symbol *get_ai_data, *gunner_fire_weapon, *get_wpn_ranges, *is_wpn_in_constraints, *can_you_fire_me,
        *new_auto_fly, *flier_idle, *is_common, *get_wpn;
} msg{};

std::array<AiModeEntry, AI_MODES> wingman_table{};

const Messages& messages() {
    // get_ai_data doubles as the filled flag: the symbols are looked up on the first call and
    // reused after that.
    if (msg.get_ai_data == nullptr) {
        msg = {getsym("get_ai_data"), getsym("gunner_fire_weapon"), getsym("get_wpn_ranges"),
               getsym("is_wpn_in_constraints"), getsym("can_you_fire_me"), getsym("new_auto_fly"),
               getsym("flier_idle"), getsym("is_common"), getsym("get_wpn")};
    }
    return msg;
}

// Coordinate sums are made in 64 bits and pinned here, so a point past the edge of the 32-bit
// range stays at that edge and does not wrap to the far side of the world.
int32_t clamp32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

const int32_t* P(int32_t mode) { return ai_weights[mode].p; }

// ---- scores

// The engagement ordered for the target's class; none for a class outside
// the table.
int32_t engagement_for(const AiParams& p, const AiOrders& o) {
    if (p.target_class < 0 || p.target_class >= AI_SIGNIFICANCE_CLASSES) return ENGAGE_NONE;
    return o.engagement[p.target_class];
}

bool has_common_target(const AiParams& p) {
    // The order of the tests matters: is_common goes out only to a target that still has an object
    // record.
    return p.target != 0 && object_record(p.target) != nullptr && send1(p.target, messages().is_common) != 0;
}

int32_t current_weapon(int32_t id) { return static_cast<int32_t>(send2(id, messages().get_wpn, 0)); }

// Asks about the weapon in hand, so the answer can change when the helicopter switches weapons.
bool can_fire(int32_t id) { return send2(id, messages().can_you_fire_me, current_weapon(id)) != 0; }

// The fighting modes' score: P1 for the mode's own engagement order, else
// P2 while the threat is low (or the comparison is off), else P5; plus the
// unskilled crew's extra; not below 0.
int32_t fighting_score(int32_t mode, int32_t engagement, const AiParams& p, const AiOrders& o) {
    const int32_t* w = P(mode);
    // The fourth parameter of FREE_FIGHT serves all three fighting modes: -1 there turns the
    // threat comparison off for each of them. The threshold itself, w[3], is the mode's own.
    const int32_t switch_off = P(FREE_FIGHT)[3];
    int64_t score;
    if (engagement_for(p, o) == engagement)
        score = w[0];
    else if (switch_off == -1 || p.threat_pressure < w[3])
        score = w[1];
    else
        score = w[4];
    // With skill 60 and a third parameter of 50 the extra is 40 * 50 / 100 = 20; a crew at 100 or
    // above gets none. The clamp keeps a skill outside 0 to 100 from turning the extra round or
    // inflating it.
    const int64_t unskilled = 100 - int64_t{std::clamp<int32_t>(p.skill, 0, 100)};
    score += unskilled * w[2] / 100;
    return clamp32(std::max<int64_t>(score, 0));
}

int32_t score_stand_by(int32_t, const AiParams*, const AiOrders*) { return P(STAND_BY)[0]; }

int32_t score_fly_to(int32_t, const AiParams* p, const AiOrders* o) {
    // Counterpart of score_follow_formation: under a route order a nonzero leader value gives this
    // mode its first parameter, and a zero one gives it to the formation mode.
    return o->kind == AI_ORDER_ROUTE && p->leader != 0 ? P(FLY_TO)[0] : P(FLY_TO)[1];
}

int32_t score_follow_formation(int32_t, const AiParams* p, const AiOrders* o) {
    return o->kind == AI_ORDER_ROUTE && p->leader == 0 ? P(FOLLOW_FORMATION)[0] : P(FOLLOW_FORMATION)[1];
}

int32_t score_normal_bypass(int32_t, const AiParams* p, const AiOrders* o) {
    // A bypass order is tested before the target, so the mode can score with nothing to fight.
    // Without that order it competes like the other fighting modes, but needs no weapon that can
    // fire.
    if (o->kind == AI_ORDER_BYPASS) return P(NORMAL_BYPASS)[0];
    if (!has_common_target(*p)) return 0;
    return fighting_score(NORMAL_BYPASS, ENGAGE_BYPASS, *p, *o);
}

int32_t score_suppress_bypass(int32_t id, const AiParams* p, const AiOrders* o) {
    if (!has_common_target(*p) || !can_fire(id)) return 0;
    return fighting_score(SUPPRESS_BYPASS, ENGAGE_SUPPRESS, *p, *o);
}

int32_t score_free_fight(int32_t id, const AiParams* p, const AiOrders* o) {
    if (!has_common_target(*p) || !can_fire(id)) return 0;
    return fighting_score(FREE_FIGHT, ENGAGE_ENGAGE, *p, *o);
}

int32_t score_avoid_missile(int32_t id, const AiParams* p, const AiOrders*) {
    // No missile, or one whose record is gone, scores 0 and not P2, which applies to a missile
    // that exists but is not close yet.
    if (p->incoming_missile == 0) return 0;
    const MobileData* missile = mobile_data(p->incoming_missile);
    const BaseData* own = base_data(id);
    if (missile == nullptr || own == nullptr) return 0;
    const BaseData& at = missile->world.base;
    const Vector offset{clamp32(int64_t{at.x} - own->x), clamp32(int64_t{at.y} - own->y),
                        clamp32(int64_t{at.z} - own->z)};
    const Vector velocity{missile->words[MOBILE_VELOCITY_WORD], missile->words[MOBILE_VELOCITY_WORD + 1],
                          missile->words[MOBILE_VELOCITY_WORD + 2]};
    const int64_t distance = approx_length_3d(offset);
    const int64_t speed = approx_length_3d(velocity);
    const int64_t unskilled = 100 - int64_t{std::clamp<int32_t>(p->skill, 0, 100)};
    // The less skilled the crew, the earlier it reacts: 200 cs at skill 100, 300 at 50, 400 at 0.
    const int64_t soon = MISSILE_TIME + unskilled * MISSILE_TIME / 100;
    // Distance over the missile's own speed gives the time left in cs. At skill 50, 306176 units
    // at 1024 per cs is 299, below 300, and scores P1; 307200 units gives 300 and scores P2. The
    // speed test also keeps a motionless missile from dividing by 0.
    if (speed > 0 && distance / speed < soon) return P(AVOID_MISSILE)[0];
    return P(AVOID_MISSILE)[1];
}

int32_t score_wait(int32_t, const AiParams*, const AiOrders* o) {
    return o->kind == AI_ORDER_WAIT ? P(WAIT)[0] : P(WAIT)[1];
}

int32_t score_land(int32_t, const AiParams*, const AiOrders* o) {
    return o->kind == AI_ORDER_LAND ? P(LAND)[0] : P(LAND)[1];
}

// ---- steering

intptr_t fly(int32_t id, const int32_t* dest, const int32_t* face, int32_t aim, const int32_t* velocity,
             int32_t climb, int32_t speed, int32_t weave) {
    // The order lives on this stack frame and points at the caller's local arrays, so its pointers
    // hold only while the message is being handled.
    const FlierOrder order{dest, face, aim, velocity, climb, speed, weave};
    return send2(id, messages().new_auto_fly, reinterpret_cast<intptr_t>(&order));
}

// Straight on at the type's speed with no destination.
intptr_t hold(int32_t id) { return fly(id, nullptr, nullptr, 0, nullptr, 1, -1, 0); }

AiWidgetData* widget(int32_t id) { return ai_widget_data(id); }

void order_destination(const AiWidgetData& ai, int32_t* d) {
    // The height comes from the orders' own height field; the middle element of dest is not used.
    d[0] = ai.orders.dest[0], d[1] = ai.orders.height, d[2] = ai.orders.dest[2];
}

// Whether the ground hides the target (never without terrain).
bool terrain_blocks(const BaseData& from, const BaseData& to) {
    if (terrain.spacing <= 0) return false;
    return terrain_line_of_sight(TerrainPoint{from.x, from.y, from.z}, TerrainPoint{to.x, to.y, to.z}) == 0;
}

// Fires the current weapon when a shot would bear.
void fire_when_bearing(int32_t id) {
    // The weapon is read once, so the one tested is the one fired.
    const int32_t weapon = current_weapon(id);
    if (send2(id, messages().is_wpn_in_constraints, weapon) != 0) send2(id, messages().gunner_fire_weapon, weapon);
}

intptr_t perform_stand_by(int32_t id) { return send1(id, messages().flier_idle); }

intptr_t perform_fly_to(int32_t id) {
    const AiWidgetData* ai = widget(id);
    if (ai == nullptr) return 0;
    int32_t d[3];
    order_destination(*ai, d);
    // The same point is both destination and facing point, so the nose is asked to follow the way
    // flown.
    return fly(id, d, d, 0, nullptr, 1, ai->orders.speed, 0);
}

}  // namespace

void formation_slot_of(const AiOrders& o, int32_t slot[3]) {
    std::array<int32_t, 2> offset{};
    // slot[0] is an angle in degrees off the ordered heading and slot[1] a distance in metres. For
    // 45 degrees and heading 16384 the turn is 45 * 182 + 16384 = 24574. The offset is turned in
    // the horizontal plane; height is taken straight from the orders.
    rotate_2d({0, metres_to_units(o.slot[1])}, offset, clamp32(int64_t{o.slot[0]} * DEGREE + (o.heading & 0xFFFF)));
    slot[0] = clamp32(int64_t{o.reference[0]} + offset[0]);
    slot[1] = o.height;
    slot[2] = clamp32(int64_t{o.reference[2]} + offset[1]);
}

namespace {

intptr_t perform_follow_formation(int32_t id) {
    const AiWidgetData* ai = widget(id);
    const BaseData* at = base_data(id);
    if (ai == nullptr || at == nullptr) return 0;
    const AiOrders& o = ai->orders;
    // Without a formation the ordered destination is flown to at the ordered speed, with no facing
    // point given.
    if (o.formation == 0) {
        int32_t d[3];
        order_destination(*ai, d);
        return fly(id, d, nullptr, 0, nullptr, 1, o.speed, 0);
    }
    const int32_t heading = o.heading & 0xFFFF;
    int32_t slot[3];
    formation_slot_of(o, slot);
    // The test is a square, not a circle: 150 m off on both axes still counts as near. Far away
    // the nose goes to the slot so the helicopter can catch up; near it the nose takes the
    // formation's heading, as facing a slot close by would swing it about.
    if (std::abs(int64_t{at->x} - slot[0]) >= FAR_FROM_SLOT || std::abs(int64_t{at->z} - slot[2]) >= FAR_FROM_SLOT)
        return fly(id, slot, slot, 0, o.reference_velocity, 1, -1, 0);
    std::array<int32_t, 2> ahead{};
    rotate_2d({0, FACING_AHEAD}, ahead, heading);
    // The ahead vector is turned at 10 m length and scaled by 100 afterwards. It is added to the
    // helicopter's own position and height, so the facing point stays level and runs parallel to
    // the ordered heading wherever the helicopter is.
    const int32_t face[3] = {clamp32(at->x + int64_t{ahead[0]} * 100), at->y, clamp32(at->z + int64_t{ahead[1]} * 100)};
    return fly(id, slot, face, 0, o.reference_velocity, 1, -1, 0);
}

intptr_t perform_normal_bypass(int32_t id) {
    const AiWidgetData* ai = widget(id);
    if (ai == nullptr) return 0;
    int32_t d[3];
    order_destination(*ai, d);
    // Same path as perform_fly_to, but at the fixed bypass speed in place of the ordered one, and
    // with weave on.
    return fly(id, d, d, 0, nullptr, 1, BYPASS_SPEED, 1);
}

intptr_t perform_suppress_bypass(int32_t id) {
    // Steering goes first, and its answer is the one returned; whether a shot was fired is not
    // reported.
    const intptr_t answer = perform_normal_bypass(id);
    fire_when_bearing(id);
    return answer;
}

intptr_t perform_avoid_missile(int32_t id) {
    const AiWidgetData* ai = widget(id);
    const BaseData* at = base_data(id);
    if (ai == nullptr || at == nullptr) return 0;
    const MobileData* missile =
        ai->params.incoming_missile != 0 ? mobile_data(ai->params.incoming_missile) : nullptr;
    // The missile may vanish between the choice of this mode and its performance; flying straight
    // on covers that.
    if (missile == nullptr) return hold(id);
    const int32_t* v = &missile->words[MOBILE_VELOCITY_WORD];
    // Flies the way the missile is flying: 512 units per cs along x puts the point 512000 units,
    // 500 m, further on that axis. The missile's vertical motion is left out, and the ordered
    // height is kept.
    const int32_t point[3] = {clamp32(at->x + int64_t{v[0]} * MISSILE_LEAD), ai->orders.height,
                              clamp32(at->z + int64_t{v[2]} * MISSILE_LEAD)};
    const intptr_t answer = fly(id, point, point, 0, nullptr, 1, -1, 1);
    VortakData* heli = vortak_data(id);
    // The warning is cleared once chaff is out, so one warning gives one release and the next
    // waits until the flag is set again.
    if (heli != nullptr && heli->incoming_warned != 0) {
        dispense_chaff(id, heli->wingman.chaff_side == 0 ? 1 : 0, nullptr);
        heli->incoming_warned = 0;
        // Swaps the side for the next release, on about one in three, so the sides do not simply
        // alternate.
        if (next_random_value() % 3 == 0) heli->wingman.chaff_side ^= 1;
    }
    return answer;
}

intptr_t perform_wait(int32_t id) { return hold(id); }

intptr_t perform_land(int32_t id) {
    const AiWidgetData* ai = widget(id);
    const BaseData* at = base_data(id);
    if (ai == nullptr || at == nullptr) return 0;
    int32_t d[3];
    order_destination(*ai, d);
    int32_t face[3] = {d[0], d[1], d[2]};
    int32_t climb = 1;
    const int64_t dx = std::abs(int64_t{at->x} - d[0]), dz = std::abs(int64_t{at->z} - d[2]);
    // Within 100 m on both axes the facing point moves 100 m further along z. Facing the landing
    // spot itself would make the nose swing as the helicopter passes over it.
    if (dx < LANDING_NEAR && dz < LANDING_NEAR) face[2] = clamp32(int64_t{face[2]} + LANDING_NEAR);
    if (dx < LANDING_OVER && dz < LANDING_OVER) {
        const int32_t height = ai->params.height;
        // Sinks by half the present height, but at most 7 m below it: from 20480 the aim is 20480
        // - 7168 = 13312, from 4096 it is 2048. It is worked out afresh on each call, so the steps
        // shrink near the ground, and the aim does not go below 0.
        d[1] = std::max(height - std::min(height / 2, LANDING_SINK_MAX), 0);
        climb = 0;
    }
    return fly(id, d, face, 0, nullptr, climb, ai->orders.speed, 0);
}

intptr_t perform_free_fight(int32_t id) {
    const AiWidgetData* ai = widget(id);
    const BaseData* at = base_data(id);
    if (ai == nullptr || at == nullptr) return 0;
    const BaseData* target = ai->params.target != 0 ? base_data(ai->params.target) : nullptr;
    if (target == nullptr) return hold(id);

    int32_t rmin = 0, rmax = 0;
    send4(id, messages().get_wpn_ranges, -1, reinterpret_cast<intptr_t>(&rmin), reinterpret_cast<intptr_t>(&rmax));
    // A tenth of the weapon's range band, used as a margin so that the points aimed for lie inside
    // the band and not on its edge.
    const int64_t t = (int64_t{rmax} - rmin) / 10;
    // Offsets and ranges are cut to eighths of a metre before squaring; at full 32-bit distances
    // the squares would not fit 64 bits. Comparing squares also saves the root.
    const int64_t ox = (int64_t{at->x} - target->x) >> 7, oz = (int64_t{at->z} - target->z) >> 7;
    const int64_t q = ox * ox + oz * oz;
    const int64_t near = int64_t{rmin} >> 7, far = int64_t{rmax} >> 7;

    int64_t stand_off;
    if (q < near * near) {
        // Too close: back off to the minimum plus the margin, in metres. With ranges of 1024000
        // and 5120000 the margin is 409600 and this gives 1400 m; the far branch gives 4600 m.
        stand_off = (rmin + t) >> 10;
    } else if (q <= far * far) {
        // In range the helicopter stays over its own position, turned to the target, and changes
        // height alone.
        const int32_t place[3] = {at->x, 0, at->z};
        int32_t wanted;
        if (at->y < target->y) {
            // Below the target it climbs by the difference: at y 50000 with height 20000 and the
            // target at 60000, the height asked for is 30000.
            wanted = clamp32(int64_t{target->y} - at->y + ai->params.height);
        } else {
            wanted = ai->orders.height;
            // With the ground in the way it asks for 10 m more than it has now, so repeated calls
            // keep it climbing until the line of sight opens.
            if (terrain_blocks(*at, *target)) wanted = clamp32(int64_t{ai->params.height} + BLOCKED_CLIMB);
        }
        const int32_t dest[3] = {place[0], wanted, place[2]};
        const int32_t face[3] = {target->x, target->y, target->z};
        const intptr_t answer = fly(id, dest, face, 1, nullptr, 1, 0, 0);
        fire_when_bearing(id);
        return answer;
    } else {
        stand_off = (rmax - t) >> 10;
    }
    // A point v metres from the target on the side of the helicopter.
    Vector toward{clamp32(ox), 0, clamp32(oz)};
    // The vector runs from target to helicopter, so both backing off and closing in go along the
    // present line between them and do not cross the target.
    vector_normalise(toward);
    const int64_t units = stand_off * 1024;
    const int32_t point[3] = {clamp32(target->x + int64_t{toward.x} * units / FIXED_ONE), ai->orders.height,
                              clamp32(target->z + int64_t{toward.z} * units / FIXED_ONE)};
    return fly(id, point, point, 0, nullptr, 1, -1, 0);
}

// Both arrays are indexed by mode number and must keep the order of ai_mode_names. The second
// mode, TAKE_OFF, has no routine in either, so users of the table must allow for null.
constexpr AiPriorityRoutine PRIORITIES[AI_MODES] = {
    score_stand_by,        nullptr,        score_fly_to,     score_follow_formation, score_normal_bypass,
    score_suppress_bypass, score_avoid_missile, score_wait, score_land,             score_free_fight};
constexpr AiModeRoutine PERFORMS[AI_MODES] = {
    perform_stand_by,        nullptr,        perform_fly_to,     perform_follow_formation, perform_normal_bypass,
    perform_suppress_bypass, perform_avoid_missile, perform_wait, perform_land,             perform_free_fight};

int32_t read_number(FileHandle* file, const char* what, int32_t mode, const char* file_name) {
    int value = 0;
    if (!sfread_int(file, &value)) stop("No %s for <%s> in %s", what, ai_mode_names[mode], file_name);
    return value;
}

}  // namespace

void read_ai_weights(FileHandle* file, const char* file_name) {
    // Cleared first, so a second read keeps nothing from the one before.
    for (AiWeightRecord& record : ai_weights) record = AiWeightRecord{};
    for (int32_t mode = 0; mode < AI_MODES; ++mode) {
        char word[WEIGHT_WORD_SIZE] = "";
        if (!read_word_skip_comments(file, word, WEIGHT_WORD_SIZE)) word[0] = '\0';
        // The modes must stand in the file in the order of ai_mode_names; a missing or misplaced
        // name is fatal.
        if (std::strcmp(word, ai_mode_names[mode]) != 0)
            stop("Found <%s> not <%s> when reading file <%s>\n", word, ai_mode_names[mode], file_name);
        AiWeightRecord& record = ai_weights[mode];
        const int32_t weight = read_number(file, "bonus weight", mode, file_name);
        if (weight < 0) stop("Bonus weight <%d> of <%s> is below 0 in %s", weight, ai_mode_names[mode], file_name);
        int32_t seconds = read_number(file, "bonus duration", mode, file_name);
        if (seconds < 0)
            stop("Bonus duration <%d> of <%s> is below 0 in %s", seconds, ai_mode_names[mode], file_name);
        // Zero seconds becomes one, so the decay has a length to run over.
        if (seconds == 0) seconds = 1;
        // Stored as fixed point and centiseconds: weight 2 becomes 2048 and 5 seconds become 500.
        // Large values saturate.
        record.bonus_weight = saturating_scale(weight, 1024);
        record.bonus_duration = saturating_scale(seconds, 100);
        for (int32_t& p : record.p) p = read_number(file, "parameter", mode, file_name);
    }
}

void init_ai_modes() {
    const Messages& m = messages();
    (void)m;
    ai_widget_messages();
    for (AiWeightRecord& record : ai_weights) record = AiWeightRecord{};
    if (FileHandle* file = sfopen(data_path, WEIGHT_FILE, "r")) {
        read_ai_weights(file, WEIGHT_FILE);
        sfclose(file);
    } else {
        // A missing file is not fatal: the cleared records stay in force, and the floor of 100
        // below still gives every mode a bonus duration.
        debug_trace("AIWIDGET", "%s not found: every mode scores 0", WEIGHT_FILE);
    }
    for (int32_t mode = 0; mode < AI_MODES; ++mode) {
        const AiWeightRecord& record = ai_weights[mode];
        // The bonus figures are copied, while the score routines read ai_weights directly. Reading
        // weights again without rebuilding the table would change the scores but not the bonuses.
        wingman_table[mode] = AiModeEntry{PRIORITIES[mode], nullptr, PERFORMS[mode], nullptr, record.bonus_weight,
                                          std::max<int32_t>(record.bonus_duration, 100)};
    }
}

const AiModeEntry* wingman_mode_table() { return wingman_table.data(); }

WingmanRecord* wingman_record(int32_t id) {
    VortakData* v = vortak_data(id);
    // Points into the helicopter's own data, so it must not be kept beyond the life of that
    // object.
    return v != nullptr ? &v->wingman : nullptr;
}
