// Stand-in for the dynamic light manager: self-lit objects are not lit.
#include "sim/objects/object_links.h"

void register_lit_object(int32_t, int32_t) {}
