#pragma once
// The module checker's look at a loaded module's code: the mistakes a module
// maker cannot see when the game runs, because the game goes on past them
// without a word (a call to a script that does not exist fails its block
// quietly; a troop past the table is a script error only when that line runs,
// far from where the effect shows). Each finding names the module file and
// its line, the block and the statement, as the interpreter's own errors do.
// The lines are known for a module loaded while the blocks' places were kept
// (keep_block_sources).
#include <string>
#include <vector>

namespace hm {
class game;
}

namespace hm::tools {

struct module_finding {
  // A warning is what may be meant (an option that does nothing); anything
  // else is a mistake.
  bool warning = false;
  std::string file;    // "scripts.txt"
  int line = 0;        // the file's line of the block or record; 0 when not known
  std::string block;   // "script: give_gold"
  int statement = -1;  // the statement's number in its block; -1 for the block or record as a whole
  std::string message;
};

// printf into a string, for the findings' messages (cut at 511 characters).
std::string format(const char* text, ...) __attribute__((format(printf, 1, 2)));

// "<file>, line <line>: <block>: <message>; LINE NO: <statement>" (without the
// file's line when it is not known, and without the statement for a finding
// about a whole block or record).
std::string finding_text(const module_finding& f);

// Every finding in the code of the loaded module (scripts, game menus,
// triggers, simple triggers, dialog lines, mission templates and
// presentations), and in its records' references into other tables and into
// the resources (module_record_findings.h), against the tables of the module
// and of the game `g` the module's world files were read into. The running
// script host's module neighbour answers the table sizes.
std::vector<module_finding> find_module_mistakes(const game& g);

}  // namespace hm::tools
