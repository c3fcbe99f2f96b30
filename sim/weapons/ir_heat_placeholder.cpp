// Stand-in for the IR heat sources: calls recorded.
#include "sim/weapons/ir_heat_placeholder.h"

#include "sim/common/placeholder_log.h"

void draw_ir_heat_sources() { placeholder_call("draw_ir_heat_sources"); }
void draw_ir_bloom() { placeholder_call("draw_ir_bloom"); }
