// Stand-in until the file layer exists.
#include "dunmoss/files/fileio.h"

void read_wfm_mode() {}
int fileio_setup() { return 1; }
void fileio_tidyup() {}
