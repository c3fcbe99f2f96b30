// The helicopter's letter receivers in network play's letter table.
#include "sim/heli/countermeasures.h"
#include "sim/network/letter_receivers.h"

void register_heli_letter_receivers() { register_letter_receiver(REARM_LETTER, rearm_letter_handler); }
