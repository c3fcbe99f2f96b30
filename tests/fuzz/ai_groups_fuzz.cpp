// Unit group lists and state reports: the input up to its first byte 0x00
// is a group list, the rest the report every group reads for its state.
// Any text makes groups or skips lines (logged); the scripts' queries, a
// rewrite of the list and the unit load then run without a fault, and no
// line length, number or name overruns.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "sim/campaign/groups.h"
#include "sim/common/game_setup.h"
#include "tests/fuzz/ai_grunit_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = grunit_fuzz::set_up("ai_groups");
    setenv("VORTAK_USER_DIR", (f.dir + "user").c_str(), 1);
    const auto* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t list = split != nullptr ? static_cast<size_t>(split - data) : size;
    if (!fuzz::write_file(f.dir + "fuzz.lst", data, list)) return 0;
    const size_t rest = size - list - (split != nullptr ? 1 : 0);
    mission_path = f.path;
    free_groups();
    try {
        read_groups_file("fuzz.lst", f.path, GROUP_ENEMY);
        for (GroupRecord* group : group_list()) {
            const std::string report = std::string(group->symbol->name) + "_" + std::to_string(group->state) + ".rep";
            const bool plain = std::all_of(report.begin(), report.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
            }) && report.find("..") == std::string::npos;
            if (plain && report.size() < 200 && fuzz::write_file(f.dir + report, data + list + (rest > 0 ? 1 : 0), rest))
                group->loaded_state = group->state + 1;
            load_group_state(group);
            group_damage(group->symbol);
            group_setaltstate(group->state + 1, group->symbol);
        }
        update_group_kill_times();
        write_groups_file("fuzz_out.lst", GROUP_ENEMY);
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    free_groups();
    mission_path = nullptr;
    return 0;
}
