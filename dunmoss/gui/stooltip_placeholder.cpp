// sToolTip stands here as a plain region under its own name until the tool
// tip's own behaviour is built.
#include "dunmoss/gui/sregion.h"

ClassRecord* class_stooltip = nullptr;

void setup_stooltip_class() {
    class_stooltip = create_class(sizeof(ClassRecord), "sToolTip", sizeof(RegionData), class_sregion);
}
