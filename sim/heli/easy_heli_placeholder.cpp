// Stand-in for the simplified flight model until it is built: the EASY_HELI
// field and the parameter set's tables; `player_fly` and the widget's other
// messages are not declared, so they answer 0 and the helicopter stays put.
#include "sim/heli/easy_heli.h"

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"

EasyHeliParams simple_flight_params{};
int32_t easyheli_collective = 0;

void setup_easyheli_widget(ClassRecord* object_class, int32_t offset) {
    if (object_class == nullptr) stop("Unable to setup widget at %s:%d: class is NULL", __FILE__, __LINE__);
    if (!declare_field(object_class, "EASY_HELI", offset))
        stop("Unique name %s already assigned in %s (check %s:%d)", "EASY_HELI", object_class->name, __FILE__,
             __LINE__);
}

void read_easyheli_params(const char*, EasyHeliParams*) {}

EasyHeliData* easyheli_data(int32_t id) {
    static Symbol* name = getsym("EASY_HELI");
    return static_cast<EasyHeliData*>(get_field(id, name));
}
