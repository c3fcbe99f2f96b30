// fastpack [-r] <directory> [<archive>]
// Packs the files of <directory> into <archive> (default
// <directory>/FASTFILE.DAT); -r also packs sub-directories as "SUB\NAME".
#include <cstdio>
#include <cstring>
#include <string>

#include "dunmoss/files/fastpack.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: fastpack [-r] <directory> [<archive>]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int recurse = 0;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "-r") == 0) {
        recurse = 1;
        ++arg;
    }
    if (arg >= argc || argc - arg > 2) return usage();
    const std::string dir = argv[arg];
    const std::string archive = arg + 1 < argc ? argv[arg + 1] : dir + "/FASTFILE.DAT";
    std::string report;
    const int packed = fastpack_directory(dir.c_str(), archive.c_str(), recurse, &report);
    std::fputs(report.c_str(), stderr);
    if (packed < 0) return 1;
    std::printf("%s: %d members\n", archive.c_str(), packed);
    return 0;
}
