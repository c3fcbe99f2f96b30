// Stand-in for weapons and effects: no shatter descriptions, no flares.
#include "sim/objects/object_links.h"

int32_t shatter_switch = 1;

ShatterDesc* load_shatter_file(const char*) { return nullptr; }
ShatterDesc* get_default_shatter(int32_t) { return nullptr; }
void shatter_object(int32_t, ShatterDesc*) {}
void new_signal_flare(int32_t, const int32_t*, int32_t, int32_t, int) {}
