// Shared by the squad leader's sources.
#pragma once

#include <cstdint>

#include "sim/ai/grunit.h"
#include "sim/ai/sarge.h"

struct SargeMessages {
    Symbol* reset;
    Symbol* external_event;
    Symbol* is_sarge;
    Symbol* am_i_vortak;
    Symbol* is_alive;
    Symbol* follow_ground;
    Symbol* kill;
    Symbol* get_targets_in_range;
    Symbol* can_scan_threat;
    Symbol* detail_debug_overlay;
};
extern SargeMessages sarge_msg;

// A line in the squad debug log about an object.
void sarge_log(int32_t about, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The member ids in list order.
template <typename F>
void for_each_member(const SargeData& s, F&& f) {
    if (s.members == nullptr) return;
    for (ListNode* n = s.members->next; n != s.members;) {
        ListNode* next = n->next;
        f(static_cast<int32_t>(n->item));
        n = next;
    }
}
int32_t first_member(const SargeData& s);
int32_t& sarge_speed(SargeData& s);
// (x, 0, z) turned by the heading (65520 a turn).
void turn_by_heading(int32_t x, int32_t z, int32_t heading, int32_t* out_x, int32_t* out_z);
// The heading of the vector between two points (65520 a turn).
int32_t sarge_heading_between(const int32_t* from, const int32_t* to);
// A live object's position; false when the symbol names none.
bool symbol_position(const Symbol* symbol, int32_t* out);
bool object_position(int32_t id, int32_t* out);
bool live(int32_t id);

// Shouting and the members' steps (sarge_jobs.cpp).
void sarge_do_popup(int32_t id, SargeData& s);

// Snapshots, readers and the overlay (sarge_state.cpp).
intptr_t sarge_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
intptr_t sarge_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
intptr_t sarge_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t);
intptr_t sarge_detail_debug_overlay(int32_t id, intptr_t x, intptr_t y, intptr_t, intptr_t);
// Binds the units naming the squad as members; their count.
int32_t sarge_bind_members(int32_t id, SargeData& s, bool any_case, bool skip_dying);
// Reads the orders, sets the squad speed.
void sarge_read_orders(int32_t id, SargeData& s);
