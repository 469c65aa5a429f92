#include "tree.h"

// Each program sets its variant's clock_start before anything else runs.
double sway_clock = 0.0;
