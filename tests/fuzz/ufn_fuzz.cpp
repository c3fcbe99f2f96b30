// Fonts from outside: any bytes as a ".ufn" file must give a refused font or
// one whose every glyph measures, draws and caches within its bitmap and
// within the render target.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dunmoss/graphics/font.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int SCREEN_W = 64, SCREEN_H = 48;

// A driver whose stores are sColour arrays; every write is checked against
// the surface it lands in.
struct Store {
    int width, height;
    std::vector<sColour> pixels;
};

void put_row(sSurfaceLock* lock, int x, int y, int count, const sColour* colours) {
    auto* store = static_cast<Store*>(lock->surface->store);
    if (x < 0 || y < 0 || count < 0 || x + count > store->width || y >= store->height) std::abort();
    for (int i = 0; i < count; ++i) store->pixels[static_cast<size_t>(y) * store->width + x + i] = colours[i];
}

int create_store(sSurface* s) {
    s->store = new Store{s->width, s->height, std::vector<sColour>(static_cast<size_t>(s->width) * s->height)};
    return 1;
}

void unlock_store(sSurfaceLock* lock) {
    if (lock->flags & LOCK_NOT_HELD) return;
    list_remove(reinterpret_cast<ListItem>(lock), lock->surface->locks);
    lock->surface = nullptr;
    lock->pixels = nullptr;
    lock->flags |= LOCK_NOT_HELD;
}

void destroy_store(sSurface* s) {
    while (list_count(s->locks) > 0) unlock_store(reinterpret_cast<sSurfaceLock*>(list_first(s->locks)));
    delete static_cast<Store*>(s->store);
    s->store = nullptr;
}

int lock_store(sSurface* s, sSurfaceLock* lock) {
    auto* store = static_cast<Store*>(s->store);
    lock->x = lock->y = 0;
    lock->width = store->width;
    lock->height = store->height;
    lock->pitch = 4 * store->width;
    lock->pixels = reinterpret_cast<uint8_t*>(store->pixels.data());
    lock->rows = {put_row, nullptr, nullptr, nullptr};
    lock->surface = s;
    lock->flags &= ~LOCK_NOT_HELD;
    list_append(reinterpret_cast<ListItem>(lock), s->locks);
    return 1;
}

void put_pixel(int x, int y, const sColour*) {
    if (x < 0 || y < 0 || x >= SCREEN_W || y >= SCREEN_H) std::abort();
}

void blit(sSurface* source, int, const GfxRect* r, sSurface* destination, int, int x, int y, int) {
    if (r->x < 0 || r->y < 0 || r->x + r->width > source->width || r->y + r->height > source->height) std::abort();
    if (x < 0 || y < 0 || x + r->width > destination->width || y + r->height > destination->height) std::abort();
}

int create_palette(sPalette*) { return 1; }
void destroy_palette(sPalette*) {}

// The render target; the file layer is set up already.
sSurface* set_up_screen() {
    install_null_driver();
    graphics_ops.create_surface_store = create_store;
    graphics_ops.destroy_surface_store = destroy_store;
    graphics_ops.lock_surface_store = lock_store;
    graphics_ops.unlock_surface_store = unlock_store;
    graphics_ops.create_palette_store = create_palette;
    graphics_ops.destroy_palette_store = destroy_palette;
    graphics_ops.put_pixel = put_pixel;
    graphics_ops.blit_prim = blit;
    graphics_state.config.width = SCREEN_W;
    graphics_state.config.height = SCREEN_H;
    graphics_state.clip_left = 0;
    graphics_state.clip_right = SCREEN_W - 1;
    graphics_state.clip_top = 0;
    graphics_state.clip_bottom = SCREEN_H - 1;
    init_surface_list();
    sSurface* screen = create_surface(0, SCREEN_W, SCREEN_H, 0, 0, nullptr, nullptr);
    graphics_state.render_target = screen;
    return screen;
}

void exercise(sFont* font) {
    const sColour colour = {10, 20, 30, 255};
    std::string text;
    for (int code = 1; code < 256; ++code) text += static_cast<char>(code);
    int16_t width = 0, height = 0;
    current_font = font;
    for (int mode = 0; mode < 2; ++mode) {
        set_font_cr_newline(mode);
        font_text_extent(font, text.c_str(), &width, &height);
        draw_text(text.c_str(), -3, 2, &colour);
    }
    if (cache_font(font, SURFACE_KEYED, 3, 2) == FONT_CACHE_OK) {
        draw_text(text.c_str(), 5, -1, &colour);
        const sColour other = {1, 2, 3, 4};
        draw_text(text.c_str(), 0, 10, &other);
        rerender_glyph_cache(font);
    }
    current_font = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = fuzz::set_up_files("ufn");
    static sSurface* const screen = set_up_screen();
    (void)screen;
    if (!fuzz::write_file(files.dir + "fuzz.ufn", data, size)) return 0;

    FileHandle* file = sfopen(files.path, "fuzz.ufn", "rb");
    if (!file) return 0;
    sFont* font = read_font(file);
    sfclose(file);
    if (font) {
        exercise(font);
        destroy_font(font);
    }
    return 0;
}
