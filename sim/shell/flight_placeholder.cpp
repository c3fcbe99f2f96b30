// Stand-in until flight is built: no mission can start, so the flight
// frame is never reached from the front end.
#include "sim/shell/flight_placeholder.h"

void do_flight_frame() {}
