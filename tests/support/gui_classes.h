// Class records live for the whole run and a new object set-up forgets
// them: tests that set the GUI classes up again keep the old records here,
// so that they stay reachable. Header only.
#pragma once

#include <initializer_list>
#include <vector>

#include "dunmoss/gui/gui.h"

namespace gui_classes {

inline void retire(std::initializer_list<ClassRecord*> more = {}) {
    static auto* kept = new std::vector<ClassRecord*>;
    for (ClassRecord* c : {class_base, class_world, class_mobile, class_database, class_gui_database,
                           class_gui_manager, class_gui_base, class_mouse, class_font, class_sound, class_graphic,
                           class_sregion, class_stooltip}) {
        kept->push_back(c);
    }
    kept->insert(kept->end(), more);
}

}  // namespace gui_classes
