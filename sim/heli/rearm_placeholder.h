// The helicopter's rearming until it is built: what a rearm site asks of it.
#pragma once

#include <cstdint>

// (helicopter, repair flag): rearms and, with the flag, repairs; recorded.
void rearm_vortak(int32_t helicopter, int32_t repair);
