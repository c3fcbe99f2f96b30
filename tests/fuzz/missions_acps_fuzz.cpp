// Route files: any bytes give a route of 1 to 15 points whose last is the
// final one, with known actions and orders and an in-range landing radius,
// or the reader's fatal message.
#include <cstdlib>

#include "sim/ai/acps.h"
#include "sim/common/placeholder_log.h"
#include "sim/missions/acps_read.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = objects_fuzz::files("missions_acps");
    if (!fuzz::write_file(f.dir + "FUZZ.acp", data, size)) return 0;
    reset_placeholders();
    try {
        init_mission_acps("FUZZ.acp", f.path, f.path);
        if (num_acps < 1 || num_acps > MAX_ACPS || acp_at(num_acps - 1)->final != 1) std::abort();
        for (int32_t i = 0; i < num_acps; ++i) {
            const Acp& p = *acp_at(i);
            if (p.id != i || p.speed <= 0 || p.action < ACP_TRANSIT || p.action > ACP_LAND) std::abort();
            if (p.action == ACP_LAND && i != num_acps - 1) std::abort();
            if (p.threat_order < 1 || p.threat_order > 4 || p.target_order < 1 || p.target_order > 4) std::abort();
        }
        if (acp_at(num_acps - 1)->landing_radius < 0) std::abort();
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    free_acp_list();
    return 0;
}
