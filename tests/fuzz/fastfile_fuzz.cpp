// Archive directories from outside: any bytes as FASTFILE.DAT must give a
// refused archive or members that read back within their bounds.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dunmoss/files/fileio.h"

namespace {

const std::string& work_dir() {
    static std::string dir = [] {
        char pattern[] = "/tmp/vortak-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp") + "/";
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fileio_setup() != 0;
    (void)ready;
    const std::string archive = work_dir() + "FASTFILE.DAT";
    FILE* out = std::fopen(archive.c_str(), "wb");
    if (!out) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    sffree_archives();
    FastArchive* fast = sffopen_header(archive.c_str());
    if (fast) {
        FilePath* path = fileio_new_path(work_dir().c_str(), nullptr);
        for (const FastMember& member : fast->entries) {
            const std::string name(member.name.data(), strnlen(member.name.data(), member.name.size()));
            FileHandle* file = sffopen(path, name.c_str(), "rb");
            if (!file) continue;
            uint8_t buffer[256];
            while (sfread_block(file, buffer, 1, sizeof buffer) == static_cast<int>(sizeof buffer)) {
            }
            while (sfgetc(file) != EOF) {
            }
            sfclose(file);
        }
        fileio_free_path(path);
    }
    sffree_archives();
    return 0;
}
