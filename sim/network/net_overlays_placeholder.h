// The network screen texts until they are built: text messages, the score
// table and the chat entry line over a network flight (recorded).
#pragma once

void draw_network_overlays();
