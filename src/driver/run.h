// One analysis run in the working directory, stage after stage.
#pragma once

namespace qt {

// Rebases the positions on the first marker and sets one analysis point per
// marker (points, npoint, loc1) and the shared-segment result Hsim.
void set_points();

// The whole run; returns the exit status.
int run();

}  // namespace qt
