// shapetool fsb <in.FSD> <out.FSB>   text shape to binary
// shapetool fsd <in.FSB> <out.FSD>   binary shape to text
// shapetool demo <directory>         the demo shapes, their texture indexes
//                                    and textures (crate.SUR, sign.PCX)
// shapetool effects <directory>      the shared effect shapes and invis.fsd, the
//                                    explosions' atlases (also into <directory>/co)
// shapetool scenery_lights <directory>  road pieces, the runway light, the clearing, the target
// shapetool heli <directory>         the helicopter's part shapes with their
//                                    "s" twins, hull, tail and the demo hangar
// shapetool range <directory>        the weapons range's targets and wrecks
// shapetool units <directory>        the ground units' hulls and wrecks
// shapetool air <directory>          the aircraft and the flat shadows
// shapetool gunship <directory>      the enemy gunship's parts, wreck and shadow
// shapetool aaa <directory>          the anti-aircraft gun's hull, turret, barrel and wreck
// shapetool man <directory>          the infantryman, his body and his key-frame set
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dunmoss/image/sur.h"
#include "tools/imagekit/pcx_write.h"
#include "tools/imagekit/picture.h"
#include "tools/imagekit/sur_write.h"
#include "tools/shapetool/demo_shapes.h"
#include "tools/shapetool/scenery_light_shapes.h"
#include "tools/shapetool/effect_shapes.h"
#include "tools/shapetool/air_shapes.h"
#include "tools/shapetool/heli_shapes.h"
#include "tools/shapetool/range_shapes.h"
#include "tools/shapetool/dust_shapes.h"
#include "tools/shapetool/cockpit_shapes.h"
#include "tools/shapetool/marker_shapes.h"
#include "tools/shapetool/dial_shapes.h"
#include "tools/shapetool/rope_shapes.h"
#include "tools/shapetool/aaa_shapes.h"
#include "tools/shapetool/gunship_shapes.h"
#include "tools/shapetool/man_shapes.h"
#include "tools/shapetool/shape_model.h"
#include "tools/shapetool/unit_shapes.h"

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "shapetool: %s\nusage: shapetool fsb <in.FSD> <out.FSB>\n"
                 "       shapetool fsd <in.FSB> <out.FSD>\n       shapetool demo <directory>\n"
                 "       shapetool effects <directory>\n       shapetool scenery_lights <directory>\n"
                 "       shapetool rope <directory>\n"
                 "       shapetool dust <directory>\n       shapetool marker <directory>\n"
                 "       shapetool dials <directory>\n"
                 "       shapetool cockpit <directory>\n",
                 why);
    return 2;
}

bool read_whole(const std::string& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool write_whole(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int convert(bool to_binary, const std::string& in, const std::string& out) {
    std::string bytes;
    if (!read_whole(in, bytes)) return usage(("cannot read " + in).c_str());
    shapekit::ShapeModel model;
    const bool read = to_binary ? shapekit::read_fsd(bytes, model) : shapekit::read_fsb(bytes, model);
    if (!read) {
        std::fprintf(stderr, "shapetool: %s is not a whole shape file\n", in.c_str());
        return 1;
    }
    if (!write_whole(out, to_binary ? shapekit::write_fsb(model) : shapekit::write_fsd(model))) {
        std::fprintf(stderr, "shapetool: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

// Planks with a dark frame and a diagonal brace.
imagekit::Picture crate_picture() {
    const int side = shapekit::DEMO_TEXTURE_SIDE;
    imagekit::Picture p(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool frame = x < 5 || y < 5 || x >= side - 5 || y >= side - 5;
            const bool brace = x - y < 4 && y - x < 4;
            const auto grain = static_cast<uint8_t>(((x * 5 + y * 3) & 15) * 4);
            sColour c = {static_cast<uint8_t>(40 + grain), static_cast<uint8_t>(100 + grain),
                         static_cast<uint8_t>(160 + grain), 255};
            if (y % 16 == 0) c = {25, 60, 100, 255};
            if (frame || brace) c = {30, 55, 95, 255};
            p.at(x, y) = c;
        }
    }
    return p;
}

// A yellow board with a red arrow.
imagekit::Picture sign_picture() {
    const int side = shapekit::DEMO_TEXTURE_SIDE;
    imagekit::Picture p(side, side, {20, 200, 240, 255});
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool border = x < 3 || y < 3 || x >= side - 3 || y >= side - 3;
            const bool shaft = y >= 28 && y < 36 && x >= 10 && x < 40;
            const int d = x - 40, h = y < 32 ? 32 - y : y - 31;
            const bool head = d >= 0 && d + h <= 16;
            if (border) p.at(x, y) = {30, 30, 30, 255};
            if (shaft || head) p.at(x, y) = {30, 30, 210, 255};
        }
    }
    return p;
}

int write_set(const std::string& dir, const std::vector<shapekit::DemoFile>& files) {
    const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    for (const shapekit::DemoFile& f : files) {
        if (!write_whole(base + f.name, f.bytes)) return usage(("cannot write " + base + f.name).c_str());
    }
    return 0;
}

int demo(const std::string& dir) {
    const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    for (const shapekit::DemoFile& f : shapekit::demo_shape_files()) {
        if (!write_whole(base + f.name, f.bytes)) return usage(("cannot write " + base + f.name).c_str());
    }
    const imagekit::Picture crate = crate_picture();
    const imagekit::Bytes sur = imagekit::write_sur(imagekit::sur_spec(3, imagekit::mip_chain(crate, 2)));
    const imagekit::Bytes pcx = imagekit::write_pcx(sign_picture());
    if (!imagekit::save_bytes(base + "crate.SUR", sur) || !imagekit::save_bytes(base + "sign.PCX", pcx)) {
        return usage("cannot write the textures");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if ((command == "fsb" || command == "fsd") && argc == 4) return convert(command == "fsb", argv[2], argv[3]);
    if (command == "demo" && argc == 3) return demo(argv[2]);
    if (command == "effects" && argc == 3) {
        // The atlases go beside the shapes and into "co", as the helicopter's.
        const std::vector<shapekit::DemoFile> atlases = shapekit::atlas_effect_files().textures;
        std::filesystem::create_directories(std::string(argv[2]) + "/co");
        if (write_set(std::string(argv[2]) + "/co", atlases) != 0 || write_set(argv[2], atlases) != 0) return 1;
        return write_set(argv[2], shapekit::effect_shape_files());
    }
    if (command == "heli" && argc == 3) {
        // The atlas goes beside the shapes and into "co", the game's shape
        // texture directory of the areas that fly these shapes.
        const std::vector<shapekit::DemoFile> files = shapekit::heli_shape_files();
        const std::string dir = std::string(argv[2]) + "/co";
        std::filesystem::create_directories(dir);
        for (const shapekit::DemoFile& f : files)
            if (f.name == "vktex.SUR" && !write_whole(dir + "/" + f.name, f.bytes)) return usage("cannot write co/vktex.SUR");
        return write_set(argv[2], files);
    }
    if (command == "scenery_lights" && argc == 3) return write_set(argv[2], shapekit::scenery_light_shape_files());
    if (command == "range" && argc == 3) return write_set(argv[2], rangekit::range_shape_files());
    if (command == "units" && argc == 3) return write_set(argv[2], unitkit::unit_shape_files());
    if (command == "air" && argc == 3) return write_set(argv[2], airkit::air_shape_files());
    if (command == "gunship" && argc == 3) return write_set(argv[2], gunshipkit::gunship_shape_files());
    if (command == "aaa" && argc == 3) return write_set(argv[2], aaakit::aaa_shape_files());
    if (command == "man" && argc == 3) return write_set(argv[2], mankit::man_shape_files());
    if (command == "rope" && argc == 3) return write_set(argv[2], shapekit::rope_shape_files());
    if (command == "dust" && argc == 3) return write_set(argv[2], shapekit::dust_shape_files());
    if (command == "marker" && argc == 3) return write_set(argv[2], shapekit::ground_marker_shape_files());
    if (command == "dials" && argc == 3) return write_set(argv[2], shapekit::dial_shape_files());
    if (command == "cockpit" && argc == 3) {
        const std::vector<shapekit::DemoFile> files = shapekit::cockpit_shape_files();
        std::filesystem::create_directories(std::string(argv[2]) + "/co");
        if (write_set(std::string(argv[2]) + "/co", {files.back()}) != 0) return 1;
        return write_set(argv[2], files);
    }
    return usage("bad arguments");
}
