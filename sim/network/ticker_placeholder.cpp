// Stand-in for the message ticker: pausing keeps the message shown.
#include "sim/controls/placeholder_log.h"

void ticker_remember_message() { placeholder_world.ticker_saved = placeholder_world.ticker_current; }
void ticker_restore_message() { placeholder_world.ticker_current = placeholder_world.ticker_saved; }
