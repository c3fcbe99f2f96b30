// Stand-ins for the repeated scenery and its clusters, which the mission
// start reads and places: with scenery off (the software renderer) a
// Cluster of a world file is killed unread, there is no population file to
// read and no cluster to place.
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/missions/scenery_placeholder.h"
#include "sim/objects/a_mobile.h"

namespace {

intptr_t cluster_fd_read(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    kill_object(id);
    return id;
}

}  // namespace

int init_cluster_class() {
    ClassRecord* c = create_class(sizeof(ClassRecord), "Cluster", sizeof(AWorldData), class_a_world);
    declare_method(c, "fd_read", 2, cluster_fd_read);
    return 1;
}

int load_populate_file(const char*, const FilePath*) { return 0; }
void setup_cluster() {}
