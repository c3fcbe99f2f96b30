// vortak's entry: hands the command line to the engine's framework.
#include <string>

#include "dunmoss/app/framework.h"
#include "platform/system.h"

int main(int argc, char** argv) {
    plat_set_program_path(argc > 0 ? argv[0] : nullptr);
    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command_line += ' ';
        command_line += argv[i];
    }
    return WinMain(command_line.data(), 1);
}
