// Stand-in for the repeated scenery's block grid until it is built.
#include "sim/scenery/repeat.h"

void setup_repeat_blocks(int32_t) {}
