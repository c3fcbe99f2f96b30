// The destructible scenery's own data: the first byte chooses a ground data
// entry (file_read_animcult over the rest as a file) or a world-file record
// body of a Cultural or a Rearm_Site (up to 1023 characters). Each reads
// into fields within their ranges or ends in the reader's fatal message
// (the data tree is the game's own); never an overrun or a hang.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/worldfile.h"
#include "tests/fuzz/scenery_cultural_fuzz.h"

namespace {

void read_entry(const fuzz::Files& f, const uint8_t* data, size_t size) {
    fuzz::write_file(f.dir + "ground.dat", data, size);
    FileHandle* file = sfopen(f.path, "ground.dat", "r");
    if (file == nullptr) return;
    try {
        file_read_animcult(file);
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    sfclose(file);
}

void read_record(ClassRecord* c, const uint8_t* data, size_t size) {
    RecordBody body{};
    const size_t n = std::min(size, sizeof body.text - 1);
    std::memcpy(body.text, data, n);
    body.text[n] = '\0';
    body.size = static_cast<int32_t>(std::strlen(body.text));
    const int32_t id = new_object(c);
    world_data(id)->shape = get_shape("crate.fsd");
    try {
        send2(id, getsym("fd_read"), reinterpret_cast<intptr_t>(&body));
        send4(id, getsym("vk_hit"), 0, 1000, 1);
        for (int frame = 0; frame < 3; ++frame) {
            draw_world_objects();
            update_world_objects();
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const fuzz::Files& f = cultural_fuzz::set_up("scenery_cultural_data");
    switch (data[0] % 3) {
    case 0:
        read_entry(f, data + 1, size - 1);
        break;
    case 1:
        read_record(class_cultural, data + 1, size - 1);
        break;
    default:
        read_record(class_rearm_site, data + 1, size - 1);
        break;
    }
    cultural_fuzz::clear();
    return 0;
}
