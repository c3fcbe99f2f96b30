// The shatter files of the data tree: each one reads, the defaults hold one
// to four pieces, and every piece names a shape file of the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/common/game_setup.h"
#include "sim/weapons/shatter.h"
#include "support/files.h"
#include "tools/shapetool/shape_model.h"

namespace {

namespace fs = std::filesystem;
// Checks the shipped shatter files against the shapes beside them, reading the source tree itself
// and not a temporary copy. The test loads each named file through the game's own loader, then
// opens every shape its pieces name and parses it with the shape tool. Allocation and symbols are
// set up first, then the file root, then the shatter path built on that root.
const fs::path DATA = fs::path(VORTAK_SOURCE_DIR) / "data";

TEST(ShatterData, EveryFileReadsAndNamesShapesOfTheTree) {
    block_alloc_setup();
    setup_symbols();
    FileRoot* root = test_files::set_up_file_root(DATA);
    ASSERT_NE(root, nullptr);
    shatter_path = fileio_new_path("shatter", root);
    std::vector<std::string> names = {"ground.sha", "rotors.sha"};
    for (int size = 0; size < SHATTER_SIZE_CLASSES; ++size) names.push_back("default" + std::to_string(size) + ".sha");
    for (const std::string& name : names) {
        const ShatterDesc* d = load_shatter_file(name.c_str());
        ASSERT_NE(d, nullptr) << name;
        EXPECT_GE(d->pieces.size(), 1u) << name;
        EXPECT_LE(d->pieces.size(), 4u) << name;
        for (const ShatterPiece& piece : d->pieces) {
            // Opened as binary so that no newline translation alters the bytes. A file that cannot
            // be opened gives an empty text, so a missing shape is left for read_fsd to report.
            std::ifstream in(DATA / "shapes" / piece.shape, std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            shapekit::ShapeModel model;
            EXPECT_TRUE(shapekit::read_fsd(text, model)) << name << ": " << piece.shape;
            EXPECT_FALSE(model.levels.empty()) << piece.shape;
        }
    }
    const ShatterDesc* rotors = load_shatter_file("rotors.sha");
    EXPECT_TRUE(std::any_of(rotors->pieces.begin(), rotors->pieces.end(), [](const ShatterPiece& p) { return p.top; }))
        << "a breaking rotor throws blades upward";
    // Ends the life of the descriptions, so the rotors pointer must not be used below.
    free_shatter_files();
    shatter_path = nullptr;
    fileio_tidyup();
}

}  // namespace
