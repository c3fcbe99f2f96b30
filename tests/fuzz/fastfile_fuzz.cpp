// Archive directories from outside: any bytes as FASTFILE.DAT must give a
// refused archive or members that read back within their bounds.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = fuzz::set_up_files("fastfile");
    const std::string archive = files.dir + "FASTFILE.DAT";
    if (!fuzz::write_file(archive, data, size)) return 0;

    sffree_archives();
    FastArchive* fast = sffopen_header(archive.c_str());
    if (fast) {
        for (const FastMember& member : fast->entries) {
            const std::string name(member.name.data(), strnlen(member.name.data(), member.name.size()));
            FileHandle* file = sffopen(files.path, name.c_str(), "rb");
            if (!file) continue;
            uint8_t buffer[256];
            while (sfread_block(file, buffer, 1, sizeof buffer) == static_cast<int>(sizeof buffer)) {
            }
            while (sfgetc(file) != EOF) {
            }
            sfclose(file);
        }
    }
    sffree_archives();
    return 0;
}
