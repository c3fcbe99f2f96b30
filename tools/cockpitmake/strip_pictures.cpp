// The split cockpit's strip pictures: the 21 strip pieces of the three
// screen widths, the attitude bezels and the compass card.
#include "tools/cockpitmake/cockpitmake.h"

namespace cockpitmake {

void write_strip_pictures(const std::string& dir) { static_cast<void>(dir); }

}  // namespace cockpitmake
