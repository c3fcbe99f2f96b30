// The object system: classes, messages and objects addressed by id.
#pragma once

void setup_objects();
