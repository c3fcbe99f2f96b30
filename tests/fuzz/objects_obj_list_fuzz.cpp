// "obj_list.dat": any bytes fill rows within the table or end in the
// reader's fatal message.
#include "sim/objects/common.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objects_fuzz::run_reader("objects_obj_list", "obj_list.dat", data, size, read_obj_list);
    return 0;
}
