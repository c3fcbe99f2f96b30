// Message boxes: SDL's box on a display, standard error when headless. The
// text always goes to standard error too, so logs keep it.
#include <cstdio>

#include "platform/sdl_internal.h"
#include "platform/system.h"

int plat_message_box(PlatBoxIcon icon, const char* caption, const char* text) {
    caption = caption ? caption : "";
    text = text ? text : "";
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (sdl_is_headless()) return 1;
    Uint32 flags = SDL_MESSAGEBOX_WARNING;
    if (icon == PlatBoxIcon::error) flags = SDL_MESSAGEBOX_ERROR;
    if (icon == PlatBoxIcon::information || icon == PlatBoxIcon::question)
        flags = SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(flags, caption, text, nullptr);
    return 1;
}
