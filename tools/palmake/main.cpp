// palmake standard <output.FCD>   the default layout: grey ramp, colour cube, sky ramp
// palmake infrared <output.FCD>   a green night-vision ramp
// palmake fpi <input.FCD> <output.FPI>
//   the inverse table: for every 15-bit colour the nearest listed entry
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/imagekit/palette_write.h"

namespace {

using namespace imagekit;

// Returns 2 so that main can hand the result straight back; file errors return 1 instead.
int usage() {
    std::fprintf(stderr, "usage: palmake standard|infrared <output.FCD>\n       palmake fpi <input.FCD> <output.FPI>\n");
    return 2;
}

// Copies the characters one for one into bytes, so the text goes out through the same save_bytes
// as the inverse table.
bool write_text(const std::string& file, const std::string& text) {
    return save_bytes(file, Bytes(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program name, so this also guarantees that argv[1] and argv[2] exist.
    if (argc < 3) return usage();
    const std::string command = argv[1];
    if ((command == "standard" || command == "infrared") && argc == 3) {
        const bool standard = command == "standard";
        // The descriptions are literals, not derived from the entries, so a changed layout needs
        // its text changed here too.
        const std::string text = write_fcd(standard ? standard_palette() : infrared_palette(),
                                           standard ? "grey ramp 10-29, colour cube 30-245, sky ramp 246-255"
                                                    : "night-vision green ramp 1-255");
        if (!write_text(argv[2], text)) {
            std::fprintf(stderr, "palmake: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (command == "fpi" && argc == 4) {
        std::ifstream in(argv[2], std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Palette palette{};
        // A file that could not be opened reads as empty text, so it ends here with the same
        // message as a malformed one, before any output is written.
        if (text.empty() || !read_fcd(text, &palette)) {
            std::fprintf(stderr, "palmake: not a palette file: %s\n", argv[2]);
            return 1;
        }
        if (!save_bytes(argv[3], make_inverse_table(palette))) {
            std::fprintf(stderr, "palmake: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    // Reached by unknown commands and wrong counts: "fpi in.FCD" has argc 3, passes the first
    // check and matches neither branch.
    return usage();
}
