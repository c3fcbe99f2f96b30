// Cluster files through the entry reader and every body through the
// difficulty and detail filters: any input reads its entries or ends in a
// fatal message, never past a buffer. The first byte picks the difficulty
// and the world detail.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/common/game_settings.h"
#include "sim/scenery/cluster_local.h"
#include "sim/common/user_config.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    difficulty_level = 1 + data[0] % 3;
    user_settings[CFG_WORLD_DETAIL] = 1 + (data[0] >> 2) % 5;
    objects_fuzz::run_reader("scenery_cluster", "cluster.dat", data + 1, size - 1, [size](FileHandle* file) {
        std::string names(size + 2, '\0');
        ClusterLine line{};
        line.file_name = "cluster.dat";
        std::string body;
        while (read_cluster_line(file, &names, &line, &body)) {
            int32_t threshold = 0;
            cluster_line_included(body.c_str(), &threshold);
        }
    });
    return 0;
}
