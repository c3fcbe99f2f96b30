// Stand-in for the threat service's world blocks: no grid, so every point
// lies outside it.
#include "sim/objects/object_links.h"

int32_t get_block_index(int32_t, int32_t) { return -1; }
void add_obj_to_block(int32_t, int32_t, int32_t) {}
void remove_obj_from_block(int32_t, int32_t, int32_t) {}
void kill_unit(Symbol*, int32_t) {}
