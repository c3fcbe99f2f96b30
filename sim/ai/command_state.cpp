// The commander's state text: after its A_world part, the two reserved
// values, the route formations (one line per formation slot and route
// point: bearing, distance, third value) and the third reserved value. The
// route itself is the flight's current route list.
#include <algorithm>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world_local.h"
#include "sim/ai/command_local.h"

namespace {

bool put(FileHandle* file, int32_t value) { return world_printf(file, "%ld\n", long{value}) != 0; }

bool put3(FileHandle* file, const int32_t v[3]) {
    return world_printf(file, "%ld %ld %ld\n", long{v[0]}, long{v[1]}, long{v[2]}) != 0;
}

// The caller's value is written only after a successful read, so a failed one leaves it as it was.
bool get(FileHandle* file, int32_t* value) {
    int v = 0;
    if (!sfread_int(file, &v)) return false;
    *value = v;
    return true;
}

}  // namespace

// Answers id on success and 0 as soon as a write fails. The A_world part goes first, then the
// values in the order command_load_state reads them; a value added to one function needs the same
// place in the other.
intptr_t command_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    const CommandData* c = command_data(id);
    if (c == nullptr) stop("error in command_save_state");
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    bool ok = put(out, c->reserved1) && put(out, c->reserved2);
    for (int32_t k = 0; ok && k < COMMAND_SLOTS; ++k)
        for (int32_t n = 0; ok && n < COMMAND_ROUTE_POINTS; ++n) ok = put3(out, c->route_formations[k][n]);
    ok = ok && put(out, c->reserved3);
    return ok ? id : 0;
}

intptr_t command_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (command_data(id) == nullptr) stop("error in command_load_state");
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    CommandData* c = command_data(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    // Values are read into a copy, so a text that breaks off among the formations leaves the
    // commander's own fields as they were. The A_world part loaded above is not undone.
    CommandData read = *c;
    if (!get(in, &read.reserved1) || !get(in, &read.reserved2)) return 0;
    for (int32_t k = 0; k < COMMAND_SLOTS; ++k)
        for (int32_t n = 0; n < COMMAND_ROUTE_POINTS; ++n)
            for (int32_t& v : read.route_formations[k][n])
                if (!get(in, &v)) return 0;
    if (!get(in, &read.reserved3)) return 0;
    // Only now, with every value read, is the live record changed. Fields the text does not hold,
    // such as the slots and radio orders, are not touched here.
    c->reserved1 = read.reserved1;
    c->reserved2 = read.reserved2;
    c->reserved3 = read.reserved3;
    std::copy_n(&read.route_formations[0][0][0], COMMAND_SLOTS * COMMAND_ROUTE_POINTS * 3,
                &c->route_formations[0][0][0]);
    return id;
}
