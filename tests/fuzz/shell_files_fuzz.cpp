// The game shell's readers of outside files: "testin.gsf", "vrtkcfgs.dat",
// the state-file lists and symbols, world-file counts, labels and colours.
// Any bytes either read within bounds or end in the reader's fatal message.
//
// The fatal exit is replaced here: this file defines every function of the
// fatal module, so the engine's own is not linked, and `stop` throws back to
// the fuzzer instead of ending the process.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "sim/common/game_settings.h"
#include "sim/common/game_setup.h"
#include "sim/common/readers.h"
#include "sim/common/state_lists.h"
#include "sim/common/user_config.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct ReaderStopped {};

DisplayMode offered[] = {{512, 384, 16}, {640, 480, 16}, {800, 600, 16}};
GraphicsDriver software{};

fuzz::Files set_up() {
    fuzz::Files files = fuzz::set_up_symbols_and_files("shell_files");
    setenv("VORTAK_USER_DIR", files.dir.c_str(), 1);
    data_path = files.path;
    software.screen_type = SCREEN_TYPE_SOFTWARE;
    software.render_flags = 0x84F1;
    software.texture_mode_mask = 7;
    software.display_modes = list_new();
    for (DisplayMode& m : offered) list_append(reinterpret_cast<ListItem>(&m), software.display_modes);
    register_graphics_driver(&software);
    renderer_type = RENDERER_OWN_SOFTWARE;
    return files;
}

void read_pair(std::FILE* file, List* list) {
    long a = 0;
    if (std::fscanf(file, "%ld", &a) == 1) list_append(a, list);
}

// Runs one reader over the input; a fatal message ends it.
void run(int reader, const fuzz::Files& files, const uint8_t* data, size_t size) {
    const char* names[] = {"testin.gsf", "vrtkcfgs.dat", "state.txt", "world.dat", "labels.dat"};
    const char* name = names[reader % 5];
    if (!fuzz::write_file(files.dir + name, data, size)) return;
    List* list = list_new();
    std::FILE* stream = nullptr;
    FileHandle* file = nullptr;
    try {
        switch (reader) {
        case 0: read_game_settings(); break;
        case 1: {
            ScreenConfig config{};
            init_user_configs(&config);
            break;
        }
        case 2:
        case 5:
        case 7:
            stream = std::fopen((files.dir + name).c_str(), "rb");
            if (reader == 2) LoadIntList(stream, list);
            if (reader == 5) LoadIDList(read_pair, stream, list);
            if (reader == 7) load_symbol(stream);
            break;
        case 3: count_world_objects(files.path, name); break;
        default: {
            file = sfopen(files.path, name, "r");
            uint32_t colour = 0;
            char word[40];
            for (int i = 0; i < 16 && !sfeof(file); ++i) {
                read_colour(file, &colour);
                read_word_skip_comments(file, word, sizeof word);
                expect_word(file, "LABEL", name);
            }
            break;
        }
        }
    } catch (const ReaderStopped&) {
    }
    if (stream) std::fclose(stream);
    if (file) sfclose(file);
    list_free(list);
}

}  // namespace

void add_exit_handler(ExitHandler) {}
void stop(const char*, ...) { throw ReaderStopped{}; }
void stop_titled(const char*, const char*, ...) { throw ReaderStopped{}; }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = set_up();
    if (size == 0) return 0;
    // The first byte picks the reader; the rest is the file.
    run(data[0] % 8, files, data + 1, size - 1);
    return 0;
}
