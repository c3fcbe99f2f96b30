// The containers' instance data, shared by DataBase, Gui_DataBase and the
// manager built on them.
#pragma once

#include <cstdint>

#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/world.h"

struct DataBaseData {
    BaseData base;
    List* active;    // object ids receiving update and draw, in activation order
    List* pending;   // of PendingChange*, made while locked
    int32_t lock;    // 0 = unlocked
    List* members;   // every attached id
    List* detached;  // ids deleted by the next update
};

DataBaseData* database_data(int32_t id);
// Sends a message without arguments to every active member, under the lock.
void database_walk(int32_t id, const Symbol* message);
