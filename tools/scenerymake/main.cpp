// scenerymake <data directory>: the scenery demo's shapes, animations, link
// file, flame atlas (a SUR texture) and sprite definition
// (tools/scenerymake/scenery_shapes.h)
// into <data>/shapes, <data>/anim and <data>/anim2d.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/scenerymake/cultural_shapes.h"
#include "tools/scenerymake/scenery_shapes.h"

namespace {

// Binary mode keeps the shape and texture bytes unchanged on platforms that translate line ends.
// If the file cannot be opened, the stream is already failed, the write does nothing and the
// result is false.
bool write_whole(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scenerymake <data directory>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path data = argv[1];
    const scenerykit::SceneryFiles files = scenerykit::scenery_files();
    bool ok = true;
    for (const auto& [dir, list] : {std::pair{"shapes", &files.shapes}, std::pair{"anim", &files.anim},
                                    std::pair{"anim2d", &files.anim2d}}) {
        // Must come before the writes, since an output stream creates no missing directory.
        fs::create_directories(data / dir);
        // The write stands left of && so that one failure does not skip later files, while ok
        // stays false.
        for (const auto& f : *list) ok = write_whole(data / dir / f.name, f.bytes) && ok;
    }
    // Animations such as radspin.fkf go here too, into the shapes directory the loop has created.
    for (const auto& f : culturalkit::cultural_files()) ok = write_whole(data / "shapes" / f.name, f.bytes) && ok;
    if (!ok) {
        std::fprintf(stderr, "scenerymake: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
