// The file layer: roots, paths and file handles (plain files or archive
// members).
#pragma once

void read_wfm_mode();
int fileio_setup();
void fileio_tidyup();
