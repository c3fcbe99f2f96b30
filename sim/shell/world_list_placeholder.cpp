// Stand-in for the world module's list selection until the world classes
// exist: the list is only remembered.
#include "sim/shell/shell_links.h"

namespace {
List* world_list = nullptr;
}

List* set_world_list(List* list) {
    List* previous = world_list;
    world_list = list;
    return previous;
}

List* current_world_list() { return world_list; }
