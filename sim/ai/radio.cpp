// The radio commands behind the radio keys: the player's call (a radio text
// line and a spoken call), the commander's new state, the orders to the
// addressed helicopters and their replies.
#include "sim/ai/radio.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/command_local.h"
#include "sim/common/mode_state.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_local.h"
#include "sim/network/network_placeholder.h"

namespace {

using namespace command_values;

// Carries out the radio keys on the wingman commander's record. Each command first fills a Radio
// through radio_on and gives up if that fails; it then changes the CommandData, shows text lines
// and queues voices. Orders are mostly data: a slot's player_orders entry holds an order, a timer
// and one override per target class, while the helicopters get a few direct messages. Slots go in
// pairs, slot / 2 being the pair index, and channel n reaches pair index n - 1.
constexpr int32_t WAIT_TIME = 9000;      // cs
constexpr int32_t SUPPRESS_TIME = 6000;  // cs
constexpr int32_t ATTACK_DONE = 500;     // cs: an attack point counts as done
constexpr int32_t CLOCK_HOUR = 5460;     // a twelfth of 65520
constexpr int32_t FULL_TURN = 65520;
constexpr int32_t ALL_CALLERS = 27;      // addressee code of channel 0

// Addressee codes 24..26 are pairs 1..3.
int32_t addressee(int32_t channel) { return channel == 0 ? ALL_CALLERS : 23 + channel; }

// The player's call: value -1, speaker type 0, slot 0, kind 9.
void player_says(int32_t message) { command_voice(message, -1, 0, 0, 9); }

// The fields may be used only after radio_on has returned true. c points at the commander's own
// record, so writes through it change the commander directly.
struct Radio {
    int32_t player;
    int32_t commander;
    CommandData* c;
};

// The player's helicopter alive and a commander to hear it; `anywhere`
// keys also work during instant action.
bool radio_on(Radio& r, bool anywhere) {
    r.player = player_helicopter();
    r.commander = wingman_commander();
    r.c = command_data(r.commander);
    // The player id is tested before the is_alive message is sent to it.
    if (r.c == nullptr || r.player == 0 || send1(r.player, command_msg.is_alive) == 0) return false;
    return anywhere || instant_action_flag == 0;
}

void text(const Radio& r, int32_t a, int32_t b, int32_t extra) { message_to_player(r.player, a, b, extra); }

// Slot indices a channel reaches (non-empty ones only).
std::vector<int32_t> addressed_slots(const CommandData& c) {
    std::vector<int32_t> slots;
    for (int32_t s = 0; s < COMMAND_SLOTS; ++s) {
        // Channel 2 reaches pair index 1, which is slots 2 and 3; channel 0 reaches every slot.
        const bool reached = c.radio_channel == 0 || s / 2 == c.radio_channel - 1;
        if (reached && c.slots[s] != 0) slots.push_back(s);
    }
    return slots;
}

// The steps every per-slot order ends with.
void accept_order(const Radio& r, int32_t slot, int32_t timer, int32_t order) {
    // The slot must be filled, as its helicopter is sent messages; callers pass slots they have
    // already checked. Overrides are not touched here, so callers set them separately.
    CommandData& c = *r.c;
    const int32_t helicopter = c.slots[slot];
    c.player_orders[slot].timer = timer;
    c.player_orders[slot].order = order;
    send1(helicopter, command_msg.clear_attack_request_flags);
    message_to_player(helicopter, 19, 0, 0);
    // The player's own helicopter can sit in a slot; it gets the text line but no spoken reply.
    if (helicopter != r.player) command_voice(89, -1, 0, flight_slot(helicopter), 5);
    c.heli[slot].no_target_ms = 0;
}

void set_overrides(CommandData& c, int32_t slot, int32_t from, int32_t to, int32_t value) {
    // Both ends are included, and nothing checks them against the array, so they must lie within 0
    // to COMMAND_CLASSES - 1.
    for (int32_t k = from; k <= to; ++k) c.player_orders[slot].overrides[k] = value;
}

// Brings an angle into 1..65520. The remainder keeps the sign, so -100 becomes 65420, and a whole
// turn or 0 becomes 65520, not 0.
int32_t normalised_turn(int64_t angle) {
    int64_t a = angle % FULL_TURN;
    if (a <= 0) a += FULL_TURN;
    return static_cast<int32_t>(a);
}

int32_t player_heading(int32_t player) {
    const WorldData* w = world_data(player);
    if (w == nullptr) return 0;
    Angles angles{};
    angles_from_matrix(w->orientation != nullptr ? w->orientation : &w->matrix, angles);
    return angles.heading;
}

// Each message covers two clock hours, 60 degrees. The default takes 11, 12 and 0, which is 30
// degrees to either side of straight ahead; 12 occurs only for an angle of exactly 65520.
int32_t bearing_message(int32_t clock) {
    switch (clock) {
    case 1: case 2: return 106;
    case 3: case 4: return 107;
    case 5: case 6: return 108;
    case 7: case 8: return 109;
    case 9: case 10: return 110;
    default: return 105;
    }
}

int32_t distance_message(int64_t metres) {
    // The limits are exclusive: 750 metres still gives 111, and 751 gives 112.
    if (metres > 2500) return 114;
    if (metres > 1500) return 113;
    if (metres > 750) return 112;
    return 111;
}

void report_location(const Radio& r, int32_t slot) {
    const int32_t wingman = r.c->slots[slot];
    const BaseData* me = base_data(r.player);
    const BaseData* him = base_data(wingman);
    if (wingman == 0 || me == nullptr || him == nullptr) return;
    // The subtraction is done in 64 bits because the difference of two int32_t coordinates can
    // overflow 32.
    const int64_t dx = int64_t{him->x} - me->x, dy = int64_t{him->y} - me->y, dz = int64_t{him->z} - me->z;
    const int32_t world = atan2_angle(-(dx >> 10), dz >> 10);
    // The player's heading minus the bearing to the wingman gives the relative angle: 10920 - 5460
    // = 5460, clock hour 1, message 106.
    const int32_t b = normalised_turn(int64_t{normalised_turn(player_heading(r.player))} - normalised_turn(world));
    int64_t m[3] = {std::llabs(dx) >> 10, std::llabs(dy) >> 10, std::llabs(dz) >> 10};
    // Distance without a square root: the largest axis plus a quarter of the other two. Offsets of
    // 300, 0 and 400 metres sort to 0, 300, 400 and give 400 + 75 = 475, where the true distance
    // is 500.
    std::sort(m, m + 3);
    const int64_t metres = m[2] + (m[0] + m[1]) / 4;
    command_voice(bearing_message(b / CLOCK_HOUR), distance_message(metres), 0, flight_slot(wingman), 9);
}

int32_t worst_damage(int32_t helicopter) {
    int32_t worst = 0;
    for (int32_t k = 0; k < VORTAK_COMPONENTS; ++k) worst = std::max(worst, component_level(helicopter, k));
    return worst;
}

// The leader route point keys reach the lead pair's leader outside network
// play and on the host of a co-operative game.
int32_t route_leader(const Radio& r) {
    if (network_game_flag != 0 && (network_game_kind == 1 || local_player_id != 0)) return 0;
    // A pair's leader has the even slot: pair index 2 is led by slot 4.
    return r.c->slots[2 * r.c->lead_pair];
}

void say_route_point(int32_t number) {
    // Route point 3 is spoken as message 51; a number out of range stays silent.
    if (number >= 0 && number < COMMAND_ROUTE_POINTS) player_says(48 + number);
}

}  // namespace

void set_radio_channel(int32_t channel) {
    Radio r{};
    // Passing false to radio_on makes a key dead during instant action; true keeps it working.
    if (!radio_on(r, false) || channel < 0 || channel > 3) return;
    r.c->radio_channel = channel;
    // Indexed by channel: channel 0 says 15, and channels 1 to 3 say 12 to 14.
    static constexpr int32_t VOICES[4] = {15, 12, 13, 14};
    player_says(VOICES[channel]);
}

void commander_switch_formation(int32_t formation) {
    Radio r{};
    if (!radio_on(r, true) || formation < 0 || formation > 2) return;
    r.c->current_formation = formation;
    player_says(45 + formation);
}

void command_start_engines() {
    Radio r{};
    if (!radio_on(r, true)) return;
    text(r, addressee(r.c->radio_channel), 29, 0);
    bool any = false;
    for (int32_t s : addressed_slots(*r.c))
        if (send1(r.c->slots[s], command_msg.start_engines) != 0) any = true;
    // Every addressed helicopter is asked, but the call is spoken once, and only if at least one
    // answered with something other than 0.
    if (any) player_says(0);
}

void command_set_lead_pair(int32_t) {
    Radio r{};
    if (!radio_on(r, false)) return;
    // Channels 0 and 1 both choose pair index 0.
    const int32_t pair = r.c->radio_channel == 0 ? 0 : r.c->radio_channel - 1;
    const int32_t leader = r.c->slots[2 * pair];
    // Without a living leader the old lead pair stays and nothing is said.
    if (leader == 0 || send1(leader, command_msg.is_alive) == 0) return;
    r.c->lead_pair = pair;
    player_says(22 + pair);
    text(r, addressee(pair + 1), 32, 0);
}

void radio_broadcast_wait() {
    Radio r{};
    if (!radio_on(r, false)) return;
    text(r, addressee(r.c->radio_channel), 31, 0);
    player_says(25 + r.c->radio_channel);
    // This does not go through accept_order: attack request flags and no_target_ms stay as they
    // are, and the reply is text only.
    for (int32_t s : addressed_slots(*r.c)) {
        r.c->player_orders[s].timer = WAIT_TIME;
        r.c->player_orders[s].order = PLAYER_ORDER_WAIT;
        message_to_player(r.c->slots[s], 16, 0, 0);
    }
}

void radio_broadcast_follow_briefing() {
    Radio r{};
    if (!radio_on(r, false)) return;
    text(r, addressee(r.c->radio_channel), 33, 0);
    player_says(29 + r.c->radio_channel);
    for (int32_t s : addressed_slots(*r.c)) {
        // Zeroing all classes drops what earlier engage, ignore or suppress calls left in the
        // overrides.
        set_overrides(*r.c, s, 0, COMMAND_CLASSES - 1, 0);
        accept_order(r, s, 0, PLAYER_ORDER_NONE);
    }
}

void radio_broadcast_help_pair_x(int32_t pair) {
    Radio r{};
    if (!radio_on(r, false) || pair < 0 || pair >= COMMAND_PAIRS) return;
    CommandData& c = *r.c;
    if (pair != c.helped_pair)
        for (int32_t s = 0; s < COMMAND_SLOTS; ++s)
            if (c.player_orders[s].order == PLAYER_ORDER_HELP_PAIR) {
                // When the helped pair changes, helpers of the former pair are released in all
                // slots, whatever the channel. If they kept the order, the loop below would pass
                // them over and they would not acknowledge the new call.
                c.player_orders[s].order = PLAYER_ORDER_NONE;
                send1(c.slots[s], command_msg.clear_attack_request_flags);
            }
    // Stored even when no addressed slot can help. The loop after it leaves out the pair being
    // helped and slots that already have the order.
    c.helped_pair = pair;
    text(r, addressee(c.radio_channel), 23, 24 + pair);
    for (int32_t s : addressed_slots(c))
        if (s / 2 != pair && c.player_orders[s].order != PLAYER_ORDER_HELP_PAIR)
            accept_order(r, s, 0, PLAYER_ORDER_HELP_PAIR);
    // Voices of pair 2 and pair 3 (indices 1, 2) helping another pair.
    static constexpr int32_t HELPING[COMMAND_PAIRS][COMMAND_PAIRS] = {{0, 0, 0}, {33, 0, 34}, {35, 36, 0}};
    // Starts at 1 because row 0 has no voices. With channel 0 and pair 0, helper 1 says 33 and
    // helper 2 says 35; a 0 entry is skipped.
    for (int32_t helper = 1; helper < COMMAND_PAIRS; ++helper) {
        const bool reached = c.radio_channel == 0 || c.radio_channel - 1 == helper;
        if (reached && HELPING[helper][pair] != 0) player_says(HELPING[helper][pair]);
    }
}

void radio_broadcast_follow_me() {
    Radio r{};
    if (!radio_on(r, false)) return;
    // Only slot 1 gets this order, whatever the channel. The text and the call still go out if the
    // slot is empty.
    if (const int32_t wingman = r.c->slots[1]) {
        r.c->player_orders[1].timer = 0;
        r.c->player_orders[1].order = PLAYER_ORDER_FOLLOW_ME;
        send1(wingman, command_msg.clear_attack_request_flags);
    }
    text(r, 28, 0, 0);
    player_says(21);
}

void radio_broadcast_ignore_non_threat() {
    Radio r{};
    if (!radio_on(r, false)) return;
    text(r, addressee(r.c->radio_channel), 14, 6);
    player_says(37 + r.c->radio_channel);
    for (int32_t s : addressed_slots(*r.c)) {
        // Classes outside this range keep their overrides.
        set_overrides(*r.c, s, CLASS_NO_SIGNIF, CLASS_ATTACK, ORDER_IGNORE);
        accept_order(r, s, 0, PLAYER_ORDER_NONE);
    }
}

void radio_broadcast_suppress_current_tgt() {
    Radio r{};
    if (!radio_on(r, false)) return;
    // The channel is not consulted: every filled slot gets the order for 60 seconds, which is why
    // the text is addressed to ALL_CALLERS.
    for (int32_t s = 0; s < COMMAND_SLOTS; ++s) {
        if (r.c->slots[s] == 0) continue;
        set_overrides(*r.c, s, 0, COMMAND_CLASSES - 1, ORDER_SUPPRESS);
        accept_order(r, s, SUPPRESS_TIME, PLAYER_ORDER_SUPPRESS);
        // Starts the timer at the value that counts as done, so the current attack point is not
        // held any longer.
        r.c->heli[s].attack_timer = ATTACK_DONE;
    }
    text(r, ALL_CALLERS, 30, 0);
    player_says(41);
}

void radio_broadcast_engage_players_tgt() {
    Radio r{};
    if (!radio_on(r, false)) return;
    CommandData& c = *r.c;
    text(r, addressee(c.radio_channel), 10, 7);
    player_says(16);
    const VortakData* me = vortak_data(r.player);
    const int32_t target = me != nullptr ? me->target : 0;
    const int32_t significance = me != nullptr ? me->target_priority_level : 0;
    for (int32_t s : addressed_slots(c)) {
        const int32_t helicopter = c.slots[s];
        // Leaves out the player and the second helicopter of pairs 2 and 3, slots 3 and 5. Slot 1
        // is still addressed.
        if (helicopter == r.player || (s / 2 != 0 && s % 2 == 1)) continue;
        // Without a player target the helicopter answers that way and keeps its present order.
        if (target == 0) {
            message_to_player(helicopter, 34, 0, 0);
            command_voice(91, -1, 0, flight_slot(helicopter), 5);
            continue;
        }
        c.player_orders[s].timer = 0;
        c.player_orders[s].order = PLAYER_ORDER_NONE;
        send1(helicopter, command_msg.clear_attack_request_flags);
        send2(helicopter, command_msg.assign_target, target);
        // The priority level is used as an index, so a value outside the classes changes no
        // override; the target is assigned all the same.
        if (significance >= 0 && significance < COMMAND_CLASSES)
            c.player_orders[s].overrides[significance] = ORDER_ENGAGE;
        message_to_player(helicopter, 19, 0, 0);
        command_voice(89, -1, 0, flight_slot(helicopter), 5);
        c.heli[s].no_target_ms = 0;
    }
}

void radio_broadcast_engage_priority_level(int32_t level) {
    Radio r{};
    if (!radio_on(r, false)) return;
    int32_t code = 0, voice = 0;
    switch (level) {
    case CLASS_THREAT: code = 1; voice = 17; break;
    case CLASS_M_PRIME: code = 2; voice = 19; break;
    case CLASS_TGT_OF_OP: code = 3; voice = 20; break;
    case CLASS_NO_SIGNIF: code = 4; voice = 18; break;
    // Any other level stops the program, so code and voice are set for whatever goes on.
    default: stop("Error in radio_broadcast_engage_priority_level: wrong priority_level <%d>", level);
    }
    text(r, addressee(r.c->radio_channel), 10, code);
    for (int32_t s : addressed_slots(*r.c)) {
        // The order covers the level and all classes above it: level 2 leaves the overrides of
        // classes 0 and 1 alone.
        set_overrides(*r.c, s, level, COMMAND_CLASSES - 1, ORDER_ENGAGE);
        accept_order(r, s, 0, PLAYER_ORDER_NONE);
    }
    player_says(voice);
}

void radio_broadcast_status_request() {
    Radio r{};
    if (!radio_on(r, false)) return;
    player_says(73);
    // Slot 0 is left out, so on channel 1 only slot 1 can reply.
    for (int32_t s = 1; s < COMMAND_SLOTS; ++s) {
        const int32_t channel = r.c->radio_channel;
        const bool reached = channel == 0 || s / 2 == channel - 1;
        const int32_t helicopter = r.c->slots[s];
        if (!reached || helicopter == 0) continue;
        const int32_t worst = worst_damage(helicopter);
        // The worst component decides: 0 gives 100, 1 gives 101, anything higher 102.
        command_voice(worst == 0 ? 100 : worst == 1 ? 101 : 102, -1, 0, s, 7);
    }
}

void radio_broadcast_pair_location() {
    Radio r{};
    if (!radio_on(r, false)) return;
    switch (r.c->radio_channel) {
    case 0:
        player_says(77);
        // Slot 1 and the leaders of the other two pairs report, each standing for its pair.
        for (int32_t s : {1, 2, 4}) report_location(r, s);
        break;
    case 1: player_says(74); report_location(r, 1); break;
    case 2: player_says(75); report_location(r, 2); break;
    case 3: player_says(76); report_location(r, 4); break;
    default: break;
    }
}

void leader_goto_next_acp() {
    Radio r{};
    if (!radio_on(r, true)) return;
    const int32_t leader = route_leader(r);
    VortakData* v = vortak_data(leader);
    if (v == nullptr) return;
    // With the engine start lock set or no route points the leader does not advance, but the
    // current point is still spoken. The id is read after the call so that it reflects any change.
    if (v->engine_start_lock == 0 && num_acps > 0) advance_route_point(leader);
    say_route_point(v->current_acp.id);
}

void leader_goto_prev_acp() {
    Radio r{};
    if (!radio_on(r, true)) return;
    const int32_t leader = route_leader(r);
    VortakData* v = vortak_data(leader);
    if (v == nullptr) return;
    // At point 0 there is nothing before it, so the number is just repeated.
    if (v->engine_start_lock == 0 && v->current_acp.id > 0) set_leader_acp(leader, r.commander, v->current_acp.id - 1);
    say_route_point(v->current_acp.id);
}

void leader_goto_final_acp() {
    Radio r{};
    if (!radio_on(r, true)) return;
    const int32_t leader = route_leader(r);
    // Unlike the next and previous keys, this one does not test engine_start_lock.
    if (vortak_data(leader) == nullptr || num_acps <= 0) return;
    set_leader_acp(leader, r.commander, num_acps - 1);
    player_says(63);
}
