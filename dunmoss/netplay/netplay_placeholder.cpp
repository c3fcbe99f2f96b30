// Stand-in for the network-play layer until it exists: the framework only
// reaches it through -N, which needs the application's network fields, and
// no program sets them yet. Opening network play reports that no network
// session layer is available.
#include "dunmoss/netplay/netplay.h"

int32_t netplay_last_result = 0;

namespace {
constexpr int32_t NETPLAY_UNAVAILABLE = -1;
}

int netplay_init() {
    netplay_last_result = NETPLAY_UNAVAILABLE;
    return 0;
}

const char* netplay_error_text(int32_t code) {
    if (code == NETPLAY_UNAVAILABLE) return "Network play is not available.";
    return "Undefined error condition.";
}

int netplay_receive() { return 1; }

void netplay_shutdown() {}
