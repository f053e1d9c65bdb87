#pragma once
// The Data folder read as one step of the module's start, above the tables it
// fills and the terrain generator it hands them to.

namespace hm {

// Reads the five Data files into the global tables, in the order item
// modifiers, flora kinds, ground specs, skyboxes, mission types, hands the
// flora and ground kinds to the terrain generator, then runs load_actions. A file that cannot be opened is fatal "Unable to open %s".
void load_data_files();

}  // namespace hm
