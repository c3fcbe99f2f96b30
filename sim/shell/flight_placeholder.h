// The flight frame (game mode 2).
#pragma once

void do_flight_frame();
