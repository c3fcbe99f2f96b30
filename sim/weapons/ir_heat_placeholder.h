// The infrared view's heat sources and bloom until they are built: the
// post-object pass calls them while the IR view is on (recorded).
#pragma once

void draw_ir_heat_sources();
void draw_ir_bloom();
