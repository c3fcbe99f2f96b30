// Shared by the shape and texture index fuzz targets: a work directory made
// both shape directories, holding a small SUR and PCX texture and, unless the
// target writes its own, a version 4 texture index for ids 1 to 3; and one
// load of a shape whose file (or index) is the input.
//
// The fatal exit is replaced: each target that includes this defines every
// function of the fatal module, so the engine's own is not linked, and
// `stop` throws back to the fuzzer instead of ending the process.
#pragma once

#include <cstdint>
#include <string>

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/shape_texture.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/imagekit/pcx_write.h"
#include "tools/imagekit/sur_write.h"
#include "tools/shapetool/shape_model.h"
#include "tools/shapetool/texture_index_write.h"

namespace shape_fuzz {

struct ShapeStopped {};

inline void save(const fuzz::Files& files, const std::string& name, const std::string& bytes) {
    fuzz::write_file(files.dir + name, bytes.data(), bytes.size());
}

inline fuzz::Files set_up(const char* target, bool with_index) {
    fuzz::Files files = fuzz::set_up_images(target);
    const imagekit::Picture picture(16, 16, {40, 80, 120, 255});
    const imagekit::Bytes sur = imagekit::write_sur(imagekit::sur_spec(3, std::vector<imagekit::Picture>{picture}));
    const imagekit::Bytes pcx = imagekit::write_pcx(picture);
    fuzz::write_file(files.dir + "t.SUR", sur.data(), sur.size());
    fuzz::write_file(files.dir + "t.PCX", pcx.data(), pcx.size());
    fuzz::write_file(files.dir + "fuzz.PCX", pcx.data(), pcx.size());  // the unnamed index form
    if (with_index) {
        shapekit::TextureIndex index;
        for (int32_t id = 1; id <= 3; ++id) index.records.push_back({id, {{0, 0}, {65536, 65536}}, "t", 0, 0});
        save(files, "fuzz.FTI", shapekit::write_fti(index));
    }
    set_shape_dir(files.path);
    set_shape_texture_dir(files.path);
    return files;
}

// Loads fuzz.fsd (from whichever form the target wrote) and gives back
// every shape, texture entry and surface it made.
inline void load_once() {
    try {
        get_shape("fuzz.fsd");
    } catch (const ShapeStopped&) {
        // A refused file: what was read of it has been given back.
    }
    release_shapes();
    free_all_surfaces();
}

// One input as the file `name` of the work directory, then one load.
inline int run_input(const fuzz::Files& files, const char* name, const uint8_t* data, size_t size) {
    if (fuzz::write_file(files.dir + name, data, size)) load_once();
    return 0;
}

}  // namespace shape_fuzz
