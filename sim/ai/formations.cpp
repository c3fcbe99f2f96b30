/*
 * Keeps the formations in one file-local list of separately allocated records, so a pointer given
 * out by a lookup or an append stays valid while the list grows, until the list is cleared.
 */
#include "sim/ai/formations.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {
std::vector<std::unique_ptr<Formation>> formations;
}

int32_t formation_count() { return static_cast<int32_t>(formations.size()); }

Formation* formation_at(int32_t i) {
    if (i < 0 || i >= formation_count()) return nullptr;
    return formations[static_cast<size_t>(i)].get();
}

const Formation* find_formation(const char* name) {
    if (name == nullptr) return nullptr;
    // Of two records with the same name, the one appended first is found.
    for (const auto& f : formations)
        if (std::strncmp(f->name, name, sizeof f->name) == 0) return f.get();
    return nullptr;
}

Formation* append_formation(const Formation& formation) {
    formations.push_back(std::make_unique<Formation>(formation));
    return formations.back().get();
}

void free_formations() { formations.clear(); }
