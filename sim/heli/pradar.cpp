/*
 * Tracks the radars around a helicopter in a list of contacts owned by its PradarRecord and draws
 * them on the cockpit panel. init_pradar must come first; each update_pradar then refits the
 * screen to the current layout, finds or creates a contact for each emitter in range, stores its
 * guidance state, screen place and symbol, and finally purges stale contacts. The drawing
 * functions only read what the last update stored, so they need no access to the units. The
 * launch-warning picture is shared by all records and is freed apart from them.
 */
#include "sim/heli/pradar.h"

#include <algorithm>
#include <new>

#include "dunmoss/graphics/font.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/voice_messages.h"
#include "sim/common/game_setup.h"
#include "sim/heli/overlays.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/common.h"

namespace {

sSurface* launch_warning = nullptr;
// Set once a load has been tried, even when there was no cockpit path, so later records don't try
// again until free_pradar_pictures clears it.
bool warning_loaded = false;

struct TypeCall {
    int32_t type, identify, lock;
};
// Types without a row have no voice call: 78 shares the letter M with PRADAR_TYPE_ZSU but stays
// silent.
constexpr TypeCall type_calls[] = {{64, 4, 11}, {66, 5, 12}, {67, 0, 7}, {68, 1, 8},
                                   {69, 2, 9},  {70, 3, 10}, {PRADAR_TYPE_ZSU, 6, 13}};

const TypeCall* type_call(int32_t type) {
    for (const TypeCall& row : type_calls)
        if (row.type == type) return &row;
    return nullptr;
}

void announce(int32_t message) {
    // Message 0 is a real call (identification of type 67), so only negative values mean silence.
    if (message >= 0) queue_voice_message(message, -1, 4, 0, 7, 0);
}

PradarContact* find_contact(const PradarRecord& r, int32_t object) {
    // The list is circular and r.contacts is its header, not a contact; the walk ends on coming
    // back to it.
    for (ListNode* n = r.contacts->next; n != r.contacts; n = n->next) {
        auto* c = reinterpret_cast<PradarContact*>(n->item);
        if (c->object == object) return c;
    }
    return nullptr;
}

PradarContact* new_contact(PradarRecord& r, int32_t object) {
    auto* c = new (std::nothrow) PradarContact{};
    // The list stores the bare pointer, so the record owns the contact until purge_contacts or
    // free_pradar deletes it.
    if (c == nullptr || list_append(reinterpret_cast<ListItem>(c), r.contacts) == nullptr) stop("mem sd");
    c->object = object;
    // Set only here. A contact that was purged and is listed again starts a new identification
    // second and can be announced again.
    c->first_seen = game_time;
    debug_trace("PRADAR", "contact %d", object);
    return c;
}

// The unit's place on the radar screen of the current layout: the offset in
// units of 128 turned into the owner's frame. The virtual cockpit's display
// plane runs its y the other way.
void place_contact(const PradarRecord& r, PradarContact& c, const WorldData& owner, const BaseData& unit) {
    // At PRADAR_RANGE the span is 5120000 >> 7 = 40000. A unit 2560000 straight ahead has local z
    // 20000; with scale 57 that gives 20000 * 57 / 40000 = 28, so on layout 3 it lands at y 257 -
    // 28 = 229.
    const Vector offset{(unit.x - owner.base.x) >> 7, (unit.y - owner.base.y) >> 7, (unit.z - owner.base.z) >> 7};
    Vector local{};
    matrix_times_vector(offset, local, owner.orientation != nullptr ? owner.orientation : &owner.matrix);
    const int64_t span = std::max(r.range >> 7, 1);  // a range under 128 units must not divide by 0
    const auto across = static_cast<int32_t>(int64_t{local.x} * r.scale / span);
    const auto ahead = static_cast<int32_t>(int64_t{local.z} * r.scale / span);
    // Kept with the coordinates so that drawing can skip a contact placed for another layout.
    c.layout = cockpit_layout_index;
    c.x = r.centre_x + across;
    c.y = c.layout == 4 ? r.centre_y + ahead : r.centre_y - ahead;
}

// Identification after a second, the first lock, the launch blink.
void classify_contact(PradarContact& c, int32_t type) {
    // Has to be settled before the calls below, which look up symbol and voice message by
    // symbol_type; 0 has no row in type_calls and so no voice.
    c.symbol_type = type;
    if (game_time - c.first_seen < PRADAR_IDENTIFY_AGE) {
        c.symbol_type = 0;
    } else if (c.identified == 0) {
        c.identified = 1;
        debug_trace("PRADAR", "identified %d symbol %c call %d", c.object, pradar_symbol(c.symbol_type),
                    pradar_identify_call(c.symbol_type));
        announce(pradar_identify_call(c.symbol_type));
    }
    // lock_announced is never cleared, so a contact that loses its lock and regains it isn't
    // called a second time.
    if ((c.guidance_state == 2 || c.guidance_state == 3) && c.lock_announced == 0) {
        c.lock_announced = 1;
        debug_trace("PRADAR", "lock %d symbol %c call %d", c.object, pradar_symbol(c.symbol_type),
                    pradar_lock_call(c.symbol_type));
        announce(pradar_lock_call(c.symbol_type));
    }
    // Flips on each update while the state stays 5 (0, 1, 0, ...) and falls to 0 as soon as the
    // state changes. It tests the real type, not symbol_type, so a ZSU is left out even before it
    // is identified.
    c.launch_blink = c.guidance_state == 5 && c.launch_blink == 0 && type != PRADAR_TYPE_ZSU ? 1 : 0;
}

// One unit in range: 1, or 2 when it has just locked on to the owner.
int32_t update_contact(PradarRecord& r, int32_t unit, const WorldData& owner, const BaseData& at,
                       const Symbol* guidance_activity) {
    PradarContact* c = find_contact(r, unit);
    if (c == nullptr) c = new_contact(r, unit);
    c->last_seen = game_time;
    int32_t target = 0, state = 0;
    // The unit answers through the two addresses; both start at 0, so a unit that writes nothing
    // counts as idle with no target.
    send4(unit, guidance_activity, reinterpret_cast<intptr_t>(&target), reinterpret_cast<intptr_t>(&state), 0);
    // Compares with the state of the previous update, so it must run before the next line
    // overwrites it. Going from 1 to 2 on the owner gives 2, while 0 to 2 gives 1; a new contact
    // starts at 0 and can't give 2 at once.
    const int32_t result = target == r.owner && state > 1 && c->guidance_state == 1 ? 2 : 1;
    c->guidance_state = state;
    place_contact(r, *c, owner, at);
    classify_contact(*c, get_obtype(unit));
    return result;
}

// A contact out of range is no longer refreshed but keeps its last place for up to 500 cs; an age
// of exactly 500 is still kept.
bool forgotten(const PradarContact& c) {
    WorldData* w = object_data(c.object) != nullptr ? world_data(c.object) : nullptr;
    return w == nullptr || object_strength(*w) <= 0 || game_time - c.last_seen > PRADAR_FORGET_AGE;
}

void purge_contacts(PradarRecord& r) {
    for (ListNode* n = r.contacts->next; n != r.contacts;) {
        // Read before the node is removed, since n can't be followed afterwards.
        ListNode* next = n->next;
        auto* c = reinterpret_cast<PradarContact*>(n->item);
        if (forgotten(*c)) {
            list_remove_node(n);
            delete c;
        }
        n = next;
    }
}

void load_launch_warning() {
    warning_loaded = true;
    if (cockpit_path == nullptr) return;  // no game directories (tools and tests)
    launch_warning = create_SUR_surface(cockpit_path, PRADAR_WARNING_FILE, 0);
    if (launch_warning == nullptr) stop("Unable to load cockpit picture %s", PRADAR_WARNING_FILE);
}

}  // namespace

// Type 0 is a contact not yet identified. Types outside the cases and the 7 to 37 band, such as
// 64, fall through to A.
char pradar_symbol(int32_t symbol_type) {
    switch (symbol_type) {
        case 0: return 'B';
        case 66: return 'O';
        case 67: return 'C';
        case 68: return 'D';
        case 69: return 'F';
        case 70: return 'I';
        case PRADAR_TYPE_ZSU:
        case 78: return 'M';
        default: return symbol_type >= 7 && symbol_type <= 37 ? 'N' : 'A';
    }
}

int32_t pradar_identify_call(int32_t symbol_type) {
    const TypeCall* row = type_call(symbol_type);
    return row != nullptr ? row->identify : -1;
}

int32_t pradar_lock_call(int32_t symbol_type) {
    const TypeCall* row = type_call(symbol_type);
    return row != nullptr ? row->lock : -1;
}

// Overwrites the record without looking at it, so one already in use must go through free_pradar
// first or its contacts leak. The alert starts at 0, which keeps the panel empty until the caller
// raises it.
void init_pradar(PradarRecord* record, int32_t owner, int32_t centre_x, int32_t centre_y, int32_t scale,
                 int32_t range) {
    List* contacts = list_new();
    if (contacts == nullptr) stop("fgfhdhdf mem");
    *record = {owner, 0, range, centre_x, centre_y, scale, contacts};
    if (!warning_loaded) load_launch_warning();
}

int32_t update_pradar(PradarRecord* record, const List* emitters) {
    PradarRecord& r = *record;
    if (r.contacts == nullptr || emitters == nullptr) return 0;
    // For an index outside the table the record keeps its last centre and scale, at first those
    // given to init_pradar.
    if (cockpit_layout_index >= 0 && cockpit_layout_index < 5) {
        const PradarLayout& l = pradar_layouts[cockpit_layout_index];
        r.centre_x = l.centre_x;
        r.centre_y = l.centre_y;
        r.scale = l.scale;
    }
    const WorldData* owner = object_data(r.owner) != nullptr ? world_data(r.owner) : nullptr;
    if (owner == nullptr) return 0;
    const Symbol* const guidance_activity = getsym("guidance_activity");
    int32_t result = 0;
    for (const ListNode* n = emitters->next; n != emitters; n = n->next) {
        // Items of this list are object ids, whereas those of r.contacts are pointers.
        const auto unit = static_cast<int32_t>(n->item);
        const BaseData* at = object_data(unit) != nullptr ? base_data(unit) : nullptr;
        if (at == nullptr || common_record(unit) == nullptr) continue;
        const Vector d{at->x - owner->base.x, at->y - owner->base.y, at->z - owner->base.z};
        // The length is approximate, so the edge of the range is too; a unit measured at exactly
        // the range is left out.
        if (approx_length_3d(d) >= r.range) continue;
        result = update_contact(r, unit, *owner, *at, guidance_activity);
    }
    // Runs after the walk, so contacts listed in this update already carry a fresh last_seen.
    purge_contacts(r);
    return result;
}

void free_pradar(PradarRecord* record) {
    if (record->contacts == nullptr) return;
    for (ListNode* n = record->contacts->next; n != record->contacts; n = n->next)
        delete reinterpret_cast<PradarContact*>(n->item);
    list_free(record->contacts);
    // Makes a second call harmless and lets update_pradar and draw_pradar_panel return early on a
    // freed record.
    record->contacts = nullptr;
}

void free_pradar_pictures() {
    if (launch_warning != nullptr) free_SUR_surface(launch_warning);
    launch_warning = nullptr;
    warning_loaded = false;
}

void draw_pradar_contact(int32_t x, int32_t y, int32_t symbol_type, int32_t guidance_state, int32_t launch_blink) {
    // Leaves before the launch warning as well, so a contact placed off the screen doesn't show
    // it.
    if (x < 0 || y < 0 || x >= graphics_state.config.width || y >= graphics_state.config.height) return;
    if (sFontEntry* entry = find_font(PRADAR_FONT)) current_font = entry->font;
    const sColour green{PRADAR_GREEN & 0xFF, (PRADAR_GREEN >> 8) & 0xFF, (PRADAR_GREEN >> 16) & 0xFF,
                        PRADAR_GREEN >> 24};
    // Each symbol centred on its own picture (the lock mark is larger).
    auto centred = [&](char letter) {
        const sGlyph* g = current_font != nullptr ? font_glyph(current_font, letter) : nullptr;
        if (g == nullptr) return;
        // Subtracting top and half the height puts the middle of the glyph's picture on y: with
        // top 3 and height 10 it is drawn at y - 8.
        draw_glyph(x - g->width / 2, y - g->top - g->height / 2, letter, &green);
    };
    centred(pradar_symbol(symbol_type));
    if (guidance_state == 2 || guidance_state == 3) centred('K');
    if (launch_blink != 0 && launch_warning != nullptr)
        blit_whole_surface(launch_warning, nullptr, PRADAR_WARNING_X, PRADAR_WARNING_Y, 0);
}

void draw_pradar_panel(const PradarRecord* record) {
    if (record->alert == 0 || record->contacts == nullptr) return;
    for (const ListNode* n = record->contacts->next; n != record->contacts; n = n->next) {
        const auto* c = reinterpret_cast<const PradarContact*>(n->item);
        // After a change of layout, contacts stay hidden until an update places them on the new
        // screen.
        if (c->layout == cockpit_layout_index)
            draw_pradar_contact(c->x, c->y, c->symbol_type, c->guidance_state, c->launch_blink);
    }
}
