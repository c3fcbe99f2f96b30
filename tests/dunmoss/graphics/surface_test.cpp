// Surfaces over a driver that keeps 16-bit x-5-5-5 pixel blocks in memory
// and records what it is asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/image/image.h"
#include "support/graphics.h"

namespace {

using test_graphics::lock_of;

// Tests creation, palettes, blits, locks and store rebuilding of surfaces with no graphics device.
// The fixture puts the memory_ functions into graphics_ops, so a call such as blit_surface does
// its own clipping and checks, then lands in a function that appends a line to calls. Tests
// compare those lines, the counters and listed() with what they expect. A MemoryStore holds one
// zeroed pixel block per mip level and hangs from the surface's store pointer until
// memory_destroy_store deletes it. The globals outlive each test, so SetUp resets them and
// TearDown checks that creations and destructions balance.
struct MemoryStore {
    std::vector<std::vector<uint16_t>> levels;
};

// The store counters move only when a MemoryStore is really allocated or deleted, so a refused
// creation or a destroy without a store does not upset the balance checked in TearDown.
int stores_created = 0;
int stores_destroyed = 0;
int palettes_created = 0;
int palettes_destroyed = 0;
// While true, memory_create_store fails before it allocates or counts anything.
bool refuse_stores = false;
std::vector<std::string> calls;

std::string str(long v) { return std::to_string(v); }

// Returns 1 with a store attached, or 0 with the surface untouched. The loop includes mip_levels
// itself because level 0 is the full size: 64 x 32 with mip_levels 2 gives blocks of 64 x 32, 32 x
// 16 and 16 x 8 pixels.
int memory_create_store(sSurface* s) {
    if (refuse_stores) return 0;
    auto* store = new MemoryStore;
    for (int k = 0; k <= s->mip_levels; ++k)
        store->levels.emplace_back(static_cast<size_t>(s->width >> k) * static_cast<size_t>(s->height >> k));
    s->store = store;
    s->format.format = 16;
    s->format.layout = {0, 0, 10, 5, 5, 5, 0, 5};
    // Comes after the format fields are filled in, since it works from them; memory_lock later
    // copies the row functions out of format.rows.
    bind_pixel_format(s);
    ++stores_created;
    return 1;
}

// A surface whose rebuild was refused has a null store and is skipped here. Held locks go first
// because their pixels point into the vectors that the delete frees.
void memory_destroy_store(sSurface* s) {
    if (s->store == nullptr) return;
    test_graphics::release_locks(s);
    delete static_cast<MemoryStore*>(s->store);
    s->store = nullptr;
    ++stores_destroyed;
}

// Does no range checks of its own: mip_level indexes the vector directly, so lock_surface must
// have turned bad levels and rectangles away. A whole-level lock has its rectangle overwritten in
// the caller's record, so 500,500 9x9 on level 1 of a 64 x 32 surface becomes 0,0 32x16.
int memory_lock(sSurface* s, sSurfaceLock* lock) {
    auto* store = static_cast<MemoryStore*>(s->store);
    if (lock->flags & LOCK_WHOLE_LEVEL) {
        lock->x = lock->y = 0;
        lock->width = s->width >> lock->mip_level;
        lock->height = s->height >> lock->mip_level;
    }
    // Pitch is in bytes, two per pixel, and follows the width of the level, not that of the locked
    // rectangle.
    lock->pitch = 2 * (s->width >> lock->mip_level);
    // Byte offset of the rectangle's first pixel. For 60,28 on a level 64 pixels wide the pitch is
    // 128, so it is 28 * 128 + 2 * 60 = 3704.
    lock->pixels = reinterpret_cast<uint8_t*>(store->levels[lock->mip_level].data()) + lock->y * lock->pitch +
                   2 * lock->x;
    lock->rows = *s->format.rows;
    test_graphics::hold_lock(s, lock);
    return 1;
}

// The running count doubles as the result, so it is nonzero from the first palette on.
int memory_create_palette(sPalette*) { return ++palettes_created; }
void memory_destroy_palette(sPalette*) { ++palettes_destroyed; }
void memory_update_palette(sPalette*, int first, int count) {
    calls.push_back("update_palette_store " + str(first) + " " + str(count));
}
void memory_update_texture_palette(sSurface*, int first, int count) {
    calls.push_back("update_texture_palette " + str(first) + " " + str(count));
}
std::string rect_text(const GfxRect* r) {
    return str(r->x) + "," + str(r->y) + " " + str(r->width) + "x" + str(r->height);
}
// Records the rectangle as it reaches the driver, after clipping. The surfaces and mip levels are
// not recorded, so a test cannot tell from calls which surface was drawn.
void memory_blit(sSurface*, int, const GfxRect* rect, sSurface*, int, int x, int y, int flags) {
    calls.push_back("blit " + rect_text(rect) + " to " + str(x) + "," + str(y) + " " + str(flags));
}
void memory_stretch(sSurface*, int, const GfxRect* from, sSurface*, int, const GfxRect* to) {
    calls.push_back("stretch " + rect_text(from) + " to " + rect_text(to));
}

// Walks the circular list from the head's successor until it is back at the head, which carries no
// surface. A null surface_list counts as empty.
std::vector<sSurface*> listed() {
    std::vector<sSurface*> out;
    if (surface_list == nullptr) return out;
    for (ListNode* n = surface_list->next; n != surface_list; n = n->next)
        out.push_back(reinterpret_cast<sSurface*>(n->item));
    return out;
}

class Surfaces : public testing::Test {
protected:
    void SetUp() override {
        // Goes first so that the assignments below replace its entries instead of being
        // overwritten by them.
        install_null_driver();
        graphics_ops.create_surface_store = memory_create_store;
        graphics_ops.destroy_surface_store = memory_destroy_store;
        graphics_ops.lock_surface_store = memory_lock;
        graphics_ops.unlock_surface_store = test_graphics::release_lock;
        graphics_ops.create_palette_store = memory_create_palette;
        graphics_ops.destroy_palette_store = memory_destroy_palette;
        graphics_ops.update_palette_store = memory_update_palette;
        graphics_ops.update_texture_palette = memory_update_texture_palette;
        graphics_ops.blit_prim = memory_blit;
        graphics_ops.stretch_blit_prim = memory_stretch;
        stores_created = stores_destroyed = palettes_created = palettes_destroyed = 0;
        refuse_stores = false;
        calls.clear();
        // The screen size matters to the blit tests: the clip window applies to a render target of
        // this size.
        graphics_state.config.width = 640;
        graphics_state.config.height = 480;
        graphics_state.driver_kept->render_target = nullptr;
    }
    void TearDown() override {
        // destroy_surface leaves the current render target alone, so a test that ends with one set
        // would otherwise keep a surface alive and fail the balance below.
        graphics_state.driver_kept->render_target = nullptr;
        // Must run while the memory_ functions are still installed, because memory_destroy_store
        // is what frees the stores and counts them.
        free_all_surfaces();
        EXPECT_EQ(stores_created, stores_destroyed);
        EXPECT_EQ(palettes_created, palettes_destroyed);
        install_null_driver();
    }
    static sSurface* make(int width, int height, uint16_t flags = 0, int mip_levels = 0) {
        return create_surface(flags, width, height, mip_levels, 0, nullptr, nullptr);
    }
};

TEST_F(Surfaces, ListedNewestFirstAndUnlistedWhenDestroyed) {
    sSurface* a = make(8, 8);
    sSurface* b = make(16, 4);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(listed(), (std::vector<sSurface*>{b, a}));
    // The same entries pointer, not equal colours: a new surface borrows the system palette's
    // entries until its own are changed.
    EXPECT_EQ(a->palette->entries, system_palette.entries);
    EXPECT_EQ(a->palette->owner, a);

    destroy_surface(nullptr);
    graphics_state.driver_kept->render_target = b;
    destroy_surface(b);  // the render target stays
    EXPECT_EQ(listed(), (std::vector<sSurface*>{b, a}));
    graphics_state.driver_kept->render_target = nullptr;

    destroy_surface(a);
    EXPECT_EQ(listed(), std::vector<sSurface*>{b});
    // Only a has gone; the attempt on b while it was the render target released nothing.
    EXPECT_EQ(stores_destroyed, 1);
    EXPECT_EQ(palettes_destroyed, 1);
}

TEST_F(Surfaces, TextureFieldsOnlyForTextures) {
    sSurface* texture = make(100, 64, SURFACE_TEXTURE, 3);
    sSurface* plain = make(100, 64, 0, 3);
    // The logarithm is rounded down: 100 lies between 64 and 128, so it is 6. The plain surface is
    // asked for 3 mip levels as well but keeps none.
    EXPECT_EQ(texture->log2_width, 6);
    EXPECT_EQ(texture->mip_levels, 3);
    EXPECT_EQ(plain->mip_levels, 0);
}

// Fails after the store exists, so create_surface has to give back a store it already made.
int failing_loader(sSurface*, void*) { return 0; }

TEST_F(Surfaces, RefusedCreationsLeaveNothingBehind) {
    struct Case {
        const char* what;
        uint16_t flags;
        int width, height;
        bool refuse_store;
        SurfaceLoader loader;
        // Stores the driver really made before the refusal. It is 0 when the arguments are
        // rejected or the driver declines, and 1 when the loader fails afterwards.
        int stores_asked;
    };
    // 70000 does not fit 16 bits and would wrap to 4464, a plausible width, so it has to be
    // refused while still an int.
    const Case cases[] = {
        {"keyed and alpha", SURFACE_KEYED | SURFACE_ALPHA, 8, 8, false, nullptr, 0},
        {"texture keyed and alpha", SURFACE_TEXTURE | SURFACE_KEYED | SURFACE_ALPHA, 8, 8, false, nullptr, 0},
        {"too wide for 16 bits", 0, 70000, 8, false, nullptr, 0},
        {"negative height", 0, 8, -1, false, nullptr, 0},
        {"driver refuses the store", 0, 8, 8, true, nullptr, 0},
        {"loader fails", 0, 8, 8, false, failing_loader, 1},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that the counts below belong to that case alone.
        stores_created = stores_destroyed = palettes_created = palettes_destroyed = 0;
        refuse_stores = c.refuse_store;
        EXPECT_EQ(create_surface(c.flags, c.width, c.height, 0, 0, c.loader, nullptr), nullptr) << c.what;
        EXPECT_TRUE(listed().empty()) << c.what;
        EXPECT_EQ(stores_created, c.stores_asked) << c.what;
        EXPECT_EQ(stores_destroyed, stores_created) << c.what;
        EXPECT_EQ(palettes_destroyed, palettes_created) << c.what;
    }
    refuse_stores = false;
}

TEST_F(Surfaces, PaletteIsCopiedOnFirstChange) {
    sSurface* a = make(8, 8);
    sSurface* b = make(8, 8);
    sSurface* texture = make(8, 8, SURFACE_TEXTURE);
    // Copied by value, so a write that leaked into the shared entries would show up in the
    // comparison below.
    const sColour system_40 = system_palette.entries[40];
    const sColour red = {0, 0, 255, 255};

    set_palette_entries(a, 40, 1, &red);
    EXPECT_NE(a->palette->entries, system_palette.entries);
    EXPECT_EQ(a->palette->entries[40].red, 255);
    // The neighbouring entry shows that the private copy starts as the full system palette, not as
    // blank entries with one change.
    EXPECT_EQ(a->palette->entries[41].green, system_palette.entries[41].green);
    EXPECT_EQ(system_palette.entries[40].red, system_40.red);
    EXPECT_EQ(b->palette->entries, system_palette.entries);
    EXPECT_EQ(calls, std::vector<std::string>{"update_palette_store 40 1"});

    calls.clear();
    set_palette_entries(texture, 255, 1, &red);
    // A texture gets a second notice after the palette's own. Entry 255 with count 1 is the last
    // range that still fits in 256 entries.
    EXPECT_EQ(calls, (std::vector<std::string>{"update_palette_store 255 1", "update_texture_palette 255 1"}));
    EXPECT_EQ(system_palette.entries[255].red, 0);
}

TEST_F(Surfaces, PaletteRangeOutsideTheEntriesIsFatal) {
    const sColour colours[2] = {};
    struct Case {
        int first, count;
    };
    // The first range ends one past the 256 entries. 256 with count 0 is refused although it
    // touches nothing, so the start is checked too. Each case runs in a child process, so its
    // surface never reaches this process's counters.
    for (const Case c : {Case{255, 2}, Case{256, 0}, Case{-1, 1}, Case{0, 257}}) {
        EXPECT_EXIT(
            {
                sSurface* s = make(8, 8);
                set_palette_entries(s, c.first, c.count, colours);
            },
            testing::ExitedWithCode(1), "Attempt to set out of range palette entries")
            << c.first << " " << c.count;
    }
}

TEST_F(Surfaces, BlitsAreCutToBothSurfaces) {
    sSurface* screen = make(640, 480);
    sSurface* image = make(100, 50);
    graphics_state.driver_kept->render_target = screen;
    // The clip bounds are inclusive: 0 to 639 is the full width of 640.
    graphics_state.clip_left = 0;
    graphics_state.clip_right = 639;
    graphics_state.clip_top = 0;
    graphics_state.clip_bottom = 479;
    struct Case {
        int x, y, width, height, dx, dy;
        const char* expected;  // none: nothing drawn
    };
    // A cut on one side moves the other rectangle by the same amount. Drawing at x = -10 drops 10
    // columns, so the source starts at 10 and is 90 wide; a source starting at -5,-5 shifts the
    // destination to 5,5. At 600,475 the screen leaves 640 - 600 = 40 columns and 480 - 475 = 5
    // rows.
    const Case cases[] = {
        {0, 0, 100, 50, 10, 20, "blit 0,0 100x50 to 10,20 1"},
        {0, 0, 100, 50, -10, 0, "blit 10,0 90x50 to 0,0 1"},
        {20, 5, 30, 10, 600, 0, "blit 20,5 30x10 to 600,0 1"},     // inside the source, right of it
        {20, 5, 60, 10, 600, 475, "blit 20,5 40x5 to 600,475 1"},  // cut by the screen's edges
        {90, 40, 50, 50, 0, 0, "blit 90,40 10x10 to 0,0 1"},       // cut by the source's edges
        {-5, -5, 10, 10, 0, 0, "blit 0,0 5x5 to 5,5 1"},
        {100, 0, 10, 10, 0, 0, nullptr},  // wholly outside the source
        {0, 0, 10, 10, 640, 0, nullptr},  // wholly outside the clip window
        {0, 0, 0, 10, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        calls.clear();
        // A null destination stands for the render target, here the screen.
        blit_surface(image, c.x, c.y, c.width, c.height, nullptr, c.dx, c.dy, 1);
        if (c.expected == nullptr)
            EXPECT_TRUE(calls.empty()) << c.x << "," << c.y << " to " << c.dx << "," << c.dy;
        else
            EXPECT_EQ(calls, std::vector<std::string>{c.expected});
    }

    // The clip window bounds a screen-sized render target only.
    graphics_state.clip_left = 100;
    calls.clear();
    blit_whole_surface(image, nullptr, 0, 0, 0);
    EXPECT_TRUE(calls.empty());  // the image lies left of the clip window
    calls.clear();
    sSurface* other = make(50, 50);
    blit_whole_surface(image, other, 0, 0, 0);
    // Drawn at 0,0 in spite of clip_left being 100, and cut from 100 x 50 to the 50 x 50 of the
    // destination.
    EXPECT_EQ(calls, std::vector<std::string>{"blit 0,0 50x50 to 0,0 0"});
}

TEST_F(Surfaces, StretchBlitsCutEachRectangleToItsSurface) {
    sSurface* source = make(64, 64);
    sSurface* destination = make(320, 200);
    struct Case {
        int x, y, w, h, dx, dy, dw, dh;
        const char* expected;
    };
    // The two rectangles are cut independently, so the scale may change. In the second case the
    // source loses its left 32 columns while the destination keeps 320 - 300 = 20 columns and 200
    // - 100 = 100 rows. If either is left empty, the driver is not called.
    const Case cases[] = {
        {0, 0, 64, 64, 0, 0, 128, 128, "stretch 0,0 64x64 to 0,0 128x128"},
        {-32, 0, 64, 64, 300, 100, 128, 128, "stretch 0,0 32x64 to 300,100 20x100"},
        {64, 0, 8, 8, 0, 0, 16, 16, nullptr},
        {0, 0, 8, 8, -16, 0, 16, 16, nullptr},
        {0, 0, 8, 8, 0, 0, 16, 0, nullptr},
    };
    for (const Case& c : cases) {
        calls.clear();
        stretch_blit_surface(source, c.x, c.y, c.w, c.h, destination, c.dx, c.dy, c.dw, c.dh);
        if (c.expected == nullptr)
            EXPECT_TRUE(calls.empty()) << c.x << " " << c.dx;
        else
            EXPECT_EQ(calls, std::vector<std::string>{c.expected});
    }
}

TEST_F(Surfaces, LocksAreCheckedBeforeTheDriverSeesThem) {
    sSurface* texture = make(64, 32, SURFACE_TEXTURE, 2);
    struct Case {
        uint32_t flags;
        int level, x, y, width, height;
        bool locks;
    };
    // Levels 0 to 2 measure 64 x 32, 32 x 16 and 16 x 8. A rectangle may touch the edge, as 60 + 4
    // = 64 does, but not pass it, as 61 + 4 = 65 does. Asking to read and write at once is
    // refused.
    const Case cases[] = {
        {LOCK_WRITE, 0, 0, 0, 64, 32, true},
        {LOCK_READ, 2, 0, 0, 16, 8, true},
        {LOCK_WRITE, 3, 0, 0, 1, 1, false},   // no such level
        {LOCK_WRITE, -1, 0, 0, 1, 1, false},
        {LOCK_WRITE, 1, 0, 0, 33, 16, false},  // wider than level 1
        {LOCK_WRITE, 0, -1, 0, 4, 4, false},
        {LOCK_WRITE, 0, 60, 28, 4, 4, true},
        {LOCK_WRITE, 0, 61, 28, 4, 4, false},
        {LOCK_WRITE, 0, 0, 0, -4, 4, false},
        {LOCK_WRITE | LOCK_WHOLE_LEVEL, 1, 500, 500, 9, 9, true},  // rectangle ignored
        {LOCK_READ | LOCK_WRITE, 0, 0, 0, 4, 4, false},
    };
    for (const Case& c : cases) {
        sSurfaceLock lock = lock_of(c.flags, c.level, c.x, c.y, c.width, c.height);
        EXPECT_EQ(lock_surface(texture, &lock), c.locks ? 1 : 0)
            << c.flags << " level " << c.level << " " << c.x << "," << c.y << " " << c.width << "x" << c.height;
        // Released at once, since a held write lock would make later overlapping cases fail for
        // the wrong reason.
        if (c.locks) {
            EXPECT_EQ(unlock_surface(&lock), 1);
        }
        EXPECT_EQ(list_count(texture->locks), 0);
    }
    sSurfaceLock lock{};
    EXPECT_EQ(lock_surface(nullptr, &lock), 0);
    EXPECT_EQ(lock_surface(texture, nullptr), 0);
}

TEST_F(Surfaces, HeldLocksAreNotTakenTwice) {
    sSurface* s = make(64, 64, SURFACE_TEXTURE, 1);
    sSurfaceLock top = lock_of(LOCK_WRITE, 0, 0, 0, 32, 32);
    ASSERT_EQ(lock_surface(s, &top), 1);
    EXPECT_EQ(lock_surface(s, &top), 0);  // the same record again
    EXPECT_EQ(list_count(s->locks), 1);

    struct Case {
        sSurfaceLock lock;
        bool locks;
    };
    // Not const, because locking fills in the records. The held lock covers 0 to 31 in both
    // directions, so pixel 31,31 collides and a rectangle starting at x = 32 does not. Accepted
    // cases stay locked while the later ones are tried.
    Case cases[] = {
        {lock_of(LOCK_WRITE, 0, 16, 16, 32, 32), false},  // overlaps the held write lock
        {lock_of(LOCK_READ, 0, 31, 31, 1, 1), false},
        {lock_of(LOCK_WRITE | LOCK_WHOLE_LEVEL, 0, 0, 0, 0, 0), false},
        {lock_of(LOCK_WRITE, 0, 32, 0, 32, 64), true},  // beside it
        {lock_of(LOCK_WRITE | LOCK_WHOLE_LEVEL, 1, 0, 0, 0, 0), true},  // another level
    };
    for (Case& c : cases) {
        EXPECT_EQ(lock_surface(s, &c.lock), c.locks ? 1 : 0) << c.lock.x << "," << c.lock.y << " level " << c.lock.mip_level;
    }
    for (Case& c : cases)
        if (c.locks) unlock_surface(&c.lock);
    ASSERT_EQ(unlock_surface(&top), 1);

    // Readers share.
    sSurfaceLock reader_a = lock_of(LOCK_READ, 0, 0, 0, 64, 64);
    sSurfaceLock reader_b = lock_of(LOCK_READ, 0, 0, 0, 8, 8);
    EXPECT_EQ(lock_surface(s, &reader_a), 1);
    EXPECT_EQ(lock_surface(s, &reader_b), 1);
    EXPECT_EQ(lock_surface(s, &reader_a), 0);  // a held record is not linked twice
    EXPECT_EQ(list_count(s->locks), 2);
    sSurfaceLock writer = lock_of(LOCK_WRITE, 0, 4, 4, 1, 1);
    // One pixel inside both read areas is enough to refuse a writer; it succeeds below once both
    // readers have left.
    EXPECT_EQ(lock_surface(s, &writer), 0);
    unlock_surface(&reader_a);
    unlock_surface(&reader_b);
    EXPECT_EQ(lock_surface(s, &writer), 1);
    unlock_surface(&writer);
}

TEST_F(Surfaces, UnlockNeedsAHeldLock) {
    sSurface* s = make(8, 8);
    sSurfaceLock never{};
    EXPECT_EQ(unlock_surface(&never), 0);
    EXPECT_EQ(unlock_surface(nullptr), 0);

    sSurfaceLock lock{};
    lock.flags = LOCK_WRITE | LOCK_WHOLE_LEVEL;
    ASSERT_EQ(lock_surface(s, &lock), 1);
    // Eight pixels of two bytes each.
    EXPECT_EQ(lock.pitch, 16);
    const sColour white[2] = {{255, 255, 255, 255}, {255, 255, 255, 255}};
    lock.rows.put_rgba_row(&lock, 3, 7, 2, white);
    EXPECT_EQ(unlock_surface(&lock), 1);
    EXPECT_EQ(unlock_surface(&lock), 0);  // already unlocked
    EXPECT_EQ(list_count(s->locks), 0);

    // A forged record naming the surface but not in its lock list.
    sSurfaceLock forged = lock;
    forged.surface = s;
    // Plausible pixels and pitch leave the missing list entry as the reason for the refusal.
    forged.pixels = reinterpret_cast<uint8_t*>(&forged);
    forged.pitch = 16;
    EXPECT_EQ(unlock_surface(&forged), 0);
}

TEST_F(Surfaces, SurfaceWithoutStoreIsRefusedUntilRebuilt) {
    sSurface* s = make(32, 32);
    sSurface* target = make(32, 32);
    refuse_stores = true;
    // The old store is already gone when the driver refuses the new one. The surface stays listed
    // with a null store, and the calls below must cope with that.
    EXPECT_EQ(rebuild_surface_store(s), 0);
    EXPECT_EQ(listed(), (std::vector<sSurface*>{target, s}));
    EXPECT_EQ(s->store, nullptr);

    sSurfaceLock lock{};
    lock.flags = LOCK_WHOLE_LEVEL;
    EXPECT_EQ(lock_surface(s, &lock), 0);
    calls.clear();
    // Tried as source and as destination, since either one lacking a store must stop the blit
    // before the driver.
    blit_whole_surface(s, target, 0, 0, 0);
    blit_whole_surface(target, s, 0, 0, 0);
    stretch_blit_surface(s, 0, 0, 8, 8, target, 0, 0, 16, 16);
    EXPECT_TRUE(calls.empty());

    refuse_stores = false;
    s->flags |= SURFACE_KEYED | SURFACE_ALPHA;  // a reload that merged both kinds
    // Rebuilding applies the same rule as creation: keyed and alpha together are refused even
    // though the driver would now agree.
    EXPECT_EQ(rebuild_surface_store(s), 0);
    s->flags &= ~SURFACE_ALPHA;
    EXPECT_EQ(rebuild_surface_store(s), 1);
    // The record refused earlier can be used again. It carries neither the read nor the write
    // flag, which the lock accepts.
    EXPECT_EQ(lock_surface(s, &lock), 1);
    unlock_surface(&lock);
}

TEST_F(Surfaces, FileSurfaceThatCannotLoadIsRefused) {
    // The image loader cannot read a missing file; the descriptor must not
    // outlive the refusal (the leak checker would report it).
    EXPECT_EQ(create_file_surface(0, 8, 8, 0, 0, nullptr, "MISSING.PCX", 0, 0), nullptr);
    EXPECT_TRUE(listed().empty());
}

}  // namespace
