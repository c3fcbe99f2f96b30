// The renderer choice: the letters after -ao name a kind of renderer, and
// the first driver of the graphics driver list of that kind is used.
#include <cctype>
#include <cstddef>

#include "dunmoss/runtime/cpu.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/common/user_config.h"

// The kind asked for by the option letters; selected_driver below is the kind in use, set once a
// driver has been found.
int32_t renderer_type = RENDERER_NONE;
int32_t selected_driver = RENDERER_NONE;
std::array<GraphicsDriver*, RENDERER_TYPE_COUNT> renderer_drivers{};

namespace {

// Walks from the start so that nothing after the terminator is read: for "H", letter 2 gives '\0'
// because the walk meets the end at position 1. Letters come back in upper case, so the option may
// be typed in either case.
char letter_at(const char* letters, int i) {
    for (int k = 0; k < i; ++k)
        if (letters[k] == '\0') return '\0';
    return static_cast<char>(std::toupper(static_cast<unsigned char>(letters[i])));
}

// Reads the adapter letter, then the kind: "HPD" gives RENDERER_HW_PRIMARY_D3D. renderer_type is
// written after both letters have been checked.
void parse_hardware(const char* letters) {
    const char adapter = letter_at(letters, 1);
    if (adapter != 'P' && adapter != 'S')
        stop("Expecting S (Secondary) or P (Primary) after -aoh on command line");
    const char kind = letter_at(letters, 2);
    if (kind != 'N' && kind != 'D') {
        if (adapter == 'P') stop("Expecting N (Native) or D (D3D) after -aohp on command line");
        stop("Expecting N (Native) or D (D3D) after -aohs on command line");
    }
    if (adapter == 'S')
        renderer_type = kind == 'N' ? RENDERER_HW_SECONDARY_NATIVE : RENDERER_HW_SECONDARY_D3D;
    else
        renderer_type = kind == 'N' ? RENDERER_HW_PRIMARY_NATIVE : RENDERER_HW_PRIMARY_D3D;
}

void parse_software(const char* letters) {
    switch (letter_at(letters, 1)) {
    case 'M': renderer_type = RENDERER_SW_MMX; break;
    case 'R': renderer_type = RENDERER_SW_16BIT; break;
    case 'S': renderer_type = RENDERER_OWN_SOFTWARE; break;
    default: stop("Expecting M (MMX) or R (16 bit software) or S (Tirel Renderer)");
    }
    // A third letter V asks for video memory with each of the three software kinds; another letter
    // is ignored.
    if (letter_at(letters, 2) == 'V') user_settings[CFG_VIDEO_MEMORY] = 1;
}

// How each renderer type recognises its driver, and what it says when
// there is none.
struct DriverKind {
    bool (*matches)(const GraphicsDriver* driver);
    const char* missing;
    const char* below_minimum;  // hardware kinds only
};

bool flags_match(const GraphicsDriver* d, int32_t mask, int32_t value) {
    return (d->capability_flags & mask) == value;
}

// Indexed by renderer type, so the entries must keep the order of the RENDERER_ constants. The
// first has no test function and must not be used for a search. Within mask 0x26 the hardware
// kinds differ in two bits: 0x02 is set for secondary and 0x20 for native, so primary native is
// 0x24.
const DriverKind driver_kinds[RENDERER_TYPE_COUNT] = {
    {},
    {[](const GraphicsDriver* d) { return flags_match(d, 0x26, 0x26); },
     "Couldn't find Drivers for secondary native graphic option",
     "Driver for secondary native graphic option reports less than our minimum"},
    {[](const GraphicsDriver* d) { return flags_match(d, 0x26, 0x24); },
     "Couldn't find Drivers for primary native graphic option",
     "Driver for primary native graphic option reports less than our minimum"},
    {[](const GraphicsDriver* d) { return flags_match(d, 0x26, 0x06); },
     "Couldn't find Drivers for secondary d3d graphic option",
     "Driver for secondary d3d graphic option reports less than our minimum"},
    {[](const GraphicsDriver* d) { return flags_match(d, 0x26, 0x04); },
     "Couldn't find Drivers for primary d3d graphic option",
     "Driver for primary d3d graphic option reports less than our minimum"},
    {[](const GraphicsDriver* d) {
         // MMX and ramp drivers both lack 0x04 and are told apart by 0x80. The screen type test
         // keeps the drivers of the last entry out of these two.
         return flags_match(d, 0x84, 0) && d->screen_type != SCREEN_TYPE_SOFTWARE;
     },
     "Couldn't find Drivers for MMX graphic option", nullptr},
    {[](const GraphicsDriver* d) {
         return flags_match(d, 0x84, 0x80) && d->screen_type != SCREEN_TYPE_SOFTWARE;
     },
     "Couldn't find Drivers for ramp graphic option", nullptr},
    {[](const GraphicsDriver* d) { return d->screen_type == SCREEN_TYPE_SOFTWARE; },
     "Couldn't find Drivers for tirel renderer option", nullptr},
};

}  // namespace

// Takes the letters after -ao. A null pointer or an unknown first letter leaves renderer_type as
// it was, while a known first letter with a wrong follower goes to stop.
void parse_renderer_option(const char* letters) {
    if (!letters) return;
    switch (letter_at(letters, 0)) {
    case 'H': parse_hardware(letters); break;
    case 'S': parse_software(letters); break;
    case 'Z': {
        const char kind = letter_at(letters, 1);
        if (kind != 'D' && kind != 'G' && kind != 'S')
            stop("Expecting S (static) or G (ground) or D (dynamic)");
        break;  // its further letter has no effect in this program
    }
    default: break;
    }
}

int driver_meets_minimum(const GraphicsDriver* driver) {
    // The sum is 0x470, and all four bits must be present.
    constexpr int32_t needed = 0x10 | 0x20 | 0x40 | 0x400;
    return (driver->render_flags & needed) == needed;
}

// Finds the first listed driver of the wanted kind, checks it and records it in renderer_drivers.
// With no option given it looks for the 16-bit software kind, which also avoids the empty first
// table entry.
GraphicsDriver* find_renderer_driver() {
    const int32_t type = renderer_type == RENDERER_NONE ? RENDERER_SW_16BIT : renderer_type;
    const DriverKind& kind = driver_kinds[type];
    GraphicsDriver* found = nullptr;
    if (graphics_driver_list) {
        // The list is a ring whose head carries no driver, so the walk ends on coming back to the
        // head.
        for (ListNode* n = graphics_driver_list->next; n != graphics_driver_list; n = n->next) {
            auto* driver = reinterpret_cast<GraphicsDriver*>(n->item);
            if (kind.matches(driver)) {
                found = driver;
                break;
            }
        }
    }
    if (!found) stop("%s", kind.missing);
    // The first match is the one tested; a later driver of the same kind is not tried when it
    // falls short.
    if (kind.below_minimum && !driver_meets_minimum(found)) stop("%s", kind.below_minimum);
    if (type == RENDERER_SW_MMX && !cpu_has_mmx) stop("MMX Driver - MMX not present");
    renderer_drivers[static_cast<size_t>(type)] = found;
    // A kind selected earlier is kept, so a later search does not change the renderer in use.
    if (selected_driver == RENDERER_NONE) selected_driver = type;
    return found;
}
