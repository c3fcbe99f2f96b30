// Stand-in for the repeated scenery's per-frame and return steps.
#include "sim/controls/placeholder_log.h"
#include "sim/scenery/repeat.h"

void update_repeat_objects() { placeholder_call("update_repeat_objects"); }
void free_repeat_blocks() { placeholder_call("free_repeat_blocks"); }
