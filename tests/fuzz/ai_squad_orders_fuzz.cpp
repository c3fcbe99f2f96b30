// Squad orders files of either form: any bytes fill the squad's records
// within their tables or end in the reader's fatal message; every record a
// squad may run then lies inside the 26 orders.
#include <cstdlib>
#include <cstring>

#include "sim/ai/squad_orders.h"
#include "tests/fuzz/objects_fuzz.h"

namespace {

// Formations for the FORMATION keyword to find.
void load_some_formations() {
    const fuzz::Files& f = objects_fuzz::files("ai_squad_orders");
    const char* text =
        "SARGE_FORMATIONS_VERSION 1 FORMATION_NUM 2\n"
        "FORMATION line FORMATION_CATAGORY TANK TANK_END 2 OFFSETS -10 0 10 0\n"
        "FORMATION charge_formation FORMATION_CATAGORY MAN MAN_END 1 OFFSETS 0 0\n";
    fuzz::write_file(f.dir + "formatn.saf", text, std::strlen(text));
    FileHandle* file = sfopen(f.path, "formatn.saf", "r");
    read_squad_formations(file, "formatn.saf");
    sfclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (load_some_formations(), true);
    (void)ready;
    objects_fuzz::run_reader("ai_squad_orders", "test.sao", data, size, [](FileHandle* file) {
        SquadOrders squad{};
        read_squad_orders_file(&squad, file, "test.sao");
        if (squad.job_count < 0 || squad.job_count > SQUAD_JOBS_MAX) std::abort();
        if (squad.next < 0 || (squad.job_count > 0 && squad.next >= squad.job_count)) std::abort();
        if (squad.contingency_action < 0 || squad.contingency_action >= SQUAD_ORDER_RECORDS) std::abort();
        for (int32_t slot = 0; slot < SQUAD_CONTINGENCY_SLOTS; ++slot)
            if (squad.contingencies[slot].type != CONTINGENCY_NONE && squad.job_count + slot >= SQUAD_ORDER_RECORDS)
                std::abort();
        for (const SquadOrder& o : squad.orders) {
            if (o.type < 0 || o.type >= ORDER_TYPE_COUNT) std::abort();
            if (std::memchr(o.name, 0, sizeof o.name) == nullptr) std::abort();
            if (std::memchr(o.completion_message, 0, sizeof o.completion_message) == nullptr) std::abort();
        }
    });
    return 0;
}
