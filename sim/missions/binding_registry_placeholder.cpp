// Stand-in for the tutorial's registry of control bindings: one record per
// record type and control, kept so that a run can be checked.
#include "sim/controls/placeholder_log.h"

void register_control_binding(const ControlBinding& binding) {
    auto& records = placeholder_world.bindings;
    for (const ControlBinding& r : records)
        if (r.type == binding.type && r.control == binding.control) return;
    records.push_back(binding);
}

void unregister_control_bindings(int32_t type, const Symbol* control) {
    auto& records = placeholder_world.bindings;
    std::erase_if(records, [&](const ControlBinding& r) {
        return (type == 0 || r.type == type) && (control == nullptr || r.control == control);
    });
}
