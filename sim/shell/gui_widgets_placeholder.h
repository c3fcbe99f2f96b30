// What the shell calls of the GUI text entry widget.
#pragma once

#include <cstdint>
