// The crew's heads.
#include "sim/heli/head.h"

#include <algorithm>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/geometry.h"

// Creates the crew's heads and turns them when a key message arrives. new_head seats a head on its
// helicopter once the class exists, and head_move later changes the two angles kept in its record,
// holding each inside its limit.
ClassRecord* class_head = nullptr;

namespace {

intptr_t head_move(int32_t id, intptr_t direction, intptr_t, intptr_t, intptr_t) {
    HeadData* h = head_data(id);
    if (h == nullptr) return 0;
    // The rate is per second and the frame time is in hundredths: a frame_delta of 5 turns the
    // head by 5 * 5460 / 100 = 273.
    const int32_t step = frame_delta * HEAD_TURN_RATE / 100;
    switch (direction) {
    case 0: h->pitch = std::min(h->pitch + step, HEAD_PITCH_LIMIT); break;
    case 1: h->pitch = std::max(h->pitch - step, -HEAD_PITCH_LIMIT); break;
    case 2: h->heading = std::min(h->heading + step, HEAD_TURN_LIMIT); break;
    case 3: h->heading = std::max(h->heading - step, -HEAD_TURN_LIMIT); break;
    case 4: h->pitch = h->heading = 0; break;
    default: break;
    }
    return id;
}

}  // namespace

HeadData* head_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    // An unknown id or one of another class gives null, which the callers here test before
    // touching the record.
    if (record == nullptr || class_head == nullptr || !class_is_a(record->object_class, class_head)) return nullptr;
    return static_cast<HeadData*>(object_data(id));
}

int32_t new_head(int32_t host, int32_t seat) {
    const WorldData* at = world_data(host);
    if (at == nullptr) stop("SETUP head with no host");
    if (class_head == nullptr) return 0;
    const int32_t id = new_object(class_head);
    HeadData* h = head_data(id);
    if (h == nullptr) return 0;
    const int32_t* offset = HEAD_SEAT_OFFSETS[seat != 0 ? 1 : 0];
    std::copy(offset, offset + 3, h->offset);
    const Matrix* m = at->orientation != nullptr ? at->orientation : &at->matrix;
    Vector turned{};
    // The seat offset is in the helicopter's frame, so it is turned into world axes before it is
    // added to the host's position.
    vector_times_matrix(Vector{offset[0], offset[1], offset[2]}, turned, m);
    WorldData& w = h->amobile.mobile.world;
    w.base.x = at->base.x + turned.x;
    w.base.y = at->base.y + turned.y;
    w.base.z = at->base.z + turned.z;
    // The head starts unturned (4096 is 1.0), and orientation is pointed at this matrix inside the
    // head's own record.
    w.matrix = Matrix{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, 0}};
    w.orientation = &w.matrix;
    h->host = host;
    h->pitch = h->heading = 0;
    attach_object(id);
    return id;
}

int init_head_class() {
    class_head = create_class(sizeof(ClassRecord), "Head", sizeof(HeadData), class_a_mobile);
    ClassRecord* c = class_head;
    if (c == nullptr) stop("no superclass");
    declare_method(c, "update", 1, nullptr);
    declare_method(c, "move_head_symbol", 2, head_move);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    return 1;
}
