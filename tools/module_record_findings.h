#pragma once
// The module checker's look at the loaded records' references: the ids a
// module file holds that point into another table (a troop of a party
// template, a template's faction, an item a mission template hands out) and
// the resources it names (a map icon's mesh, a particle system's). The
// loaders keep these as read, and the game meets them only in play, where it
// passes over one that points nowhere (a stack without its men, a party drawn
// without its figure) or stops far from the file that holds it. Each finding
// names the file and the line where the record begins.
#include <string_view>
#include <vector>

#include "tools/module_findings.h"

namespace hm {
class game;
class party_pool;
}  // namespace hm

namespace hm::tools {

class file_lines;

// The references of the records of the module's files and of the world
// files read into `g`.
std::vector<module_finding> find_record_mistakes(const game& g, file_lines& lines);

// The parties of parties.txt as a new game read them into `pool` (before
// module code ran and changed them): their templates, factions and icons.
std::vector<module_finding> find_party_mistakes(const party_pool& pool, const game& g);

// The warnings the loaders wrote to the log (`log`, the log's text) about
// what they passed over, each ending with the file and line it was read at
// ("... (Modules/Sample/skins.txt, line 12)"): a skin's voice that names no
// sound, a hair texture a face texture names that the skin lacks.
std::vector<module_finding> find_load_warnings(std::string_view log);

}  // namespace hm::tools
