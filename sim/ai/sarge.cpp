// The class Sarge: its messages, squad events and contingencies, the
// per-frame squad logic, contacts and target choice, members and the debug
// stepping through squads.
#include "sim/ai/sarge.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/grunit_local.h"
#include "sim/ai/sarge_local.h"
#include "sim/ai/threat.h"
#include "sim/common/event_messages.h"
#include "sim/common/game_settings.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/common/placeholder_log.h"
#include "sim/objects/common.h"
#include "sim/weapons/ground_weapon.h"

// Runs the leader object of a squad: events become contingencies that interrupt the squad's
// looping jobs, and enemy contacts are shared out among its members. Events from messages,
// contacts and losses go through post_squad_event_record, which keeps at most one in pending. The
// next sarge_update takes it up in handle_pending, which may make it active, and then starts,
// continues or ends an order. sarge_update_contacts gathers the contacts that
// get_targets_for_sarge hands out. init_Sarge_class has to run before squads can be used, because
// sarge_data returns null until class_sarge is set.
ClassRecord* class_sarge = nullptr;
SargeMessages sarge_msg{};
Event_message_handler* squad_debug_log = nullptr;
namespace {
int32_t own_selected_squad = 0;
int32_t own_debug_force = 0;
int32_t own_debug_step = 0;
int32_t own_view_switch = 0;
}  // namespace
// The pointers start on the file's own zeroed values, so they can be read before the controls
// redirect them. Null is also allowed: the users below test for it.
int32_t* sarge_selected_squad = &own_selected_squad;
int32_t* sarge_debug_force = &own_debug_force;
int32_t* sarge_debug_step = &own_debug_step;
int32_t* sarge_view_switch = &own_view_switch;

namespace {

constexpr int32_t LOG_LINES = 25;
constexpr int32_t LOG_KIND_LONG = 2;
constexpr int32_t LOG_LONG_TIME = 3000;
constexpr int32_t LOG_SHORT_TIME = 2000;
// 10 s. A contact refreshed more recently than this is left alone by contact_seen.
constexpr int32_t CONTACT_FRESH = 1000;  // cs
// 50 m (51200 / 1024). A smaller change of distance is not worth a new event or a new threat
// value.
constexpr int32_t CONTACT_MOVED = 51200;
constexpr int32_t FLAG_SARGE = 0x40;
constexpr int32_t INVULNERABLE = GS_INVULNERABLE;

bool empty_event(const SquadEvent& e) { return e.type == CONTINGENCY_NONE; }

}  // namespace

// ---- helpers ---------------------------------------------------------------------------

SargeData* sarge_data(int32_t id) {
    // The class check comes before the cast, so an id of some other kind of object gives null
    // instead of a misread instance. Many callers use this as their test for a squad leader.
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_sarge == nullptr || !class_is_a(record->object_class, class_sarge)) return nullptr;
    return instance_as<SargeData>(id);
}

// Returns a reference into the mobile's word array, so assigning to the result changes the
// leader's speed.
int32_t& sarge_speed(SargeData& s) { return s.amobile.mobile.words[GRUNIT_SPEED_WORD]; }

// Lists are circular and the list pointer itself is the end marker, so a list whose next is itself
// is empty. As new members go in front, this gives the newest one, or 0.
int32_t first_member(const SargeData& s) {
    if (s.members == nullptr || s.members->next == s.members) return 0;
    return static_cast<int32_t>(s.members->next->item);
}

// Rotates the offset x, z about the vertical axis. The matrix code counts 65536 to a turn and
// headings count 65520, so a quarter turn of 16380 becomes 16384 first. The product is taken in 64
// bits because it would overflow 32 bits from a heading of 32768 on.
void turn_by_heading(int32_t x, int32_t z, int32_t heading, int32_t* out_x, int32_t* out_z) {
    Matrix turn;
    const auto h16 = static_cast<int32_t>(int64_t{heading} * 65536 / GRUNIT_FULL_TURN);
    matrix_from_angles(&turn, Angles{0, h16, 0});
    Vector out{};
    vector_times_matrix(Vector{x, 0, z}, out, &turn);
    *out_x = out.x;
    *out_z = out.z;
}

// The inverse conversion of turn_by_heading. The cast to 16 bits folds the bearing into plus or
// minus half a turn before scaling: 49152 becomes -16384 and gives -16380, so results can be
// negative.
int32_t sarge_heading_between(const int32_t* from, const int32_t* to) {
    const int32_t turn16 = bearing_to(Vector{from[0], from[1], from[2]}, Vector{to[0], to[1], to[2]});
    return static_cast<int32_t>(int64_t{static_cast<int16_t>(turn16)} * GRUNIT_FULL_TURN / 65536);
}

// Id 0, an id without an instance and an object already marked as dying all count as not live.
bool live(int32_t id) {
    const BaseData* base = id != 0 ? base_data(id) : nullptr;
    return base != nullptr && (base->flags & OBJ_DYING) == 0;
}

// Leaves out untouched on failure. A dying object still has a position here; callers that mind
// must ask live as well, as symbol_position does.
bool object_position(int32_t id, int32_t* out) {
    const BaseData* base = id != 0 ? base_data(id) : nullptr;
    if (base == nullptr) return false;
    out[0] = base->x, out[1] = base->y, out[2] = base->z;
    return true;
}

bool symbol_position(const Symbol* symbol, int32_t* out) {
    if (symbol == nullptr || symbol->value.tag != TAG_OBJECT) return false;
    const auto id = static_cast<int32_t>(symbol->value.payload);
    return live(id) && object_position(id, out);
}

namespace {

// Resolves the symbol at the time of the call, so a symbol whose object has since died gives 0
// rather than a stale id.
int32_t symbol_object(const Symbol* symbol) {
    if (symbol == nullptr || symbol->value.tag != TAG_OBJECT) return 0;
    const auto id = static_cast<int32_t>(symbol->value.payload);
    return live(id) ? id : 0;
}

// Lines about the selected squad and its units, and about objects that are
// neither squad leaders nor ground units, stay; the rest are not shown.
int32_t log_duration(int32_t number, const char*, int32_t colour) {
    // This kind is tested first and so is shown whichever squad is selected. sarge_log passes 0 as
    // the kind, so its lines go on to the selection tests below.
    if (colour == LOG_KIND_LONG) return LOG_LONG_TIME;
    const int32_t selected = sarge_selected_squad != nullptr ? *sarge_selected_squad : 0;
    if (sarge_data(number) != nullptr) return number == selected ? LOG_SHORT_TIME : 0;
    if (const GrunitData* u = grunit_data(number)) return u->sarge == selected && selected != 0 ? LOG_SHORT_TIME : 0;
    return LOG_SHORT_TIME;
}

}  // namespace

void sarge_log(int32_t about, const char* format, ...) {
    // Longer text is cut to this buffer by vsnprintf. The trace gets the line even when there is
    // no on-screen log.
    char text[EVENT_MESSAGE_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (squad_debug_log != nullptr) add_event_message(squad_debug_log, about, text, 0);
    debug_trace("SQUAD", "%d %s", about, text);
}

void squad_debug_line(int32_t unit, const char* text) {
    if (squad_debug_log == nullptr) {
        placeholder_call("squad_debug_line %d %s", unit, text);  // no squads in this run: traced only
        return;
    }
    // The text goes in as an argument, not as the format, so a percent sign in it is printed as it
    // stands.
    sarge_log(unit, "%s", text);
}

// ---- the AI override -------------------------------------------------------------------

void apply_ai_override() {
    // A negative damage_capacity_aside means that no user value is stored. sarge_update calls this
    // again and again, so the value is saved on the first forced call only; otherwise the second
    // call would store the invulnerable setting as the user's own. With a user value of 3, IGNORE
    // puts 3 aside, and NONE writes 3 back and sets the store to -1.
    int32_t& capacity = game_settings[GS_DAMAGE_CAPACITY];
    if (ai_override == OVERRIDE_IGNORE || ai_override == OVERRIDE_SEE) {
        if (damage_capacity_aside < 0) damage_capacity_aside = capacity;
        capacity = INVULNERABLE;
    } else if (damage_capacity_aside >= 0) {
        capacity = damage_capacity_aside;
        damage_capacity_aside = -1;
    }
}

// ---- events ----------------------------------------------------------------------------

namespace {

// The event is what happened and the slot is the condition, so the order of the arguments matters.
// An empty side never matches, which lets callers pass an idle active or pending event without a
// test.
bool event_matches(const SquadEvent& event, const SquadEvent& slot) {
    if (event.type == CONTINGENCY_NONE || slot.type == CONTINGENCY_NONE || event.type != slot.type) return false;
    switch (event.type) {
        case CONTINGENCY_UNIT_CLOSE:
        // The slot holds an upper limit: a slot of 500000 is met by an enemy at 300000 but not at
        // 600000, and a slot of 4 survivors is met by 4 or fewer.
        case CONTINGENCY_SURVIVORS: return event.value <= slot.value;
        case CONTINGENCY_MESSAGE:
        case CONTINGENCY_CONTINUE: return std::strncmp(event.name, slot.name, SQUAD_NAME_SIZE) == 0;
        default: return true;
    }
}

void set_members_danger(SargeData& s, int32_t danger) {
    for_each_member(s, [&](int32_t m) {
        if (GrunitData* u = grunit_data(m)) u->danger = danger;
    });
}

// Fills the whole field with zeros and copies one byte less than its size, so the name always ends
// in a zero. Null text gives an empty name.
void copy_name(char* out, const char* text) {
    std::memset(out, 0, SQUAD_NAME_SIZE);
    if (text != nullptr) std::strncpy(out, text, SQUAD_NAME_SIZE - 1);
}

}  // namespace

// Raises or clears the members' danger at once, but only stores the event; the orders change when
// sarge_update next runs handle_pending. An event that matches no slot still has its effect on
// danger. Returns 0 if the id is no squad leader.
int32_t post_squad_event_record(int32_t sarge, const SquadEvent& event) {
    SargeData* sp = sarge_data(sarge);
    if (sp == nullptr) return 0;
    SargeData& s = *sp;
    // An enemy raises the alarm only when nearer than 1000 m; fire and losses do so at any
    // distance. Each such event restarts the full danger time. End events are kept out below, or
    // ending a contingency would raise the danger again.
    const bool danger_kind = (event.type == CONTINGENCY_UNIT_CLOSE && event.value < SARGE_DANGER_RANGE) ||
                             event.type == CONTINGENCY_UNDER_FIRE || event.type == CONTINGENCY_SURVIVORS;
    if (danger_kind && event.end_flag == 0 && ai_override != OVERRIDE_IGNORE) {
        s.danger_timer = SARGE_DANGER_TIME;
        set_members_danger(s, 1);
    }
    if (event.type == CONTINGENCY_UNIT_CLOSE && event.end_flag != 0) {
        sarge_log(sarge, "setting danger to 0");
        set_members_danger(s, 0);
    }
    // The order of the slots is their priority. The new event is tested first in each slot, so it
    // replaces a pending one of the same or a later slot. If the pending one meets an earlier
    // slot, the loop stops and the new event is lost. For example, with pending on slot 3, an
    // event for slot 1 takes over, while one for slot 5 is dropped.
    for (const SquadEvent& slot : s.orders.contingencies) {
        if (empty_event(slot)) continue;
        if (event_matches(event, slot)) {
            s.pending = event;
            break;
        }
        if (!empty_event(s.pending) && event_matches(s.pending, slot)) break;
    }
    return 1;
}

void post_squad_event(int32_t sarge, int32_t type, int32_t value) {
    if (sarge_data(sarge) == nullptr) {
        placeholder_call("post_squad_event %d %d", sarge, type);  // a leader that is no squad leader
        return;
    }
    SquadEvent event{};
    event.type = type;
    event.value = value;
    post_squad_event_record(sarge, event);
}

namespace {

// The end event carries distance 0, which is within the limit of any running UNIT_CLOSE
// contingency with a distance of 0 or more, so it can end it whatever distance started it.
void post_end(int32_t sarge) {
    SquadEvent event{};
    event.type = CONTINGENCY_UNIT_CLOSE;
    event.end_flag = 1;
    post_squad_event_record(sarge, event);
}

}  // namespace

// ---- members ---------------------------------------------------------------------------

void remove_squad_member(int32_t sarge, int32_t unit) {
    SargeData* s = sarge_data(sarge);
    if (s == nullptr) {
        placeholder_call("remove_squad_member %d %d", sarge, unit);  // a leader that is no squad leader
        return;
    }
    // Without this membership test, removing the same unit twice would lower the count twice and
    // could kill a squad that still has members.
    if (s->members == nullptr || !list_contains(unit, s->members)) return;
    // The count is lowered before the event is posted, so the event carries the number left:
    // losing one of 5 posts 4. The unit stays in the list until after the post.
    --s->member_count;
    SquadEvent event{};
    event.type = CONTINGENCY_SURVIVORS;
    event.value = s->member_count;
    post_squad_event_record(sarge, event);
    s = sarge_data(sarge);
    list_remove(unit, s->members);
    // The last loss ends the leader too, unless keep_alive holds an empty squad in being.
    if (s->member_count <= 0 && s->keep_alive == 0) send1(sarge, sarge_msg.kill);
}

// Steps through a squad: pass 0 for the first member, then the previous result, until 0 comes
// back. An id that is no longer in the list also gives 0, so a caller that removes members has to
// fetch the next one first.
int32_t squad_next_member(int32_t sarge, int32_t after) {
    const SargeData* s = sarge_data(sarge);
    if (s == nullptr) {
        // A leader that is no squad leader: the units naming it, by id.
        if (sarge == 0) return 0;
        for (int32_t id = std::max(after, 0) + 1; id <= highest_object_id(); ++id) {
            const GrunitData* unit = grunit_data(id);
            if (unit != nullptr && unit->sarge == sarge) return id;
        }
        return 0;
    }
    if (s->members == nullptr) return 0;
    ListNode* n = s->members->next;
    if (after != 0) {
        while (n != s->members && static_cast<int32_t>(n->item) != after) n = n->next;
        if (n == s->members) return 0;
        n = n->next;
    }
    return n != s->members ? static_cast<int32_t>(n->item) : 0;
}

// ---- contacts and targets --------------------------------------------------------------

namespace {

SargeContact* find_contact(const SargeData& s, int32_t enemy) {
    if (s.contacts == nullptr) return nullptr;
    for (ListNode* n = s.contacts->next; n != s.contacts; n = n->next) {
        auto* c = reinterpret_cast<SargeContact*>(n->item);
        if (c->enemy == enemy) return c;
    }
    return nullptr;
}

// The list holds only the pointer, so the contact has to be freed separately. The pointer is
// invalid afterwards.
void drop_contact(SargeData& s, SargeContact* c) {
    list_remove(reinterpret_cast<ListItem>(c), s.contacts);
    delete c;
}

// Estimates distance without a square root: the longest axis plus a quarter of the other two.
// Differences of 4000, 3000 and 0 give 4750, where the exact value is 5000. The 64-bit differences
// cannot overflow, and the result is capped to fit 32 bits.
int32_t approx3(const int32_t* a, const int32_t* b) {
    int64_t d[3];
    for (int i = 0; i < 3; ++i) d[i] = std::llabs(int64_t{a[i]} - b[i]);
    std::sort(d, d + 3);
    const int64_t v = d[2] + (d[1] + d[0]) / 4;
    return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
}

// A contact goes when unseen for over 60 s or when its object is dying or gone. An enemy that
// answers am_i_vortak must also answer is_alive, since its object can outlast its life.
bool contact_gone(const SargeContact& c) {
    if (game_time - c.last_seen > SARGE_CONTACT_AGE) return true;
    if (!live(c.enemy)) return true;
    return send1(c.enemy, sarge_msg.am_i_vortak) != 0 && send1(c.enemy, sarge_msg.is_alive) == 0;
}

}  // namespace

// Refreshes the squad's contacts from what lies in range of one member, reports the nearest as a
// UNIT_CLOSE event, then prunes old contacts.
void sarge_update_contacts(int32_t sarge, int32_t unit, int32_t range, int32_t side) {
    SargeData* sp = sarge_data(sarge);
    GrunitData* u = grunit_data(unit);
    if (sp == nullptr || u == nullptr) {
        placeholder_call("sarge_update_contacts %d %d %d %d", sarge, unit, range, side);
        return;
    }
    const int32_t threater = grunit_threater();
    // Sides 1 and 2 oppose each other; any other side passes 0 as the opposing side.
    const int32_t opposing = side == 1 ? 2 : side == 2 ? 1 : 0;
    int32_t position[3];
    grunit_position(*u, position);
    List* scratch = list_new();
    if (threater != 0 && scratch != nullptr) {
        const Vector at{position[0], position[1], position[2]};
        send5(threater, sarge_msg.get_targets_in_range, reinterpret_cast<intptr_t>(&at), range, opposing,
              reinterpret_cast<intptr_t>(scratch));
    }
    int32_t closest = SARGE_NO_CONTACT_DISTANCE;
    bool touched = false;
    if (scratch != nullptr) {
        for (ListNode* n = scratch->next; n != scratch; n = n->next) {
            const auto enemy = static_cast<int32_t>(n->item);
            SargeData& s = *sarge_data(sarge);
            SargeContact* c = find_contact(s, enemy);
            if (c == nullptr) {
                // The scan test applies only to enemies not yet known. Once listed, a contact is
                // refreshed by being in range alone.
                if (send5(threater, sarge_msg.can_scan_threat, unit, enemy, u->guidance, 0) == 0) continue;
                c = new SargeContact{enemy, 0, 0, get_obtype(enemy), 0, 0};
                list_append(reinterpret_cast<ListItem>(c), s.contacts);
            }
            int32_t where[3];
            // A contact skipped here keeps its old last_seen. With no instance behind the id, the
            // pruning below removes it in this same call.
            if (!object_position(enemy, where)) continue;
            c->last_seen = game_time;
            c->distance = approx3(position, where);
            c->threat = get_ground_threat(enemy, c->distance);
            closest = std::min(closest, c->distance);
            touched = true;
        }
        list_free(scratch);
    }
    if (touched && ai_override != OVERRIDE_IGNORE) post_squad_event(sarge, CONTINGENCY_UNIT_CLOSE, closest);
    SargeData& s = *sarge_data(sarge);
    bool dropped_last = false;
    for (ListNode* n = s.contacts->next; n != s.contacts;) {
        // The next node is read first, because dropping the contact takes the current node out of
        // the list.
        ListNode* next = n->next;
        auto* c = reinterpret_cast<SargeContact*>(n->item);
        if (contact_gone(*c)) {
            drop_contact(s, c);
            // Becomes true only when a drop empties the list, so the end is posted once, on losing
            // the last contact, and not on every call with an empty list.
            dropped_last = s.contacts->next == s.contacts;
        }
        n = next;
    }
    if (dropped_last) post_end(sarge);
}

// Picks the contact with the highest threat after subtracting the fire already assigned to it,
// which spreads the squad over its enemies. A threat of 100 with 60 assigned scores 40 and loses
// to a threat of 50 with none. Scores of -500 or below are never picked.
int32_t get_targets_for_sarge(int32_t sarge, int32_t unit, int32_t type_filter, int32_t old_target) {
    SargeData* sp = sarge_data(sarge);
    if (sp == nullptr || sp->contacts == nullptr) return 0;
    SargeData& s = *sp;
    int32_t best = -500, fallback_score = -500;
    SargeContact* choice = nullptr;
    SargeContact* fallback = nullptr;
    for (ListNode* n = s.contacts->next; n != s.contacts; n = n->next) {
        auto* c = reinterpret_cast<SargeContact*>(n->item);
        const int32_t score = c->threat - c->assigned_fire;
        const bool passes = (type_filter == 0 || is_unit_of_type(c->type, type_filter) != 0) && c->enemy != old_target;
        if (passes) {
            // The old target and types outside the filter do not pass. They are remembered as a
            // fallback while nothing has passed, so a unit still gets a target when no better one
            // exists.
            if (score > best) best = score, choice = c;
        } else if (choice == nullptr && score > fallback_score) {
            fallback_score = score, fallback = c;
        }
    }
    if (choice == nullptr) choice = fallback;
    if (choice == nullptr) return 0;
    const int32_t weight = get_ground_threat_extra(unit);
    // The unit's weight moves from the old target to the new one. If the fallback is the old
    // target itself, the two changes cancel out and its total stays the same.
    if (old_target != 0)
        if (SargeContact* old = find_contact(s, old_target)) old->assigned_fire -= weight;
    if (find_contact(s, choice->enemy) == nullptr) stop("oops get_targets_for_sarge");
    choice->assigned_fire += weight;
    return choice->enemy;
}

// Takes one sighting report on a known contact; unknown enemies are ignored, since only
// sarge_update_contacts adds contacts.
void contact_seen(int32_t sarge, int32_t enemy, int32_t distance, int32_t seen) {
    SargeData* sp = sarge_data(sarge);
    if (sp == nullptr) return;
    SargeContact* c = find_contact(*sp, enemy);
    if (c == nullptr || game_time - c->last_seen < CONTACT_FRESH) return;
    if (seen != 0) {
        // Only a move of more than 50 m posts an event and renews the threat. Otherwise the stored
        // distance stays, so slow movement adds up against it until it passes the limit.
        if (std::llabs(int64_t{c->distance} - distance) > CONTACT_MOVED) {
            post_squad_event(sarge, CONTINGENCY_UNIT_CLOSE, distance);
            c->distance = distance;
            c->threat = get_ground_threat(enemy, distance);
        }
        c->last_seen = game_time;
    } else if (game_time - c->last_seen > SARGE_CONTACT_AGE) {
        drop_contact(*sp, c);
        if (sp->contacts->next == sp->contacts) post_end(sarge);
    }
}

// ---- update ----------------------------------------------------------------------------

namespace {

// A member without unit data counts as not on the task. An empty list would give true, but
// sarge_update returns before this when the member count is 0.
bool every_member_on(const SargeData& s, int32_t task) {
    bool all = true;
    for_each_member(s, [&](int32_t m) {
        const GrunitData* u = grunit_data(m);
        if (u == nullptr || u->t.task != task) all = false;
    });
    return all;
}

void send_completion(int32_t id, const SquadOrder& order) {
    const int32_t target = symbol_object(order.completion_symbol);
    if (target == 0) return;
    sarge_log(id, "compmess ");
    // The message is copied so that it surely ends in a zero. The buffer lives only during the
    // send; a receiving squad leader copies the text into its event by copy_name.
    char text[SQUAD_MESSAGE_SIZE];
    std::memcpy(text, order.completion_message, sizeof text);
    text[sizeof text - 1] = '\0';
    send3(target, sarge_msg.external_event, CONTINGENCY_MESSAGE, reinterpret_cast<intptr_t>(text));
}

// Adds count before the second remainder because C++ gives a negative remainder for a negative
// value: -1 with 4 jobs gives 3. With no jobs the result is 0.
int32_t wrap_job(int32_t value, int32_t count) { return count > 0 ? ((value % count) + count) % count : 0; }

// Moves on by taking next, not current + 1, because next is where a contingency stores the
// interrupted job and where the debug step puts its choice.
void next_job(int32_t id, SargeData& s) {
    s.orders.current = s.orders.next;
    s.orders.next = wrap_job(s.orders.current + 1, s.orders.job_count);
    shout_current_order(id);
}

const SquadOrder& current_order(const SargeData& s) {
    const int32_t at = s.orders.current >= 0 && s.orders.current < SQUAD_ORDER_RECORDS ? s.orders.current : 0;
    return s.orders.orders[at];
}

bool forced(int32_t id) {
    return sarge_debug_force != nullptr && *sarge_debug_force != 0 && sarge_selected_squad != nullptr &&
           *sarge_selected_squad == id;
}

// A job is finished when every member's task equals the order's completion task; then the next one
// is shouted. A debug request for the selected squad skips that wait and sends no completion
// message.
void job_in_progress(int32_t id, SargeData& s) {
    const SquadOrder& order = current_order(s);
    if (every_member_on(s, order.completion)) {
        send_completion(id, order);
        next_job(id, s);
        sarge_log(id, "changing order normal ");
        if (sarge_debug_force != nullptr) *sarge_debug_force = 0;
    } else if (forced(id)) {
        next_job(id, s);
        sarge_log(id, "changing order forced ");
        *sarge_debug_force = 0;
    }
}

void action_in_progress(int32_t id, SargeData& s) {
    const SquadOrder& order = current_order(s);
    const bool done = every_member_on(s, order.completion);
    if (!done && !forced(id)) return;
    // The end is a copy of the active event, so it matches by type, value and name. It is only
    // posted here: handle_pending has already run in this update, so the contingency stops in the
    // next one. A forced end sends no completion message.
    SquadEvent end = s.active;
    end.end_flag = 1;
    post_squad_event_record(id, end);
    if (done) {
        sarge_log(id, "ending contingency ");
        send_completion(id, order);
    } else {
        sarge_log(id, "ending contingency forced");
    }
    if (sarge_debug_force != nullptr) *sarge_debug_force = 0;
}

// Step 2: the pending event ends the running contingency or is accepted or
// rejected; true when an event was handled.
bool handle_pending(int32_t id, SargeData& s) {
    bool handled = false;
    if (!empty_event(s.pending) && s.pending.end_flag != 0 && !empty_event(s.active) &&
        s.pending.type == s.active.type && event_matches(s.pending, s.active)) {
        // Both are cleared before the follow-up is posted. An active event left standing could
        // reject it, and clearing pending later would erase it.
        s.active = SquadEvent{};
        s.pending = SquadEvent{};
        if (s.orders.contingency_action != 0) {
            // Action records follow the jobs, so the slot is the action index less the job count:
            // with 4 jobs, action 6 belongs to slot 2.
            const int32_t slot = s.orders.contingency_action - s.orders.job_count;
            if (slot < 0 || slot >= SQUAD_CONTINGENCY_SLOTS) stop("sarge_update: contingency slot <%d> out of range", slot);
            s.orders.contingency_action = 0;
            const SquadEvent& ended = s.orders.contingencies[slot];
            // A contingency can name a follow-up. It is posted as a CONTINUE event and, if a slot
            // carries that name, accepted by the loop below in this same call, so no job is
            // resumed in between.
            if (ended.second_name[0] != '\0') {
                SquadEvent next{};
                next.type = CONTINGENCY_CONTINUE;
                std::memcpy(next.name, ended.second_name, SQUAD_NAME_SIZE);
                next.name[SQUAD_NAME_SIZE - 1] = '\0';
                post_squad_event_record(id, next);
            }
        }
        handled = true;
    }
    // An end that ends nothing running is dropped: it would otherwise match
    // its slot (a distance of 0 is close enough for any UNIT_CLOSE) and start
    // the very contingency whose danger just ended, with no enemy about.
    if (!empty_event(s.pending) && s.pending.end_flag == 0) {
        for (int32_t slot = 0; slot < SQUAD_CONTINGENCY_SLOTS; ++slot) {
            const SquadEvent& c = s.orders.contingencies[slot];
            if (empty_event(c)) continue;
            // The active event is tested before the pending one in each slot. A new event
            // therefore interrupts only from an earlier slot than the running contingency: with
            // slot 1 running, slot 0 gets through, while slots 1 and 3 are rejected.
            if (event_matches(s.active, c)) {
                sarge_log(id, "rejected.low priority go_tray <%s>", c.name);
                break;
            }
            if (event_matches(s.pending, c)) {
                sarge_log(id, "accepted. go_tray <%s>", c.name);
                s.orders.contingency_action = slot + s.orders.job_count;
                const SquadOrder& action = s.orders.orders[std::min(s.orders.contingency_action, SQUAD_ORDER_RECORDS - 1)];
                sarge_log(id, "Shouting <%s>  val<%d>", action.name, s.pending.value);
                s.active = s.pending;
                handled = true;
                // A squad in transit has to be brought out before it can act, so this comes ahead
                // of the shout in sarge_update.
                if (s.in_transit != 0) {
                    sarge_do_popup(id, s);
                    s.in_transit = 0;
                }
                break;
            }
        }
    }
    // An event gets a single chance: whether accepted, rejected or unmatched, it does not wait for
    // the running contingency to end.
    s.pending = SquadEvent{};
    return handled;
}

bool any_member_engaging(const SargeData& s) {
    bool engaging = false;
    for_each_member(s, [&](int32_t m) {
        const GrunitData* u = grunit_data(m);
        if (u != nullptr && u->engage.state > 1) engaging = true;
    });
    return engaging;
}

// The per-frame step: danger countdown, then the pending event, then the order. An end posted by
// the countdown is already seen by handle_pending in the same call.
intptr_t sarge_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    SargeData* sp = sarge_data(id);
    if (sp == nullptr) stop("oops  process_external_events ");
    if (sp->member_count <= 0) return 0;
    if (sp->danger_timer > 0) {
        // Under IGNORE the timer is forced to run out at once, so the danger ends in this update.
        if (ai_override == OVERRIDE_IGNORE) sp->danger_timer = -1;
        sp->danger_timer -= frame_delta;
        if (sp->danger_timer <= 0) {
            // While some member is still engaging, the countdown starts again instead of ending
            // the danger.
            if (any_member_engaging(*sp) && ai_override != OVERRIDE_IGNORE) {
                sp->danger_timer = SARGE_DANGER_TIME;
            } else {
                post_end(id);
            }
        }
    }
    sp = sarge_data(id);
    const bool handled = handle_pending(id, *sp);
    sp = sarge_data(id);
    if (sp == nullptr || sp->member_count <= 0) return 0;  // the popup killed the squad
    SargeData& s = *sp;
    apply_ai_override();
    // A squad in transit still takes events, which can bring it out, but runs no jobs.
    if (s.in_transit != 0) return 0;
    // Two facts choose the case: 2 stands for a contingency action being set, 1 for an event
    // handled in this update. So 0 runs a job, 1 has just ended a contingency, 2 runs an action
    // and 3 has just started one.
    switch ((s.orders.contingency_action != 0 ? 2 : 0) + (handled ? 1 : 0)) {
        case 0: job_in_progress(id, s); break;
        case 1:
            threat_remove_active_squad(id);
            next_job(id, s);
            break;
        case 2: action_in_progress(id, s); break;
        default:
            threat_add_active_squad(id);
            // Saves the interrupted job as the next one. With 4 jobs and job 1 running, slot 2
            // sets next to 1 and current to 6; when it ends, next_job returns to job 1. If one
            // contingency follows another, current is already 4 or more and the saved job is kept.
            if (s.orders.current < s.orders.job_count) s.orders.next = s.orders.current;
            s.orders.current = s.orders.contingency_action;
            shout_current_order(id);
            break;
    }
    SargeData* after = sarge_data(id);
    if (after != nullptr && sarge_selected_squad != nullptr && *sarge_selected_squad == id &&
        sarge_debug_step != nullptr && after->orders.job_count > 0) {
        // Moves the selected squad's next job by the debug step, wrapping at both ends: with 4
        // jobs, next 0 and step -1 give 3. The step is then zeroed so that it applies once.
        after->orders.next = wrap_job(after->orders.job_count + *sarge_debug_step + after->orders.next,
                                      after->orders.job_count);
        *sarge_debug_step = 0;
    }
    return 0;
}

// ---- messages --------------------------------------------------------------------------

void clear_contacts(SargeData& s) {
    if (s.contacts == nullptr) return;
    while (s.contacts->next != s.contacts) delete reinterpret_cast<SargeContact*>(list_pop_first(s.contacts));
}

// The parent class is created first; the two lists belong to this class and are freed in
// sarge_destroy.
intptr_t sarge_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_a_mobile, id);
    if (SargeData* s = sarge_data(id)) {
        s->members = list_new();
        s->contacts = list_new();
    }
    return result;
}

intptr_t sarge_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_mobile, id);
    SargeData* sp = sarge_data(id);
    if (sp == nullptr) return id;
    SargeData& s = *sp;
    // The name falls back to "default", and the contingency slots and both events are emptied, so
    // no earlier contingency can start or be ended after a reset.
    copy_name(s.orders_name, "default");
    s.keep_alive = 0;
    s.charge_target = 0;
    s.spare_a[0] = s.spare_a[1] = 0;
    s.status = SARGE_NORM;
    s.spare_b[0] = s.spare_b[1] = 0;
    s.danger_timer = 0;
    s.orders.current = 0;
    s.spare_c = -1;
    s.orders.contingency_action = 0;
    for (SquadEvent& c : s.orders.contingencies) c = SquadEvent{};
    s.pending = SquadEvent{};
    s.active = SquadEvent{};
    s.in_transit = 0;
    s.pop_object = 0;
    s.pop_symbol = nullptr;
    for (int32_t& v : s.pop_offset) v = 0;
    s.amobile.mobile.world.base.flags |= FLAG_SARGE;
    return id;
}

// Members are plain ids, so freeing their list is enough, but the contacts are owned and must be
// deleted before their list goes. The pointers are nulled ahead of the parent's destroy, since
// lookups such as squad_next_member and find_contact treat null as empty.
intptr_t sarge_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (SargeData* s = sarge_data(id)) {
        if (s->members != nullptr) list_free(s->members);
        clear_contacts(*s);
        if (s->contacts != nullptr) list_free(s->contacts);
        s->members = nullptr;
        s->contacts = nullptr;
        s->member_count = 0;
    }
    return class_chain_send1(class_a_mobile, id);
}

intptr_t sarge_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    threat_remove_active_squad(id);
    const intptr_t result = class_chain_send1(class_a_mobile, id);
    // Clears the debug selection so that it does not keep the id of a killed squad.
    if (sarge_selected_squad != nullptr && *sarge_selected_squad == id) *sarge_selected_squad = 0;
    return result;
}

intptr_t sarge_vk_hit(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }
intptr_t sarge_is_sarge(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }
intptr_t sarge_remove(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return clear_object_entry(id); }

intptr_t sarge_kill_members(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (SargeData* s = sarge_data(id)) for_each_member(*s, [](int32_t m) { kill_object(m); });
    return 1;
}

// The type decides how value is read: a text pointer for MESSAGE, a full-width argument for
// RESCUE, a 32-bit number otherwise. A sender that pairs a type with the wrong kind of value would
// have it misread as a pointer.
intptr_t sarge_external_event(int32_t id, intptr_t type, intptr_t value, intptr_t, intptr_t) {
    if (sarge_data(id) == nullptr) return 0;
    SquadEvent event{};
    event.type = static_cast<int32_t>(type);
    if (type == CONTINGENCY_MESSAGE) {
        const auto* text = reinterpret_cast<const char*>(value);
        copy_name(event.name, text);
        // A text longer than the name field is kept whole up to the field's size.
    } else if (type == CONTINGENCY_RESCUE) {
        event.argument = value;
    } else {
        event.value = static_cast<int32_t>(value);
    }
    post_squad_event_record(id, event);
    return 1;
}

}  // namespace

// Returns the first match in world order, so of two squads with the same name only the earlier is
// found. Gives 0 for a null name or no match.
int32_t find_sarge_by_name(const char* name) {
    if (name == nullptr) return 0;
    List* world = world_list();
    for (ListNode* n = world->next; n != world; n = n->next) {
        const auto id = static_cast<int32_t>(n->item);
        const SargeData* s = sarge_data(id);
        if (s != nullptr && send1(id, sarge_msg.is_sarge) != 0 && std::strncmp(s->squad_name, name, SQUAD_NAME_SIZE) == 0)
            return id;
    }
    return 0;
}

namespace {

// The next object after `current` in the world list (wrapping round once)
// that passes; 0 when none.
template <typename F>
int32_t next_in_world(int32_t current, F&& passes) {
    List* world = world_list();
    if (world == nullptr) return 0;
    // An id that is 0 or not in the list starts the search at the first object.
    ListNode* start = world->next;
    if (current != 0) {
        for (ListNode* n = world->next; n != world; n = n->next)
            if (static_cast<int32_t>(n->item) == current) {
                start = n->next;
                break;
            }
    }
    ListNode* n = start;
    // The first pass runs to the end of the list and the second from its head back to the start.
    // With objects 3, 5 and 8 and current 5, the order is 8, 3, 5, so the current object is
    // returned again if it is the only one that passes.
    for (int pass = 0; pass < 2; ++pass) {
        for (; n != world; n = n->next) {
            const auto id = static_cast<int32_t>(n->item);
            if (passes(id)) return id;
            if (pass == 1 && n == start) return 0;
        }
        n = world->next;
        if (n == start) break;
    }
    return 0;
}

}  // namespace

// Steps through the selected squad in world order, not in member-list order. With no squad
// selected the result is 0, so units without a leader are not matched.
int32_t next_squad_member(int32_t current) {
    const int32_t squad = sarge_selected_squad != nullptr ? *sarge_selected_squad : 0;
    return next_in_world(current, [&](int32_t id) {
        const GrunitData* u = grunit_data(id);
        return u != nullptr && squad != 0 && u->sarge == squad;
    });
}

// Gives the selected squad's id only while the view is switched on and the leader is live; 0
// otherwise.
int32_t squad_leader_view() {
    if (sarge_view_switch == nullptr || *sarge_view_switch == 0 || sarge_selected_squad == nullptr) return 0;
    const int32_t squad = *sarge_selected_squad;
    return sarge_data(squad) != nullptr && live(squad) ? squad : 0;
}

int32_t next_sarge(int32_t current) {
    return next_in_world(current, [](int32_t id) { return sarge_data(id) != nullptr; });
}

int init_Sarge_class() {
    // These values fill the structure by position, so their order has to follow the order of its
    // fields.
    sarge_msg = {getsym("reset"),        getsym("external_event"), getsym("is_sarge"),
                 getsym("am_i_vortak"),  getsym("is_alive"),       getsym("follow_ground_symbol"),
                 getsym("kill"),         getsym("get_targets_in_range"), getsym("can_scan_threat"),
                 getsym("detail_debug_overlay")};
    class_sarge = create_class(sizeof(ClassRecord), "Sarge", sizeof(SargeData), class_a_mobile);
    ClassRecord* c = class_sarge;
    declare_method(c, "fd_read", 2, sarge_fd_read);
    declare_method(c, "update", 1, sarge_update);
    declare_method(c, "kill", 1, sarge_kill);
    declare_method(c, "vk_hit", 4, sarge_vk_hit);
    declare_method(c, "draw", 1, nullptr);
    declare_method(c, "save_state", 2, sarge_save_state);
    declare_method(c, "load_state", 2, sarge_load_state);
    declare_method(c, "reset", 1, sarge_reset);
    declare_method(c, "create", 1, sarge_create);
    declare_method(c, "destroy", 1, sarge_destroy);
    declare_method(c, "remove", 1, sarge_remove);
    declare_method(c, "is_sarge", 1, sarge_is_sarge);
    declare_method(c, "kill_members", 1, sarge_kill_members);
    declare_method(c, "external_event", 3, sarge_external_event);
    declare_method(c, "detail_debug_overlay", 3, sarge_detail_debug_overlay);
    declare_method(c, "broadcast_shadow_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    // An existing log and formations already loaded are kept, so neither is made twice.
    if (squad_debug_log == nullptr) squad_debug_log = new_event_message_handler(LOG_LINES, log_duration);
    if (squad_formation_count() == 0) load_formations(SQUAD_FORMATION_FILE);
    return 1;
}
