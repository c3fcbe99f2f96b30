// The shared animation files: one loaded surface per file name for every
// Animation with ":share_anim", counted by its users. Names are kept whole.
#include <strings.h>

#include <string>

#include "dunmoss/gui/widgets_local.h"
#include "dunmoss/runtime/fatal.h"

namespace {

// Lets animations that name the same file share one loaded surface. add_anim adds a use to the
// record it finds, or loads the picture for a first request; remove_anim takes a use away and
// frees surface and record with the last one. init_guianim_list has to run before either, since
// both stop the program when there is no list.
struct SharedAnim {
    sSurface* surface;
    int32_t uses;
    std::string file;
};

List* guianim_list = nullptr;  // of SharedAnim*

constexpr const char* NO_LIST = "You need to initialise the guianim shared file list BEFORE you use it!!!!";

// Records are found by the file name alone, without regard to case.
ListNode* find_shared(const char* file) {
    // The list is circular and its head holds no item, so reaching the head again ends the search.
    for (ListNode* n = guianim_list->next; n != guianim_list; n = n->next) {
        if (strcasecmp(reinterpret_cast<SharedAnim*>(n->item)->file.c_str(), file) == 0) return n;
    }
    return nullptr;
}

}  // namespace

void init_guianim_list() {
    if (guianim_list == nullptr) guianim_list = list_new();
}

void tidy_guianim_list() {
    if (guianim_list == nullptr) return;
    while (list_count(guianim_list) > 0) delete reinterpret_cast<SharedAnim*>(list_pop_first(guianim_list));
    list_free(guianim_list);
    guianim_list = nullptr;
}

// Path and size count only for the first request; later ones get the surface as it was loaded
// then.
sSurface* add_anim(const char* file, FilePath* path, const GuiRect& source) {
    if (guianim_list == nullptr) stop(NO_LIST);
    if (file == nullptr) file = "";
    if (ListNode* n = find_shared(file)) {
        auto* shared = reinterpret_cast<SharedAnim*>(n->item);
        ++shared->uses;
        return shared->surface;
    }
    sSurface* surface = gui_load_picture(path, file, source.width, source.height);
    if (surface == nullptr) stop("Animation: add_anim failed to allocate new surface");
    list_append(reinterpret_cast<ListItem>(new SharedAnim{surface, 1, file}), guianim_list);
    return surface;
}

void remove_anim(const char* file) {
    if (guianim_list == nullptr) stop(NO_LIST);
    if (file == nullptr) file = "";
    ListNode* n = find_shared(file);
    if (n == nullptr) stop("Animation: remove_anim failed to match <%s>", file);
    auto* shared = reinterpret_cast<SharedAnim*>(n->item);
    // After two adds, the first removal leaves one use and returns; the second reaches 0 and frees
    // the picture.
    if (--shared->uses > 0) return;
    gui_free_picture(shared->surface);
    list_remove_node(n);
    delete shared;
}
