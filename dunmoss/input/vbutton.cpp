// The VButton module: one plain slot per key code, 192 shared slots for
// bindings with a modifier condition (or a second binding of a key), and the
// lists that decide which of them a key or modifier change touches.
#include "dunmoss/input/vbutton.h"

#include <algorithm>
#include <array>
#include <vector>

#include "dunmoss/input/device_io.h"
#include "dunmoss/input/joystick.h"
#include "dunmoss/runtime/fatal.h"

namespace {

constexpr int32_t KEY_SHIFT = 16, KEY_CTRL = 17, KEY_ALT = 18;
constexpr int MODIFIERS = 3;  // Shift, Ctrl, Alt: list m holds mask bit 1 << m

struct PlainSlot {
    bool bound;
    int32_t kind;
    VButtonCallback callback;
    intptr_t data;
    std::vector<int32_t> shifted;  // this key's shifted slot indices, newest first
};

struct ShiftedSlot {
    bool bound;
    int32_t kind;
    VButtonCallback callback;
    intptr_t data;
    int32_t key;
    int32_t mask;
    int32_t state;
    bool active;
};

struct VButtons {
    bool set_up = false;
    std::array<uint8_t, KEY_CODES> key_state{};
    int32_t shift_bits = 0;
    std::array<PlainSlot, KEY_CODES> plain{};
    std::array<ShiftedSlot, VBUTTON_SHIFTED_SLOTS> shifted{};
    // Shifted slot indices whose key is down and whose mask holds the
    // modifier; newest first.
    std::array<std::vector<int32_t>, MODIFIERS> modifier_lists{};
    std::vector<int32_t> held;  // slot numbers of held slots that are down, newest first
    VButtonHook hook = nullptr;
};

VButtons vb;

bool valid_key(int32_t key) { return key >= 0 && key < KEY_CODES; }

void push_front(std::vector<int32_t>& list, int32_t item) { list.insert(list.begin(), item); }

void erase_item(std::vector<int32_t>& list, int32_t item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

bool contains(const std::vector<int32_t>& list, int32_t item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

void count_joystick_use(int32_t key, int delta) {
    if (key >= KEY_JOY_BUTTON0) joystick_use_button(key, delta);
}

// What firing needs of a slot, copied out so that the callback may free it.
struct SlotCall {
    bool bound;
    int32_t kind;
    VButtonCallback callback;
    intptr_t data;
};

SlotCall slot_call(int32_t slot) {
    if (slot < VBUTTON_FIRST_SHIFTED) {
        const PlainSlot& p = vb.plain[slot];
        return {p.bound, p.kind, p.callback, p.data};
    }
    const ShiftedSlot& s = vb.shifted[slot - VBUTTON_FIRST_SHIFTED];
    return {s.bound, s.kind, s.callback, s.data};
}

void fire(int32_t slot, int32_t state) {
    const SlotCall c = slot_call(slot);
    if (!c.bound || c.callback == nullptr) return;
    switch (c.kind) {
    case VBUTTON_PRESS:
        if (state != 1) return;
        break;
    case VBUTTON_RELEASE:
        if (state != 0) return;
        break;
    case VBUTTON_BOTH:
        break;
    case VBUTTON_HELD:
        erase_item(vb.held, slot);
        if (state == 1) push_front(vb.held, slot);
        return;
    default:
        return;
    }
    c.callback(c.data, state);
    if (vb.hook) vb.hook(slot, state);
}

bool condition_holds(const ShiftedSlot& s) {
    return vb.key_state[s.key] && (s.mask & vb.shift_bits) == s.state;
}

void reevaluate(int32_t index) {
    ShiftedSlot& s = vb.shifted[index];
    if (!s.bound) return;
    const bool active = condition_holds(s);
    if (active == s.active) return;
    s.active = active;
    fire(VBUTTON_FIRST_SHIFTED + index, active ? 1 : 0);
}

// Walks a copy: a callback may add or remove slots meanwhile.
void reevaluate_all(const std::vector<int32_t>& list) {
    const std::vector<int32_t> walk = list;
    for (int32_t index : walk) reevaluate(index);
}

void take_off_modifier_lists(int32_t index) {
    for (auto& list : vb.modifier_lists) erase_item(list, index);
}

// Puts the slot on the lists of its mask's modifiers while its key is down.
void place_on_modifier_lists(int32_t index) {
    take_off_modifier_lists(index);
    const ShiftedSlot& s = vb.shifted[index];
    if (!s.bound || !vb.key_state[s.key]) return;
    for (int m = 0; m < MODIFIERS; ++m)
        if (s.mask & (1 << m)) push_front(vb.modifier_lists[m], index);
}

int32_t add_shifted(int32_t kind, int32_t key, int32_t mask, int32_t state,
                    VButtonCallback callback, intptr_t data) {
    for (int32_t i = 0; i < VBUTTON_SHIFTED_SLOTS; ++i) {
        ShiftedSlot& s = vb.shifted[i];
        if (s.bound) continue;
        s = {true, kind, callback, data, key, mask, state, false};
        s.active = condition_holds(s);
        push_front(vb.plain[key].shifted, i);
        place_on_modifier_lists(i);
        return VBUTTON_FIRST_SHIFTED + i;
    }
    return -1;
}

void free_all_slots() {
    for (int32_t slot = 0; slot <= VBUTTON_LAST_SLOT; ++slot) vbutton_remove(slot);
    for (auto& list : vb.modifier_lists) list.clear();
    vb.held.clear();
}

}  // namespace

int vbutton_setup() {
    if (vb.set_up) {
        debug_trace("WARNING", "VButton module setup called when already setup");
        return 1;
    }
    free_all_slots();
    vb.key_state.fill(0);
    keyboard_read_state();
    joystick_seed_buttons();
    vb.shift_bits = (vb.key_state[KEY_SHIFT] ? SHIFT_BIT : 0) | (vb.key_state[KEY_CTRL] ? CTRL_BIT : 0) |
                    (vb.key_state[KEY_ALT] ? ALT_BIT : 0);
    vb.hook = nullptr;
    vb.set_up = true;
    return 1;
}

void vbutton_tidyup() {
    if (!vb.set_up) {
        debug_trace("WARNING", "VButton module deinitialised with out previous init");
        return;
    }
    free_all_slots();
    vb.set_up = false;
}

int32_t vbutton_add(int32_t kind, int32_t key, int32_t shift_mask, int32_t shift_state,
                    VButtonCallback callback, intptr_t data) {
    if (kind < VBUTTON_PRESS || kind > VBUTTON_HELD || !valid_key(key)) return -1;
    if (shift_mask < 0 || shift_mask > 7 || shift_state < 0 || shift_state > 7) return -1;
    if ((shift_state & ~shift_mask) != 0) return -1;
    int32_t slot;
    PlainSlot& plain = vb.plain[key];
    if (shift_mask == 0 && !plain.bound) {
        plain.bound = true;
        plain.kind = kind;
        plain.callback = callback;
        plain.data = data;
        slot = key;
    } else {
        slot = add_shifted(kind, key, shift_mask, shift_state, callback, data);
        if (slot < 0) return -1;
    }
    count_joystick_use(key, +1);
    return slot;
}

// Freeing a free slot changes nothing (and counts no use off).
void vbutton_remove(int32_t slot) {
    if (slot < 0 || slot > VBUTTON_LAST_SLOT) return;
    int32_t key;
    if (slot < VBUTTON_FIRST_SHIFTED) {
        PlainSlot& p = vb.plain[slot];
        if (!p.bound) return;
        p.bound = false;
        p.callback = nullptr;
        key = slot;
    } else {
        const int32_t index = slot - VBUTTON_FIRST_SHIFTED;
        ShiftedSlot& s = vb.shifted[index];
        if (!s.bound) return;
        key = s.key;
        erase_item(vb.plain[key].shifted, index);
        take_off_modifier_lists(index);
        s.bound = false;
        s.callback = nullptr;
        s.active = false;
    }
    erase_item(vb.held, slot);
    count_joystick_use(key, -1);
}

void vbutton_set_state(int32_t key, int32_t state) {
    if (!valid_key(key)) return;
    state = state ? 1 : 0;
    if (vb.key_state[key] == state) return;
    vb.key_state[key] = static_cast<uint8_t>(state);
    fire(key, state);
    if (key >= KEY_SHIFT && key <= KEY_ALT) {
        const int m = key - KEY_SHIFT;
        if (state) vb.shift_bits |= 1 << m;
        else vb.shift_bits &= ~(1 << m);
        reevaluate_all(vb.modifier_lists[m]);
    }
    reevaluate_all(vb.plain[key].shifted);
    // Against the key's state as it is now: a callback above may have
    // changed it again, and that change placed the slots already.
    const std::vector<int32_t> walk = vb.plain[key].shifted;
    for (int32_t index : walk) place_on_modifier_lists(index);
}

void vbutton_update_held() {
    const std::vector<int32_t> walk = vb.held;
    for (int32_t slot : walk) {
        if (!contains(vb.held, slot)) continue;  // released by an earlier callback
        const SlotCall c = slot_call(slot);
        if (c.callback == nullptr) continue;
        c.callback(c.data, 1);
        if (vb.hook) vb.hook(slot, 1);
    }
}

VButtonHook vbutton_set_hook(VButtonHook hook) {
    const VButtonHook previous = vb.hook;
    vb.hook = hook;
    return previous;
}

int32_t vbutton_get_state(int32_t key) { return valid_key(key) ? vb.key_state[key] : 0; }

void vbutton_seed_state(int32_t key, int32_t state) {
    if (valid_key(key)) vb.key_state[key] = state ? 1 : 0;
}
