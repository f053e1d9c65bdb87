/*
 * Runs every statement block the loaded module holds through one checker and collects what it
 * finds as module findings: scripts, each menu's own block and its options' conditions and
 * consequences, triggers, simple triggers, dialog conditions and consequences, mission template
 * triggers and presentation triggers. check_block sets the file, line, block name and statement
 * index that each finding then carries, and checks unknown numbers, flagged brackets, unbalanced
 * blocks, calls to scripts past the table, each parameter's own tag and what operand_uses says
 * each parameter must name. Menus and dialog states get whole-record checks, then
 * find_record_mistakes and the slaughtered horse check add their findings last. The checker's
 * file_lines cache is handed to the record checks, so each file is read once.
 */
#include "tools/module_findings.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "engine/core/stream.h"
#include "module/base/module_paths.h"
#include "module/base/module_settings.h"
#include "module/loading/game.h"
#include "module/records/game_menu.h"
#include "module/records/item_kind.h"
#include "module/records/mission_template.h"
#include "module/records/presentation_table.h"
#include "module/records/script_table.h"
#include "module/troops/troop.h"
#include "script/dialog/conversation.h"
#include "script/interpreter/block_sources.h"
#include "script/interpreter/interpreter.h"
#include "script/program/defined_opcodes.h"
#include "script/program/operand.h"
#include "script/program/operation.h"
#include "script/host/script_host.h"
#include "tools/module_file_lines.h"
#include "tools/module_record_findings.h"
#include "tools/operation_operands.h"

namespace hm::tools {

namespace {


// The statements below the first operation: the script call, the block
// brackets, the loops and the parameter fetches.
bool is_statement(std::uint32_t number) { return number < opcode::first_operation && !opcode_name(number).empty(); }

// "operation 1528 (troop_add_gold)": a finding names the operation as the
// module's source does, beside the number its compiled file holds.
std::string operation_text(std::uint32_t number) {
  // opcode_name gives a view with a size and data, which need not end in a zero, so its length
  // goes to %.*s instead of passing it as a plain %s.
  return format("%u (%.*s)", number, static_cast<int>(opcode_name(number).size()), opcode_name(number).data());
}

// These are the statements check_block pushes onto its stack of open blocks; only try_end pops
// one, so each loop here is closed by try_end as well.
bool opens_block(std::uint32_t number) {
  return number == opcode::try_begin || number == opcode::loop_for_range || number == opcode::loop_for_range_down ||
         number == opcode::loop_for_parties || number == opcode::loop_for_agents ||
         number == opcode::loop_for_attached_parties;
}

// How a parameter reads in a finding: "the constant 99", "register 3",
// "module string 12".
std::string operand_text(std::int64_t value) {
  // A negative value carries no tag and is printed whole, so -5 reads "the constant -5".
  if (value < 0) return format("the constant %" PRId64, value);
  const std::int64_t payload = operand_payload_of(value);
  switch (operand_tag_of(value)) {
    case operand_tag::constant: return format("the constant %" PRId64, payload);
    case operand_tag::reg: return format("register %" PRId64, payload);
    case operand_tag::global_variable: return format("global variable %" PRId64, payload);
    case operand_tag::local_variable: return format("local %" PRId64, payload);
    case operand_tag::module_string: return format("module string %" PRId64, payload);
    case operand_tag::quick_string: return format("quick string %" PRId64, payload);
    default: return format("object %" PRId64 " of tag %d", payload, operand_tag_of(value));
  }
}

// Registers, locals and global variables hold values known only when the code runs, so
// check_script_call and check_use skip their bounds checks for such a parameter.
bool is_variable(std::int64_t value) {
  if (value < 0) return false;
  const int tag = operand_tag_of(value);
  return tag == operand_tag::reg || tag == operand_tag::global_variable || tag == operand_tag::local_variable;
}

bool is_string_tag(int tag) { return tag == operand_tag::module_string || tag == operand_tag::quick_string; }

// One table a parameter may index, worded for findings; a null file marks the register tables,
// which past_table words without a file name.
struct table {
  const char* what;    // "troop"
  const char* plural;  // "troops"
  const char* file;    // where the module keeps them
  int count;           // -1: not known to the checker
};

// The fields file_, line_, name_ and statement_ are the context of the next finding: every check
// sets them before it calls error or warning.
class checker {
 public:
  explicit checker(std::vector<module_finding>& out) : out_(out), module_(*current_script_host().module) {}

  void check_block(const char* file, const statement_block& block) {
    file_ = file;
    name_ = block.name.text();
    const block_source* source = find_block_source(block);
    line_ = source ? lines_.line_at(source->file, source->offset) : 0;
    // Indexes, not counts: whatever is left at the end is reported with statement_ moved back to
    // the statement that opened it.
    std::vector<int> open;  // the statements that opened the blocks still open
    for (int i = 0; i < block.count(); ++i) {
      statement_ = i;
      const operation_view op = block.view(i);
      const std::uint32_t word = op.opcode_word;
      const std::uint32_t number = op.opcode_bits();
      // Numbers below first_operation are statements, which the interpreter handles itself instead
      // of through an operation handler.
      if (number < opcode::first_operation) {
        if (!is_statement(number)) {
          error(format("%u is neither a statement nor an operation: the block stops here", number));
          continue;
        }
        const bool bracket = opens_block(number) || number == opcode::try_end || number == opcode::else_try;
        // The opcode word holds flag bits above the number; a bracket with any of them set is
        // reported and its parameters are not checked.
        if (bracket && word != number) {
          error(format("statement %s carries the negate or OR bit, which makes it no statement: the block stops "
                       "here",
                       operation_text(number).c_str()));
          continue;
        }
        if (opens_block(number)) {
          open.push_back(i);
        } else if (number == opcode::try_end) {
          if (open.empty())
            error("try_end closes no block");
          else
            open.pop_back();
        } else if (number == opcode::else_try && open.empty()) {
          error("else_try stands outside any try_begin .. try_end");
        } else if (number == opcode::run_script) {
          check_script_call(op);
        }
      } else if (!is_defined_opcode(number)) {
        error(format("no operation has the number %u", number));
        continue;
      } else if (!find_operation_handler(number)) {
        warning(format("operation %s is not built in this engine: it does nothing and counts as false",
                       operation_text(number).c_str()));
      }
      // First the checks any parameter gets from its tag, then what this operation wants of each
      // parameter.
      for (int p = 0; p < op.param_count; ++p) check_operand(op.params[p], p);
      for (const operand_use& use : operand_uses(number)) check_use(op, use);
    }
    for (const int at : open) {
      statement_ = at;
      error("this block is never closed with try_end");
    }
  }

  // A menu's options: a menu without any traps the player, an option with
  // no consequence does nothing when chosen.
  void check_menu(const game_menu& menu) {
    file_ = "menus.txt";
    name_ = "Game menu " + std::string(menu.id.view());
    // line_of_record finds the first line whose first token is the menu's id, or gives 0.
    line_ = lines_.line_of_record(file_.c_str(), menu.id.view());
    // Statement -1 makes finding_text write no "LINE NO" part, as a menu finding concerns the
    // record and not one statement.
    statement_ = -1;
    // A menu whose own block asks for another screen (the map, a menu) is
    // left as soon as it is built: it needs no option.
    if (menu.items.empty() && !changes_screen(menu.operations))
      error("the menu offers no option and moves to no other menu: a player who comes here cannot leave");
    for (const game_menu_item& item : menu.items) {
      if (!item.consequence.operations.empty()) continue;
      // The finding names the option's consequence block and its own line, and the next option
      // sets both again.
      name_ = item.consequence.name.text();
      line_ = lines_.line_of_record(file_.c_str(), item.id.view());
      warning(format("the option \"%s\" does nothing when chosen", std::string(item.text.view()).c_str()));
    }
  }

  void check_dialog_states(const conversation& c) {
    // Every state some line starts from; a line's output state is only fine if it closes the talk
    // or lies in this set.
    std::set<std::int32_t> starts;
    for (const dialog_line& line : c.lines) starts.insert(line.input_state);
    file_ = "conversation.txt";
    statement_ = -1;
    for (const dialog_line& line : c.lines) {
      if (line.output_state == conversation_close_state || starts.count(line.output_state)) continue;
      // A line that leaves the talk for another screen (a battle, a menu,
      // the map) needs no line after it.
      if (changes_screen(line.consequence)) continue;
      name_ = "dialog line " + std::string(line.id.view());
      line_ = lines_.line_of_record(file_.c_str(), line.id.view());
      error(format("leads to state %d, where no dialog line starts: the conversation stops with nothing to say",
                   line.output_state));
    }
  }

 private:
  // The operations that ask the game for another screen when the talk or
  // the menu is left: the conversation's exit requests, from the one back to
  // the map to the menu jump.
  static bool changes_screen(const statement_block& block) {
    for (int i = 0; i < block.count(); ++i) {
      const std::uint32_t n = block.view(i).opcode_bits();
      // The check rests on the opcode numbers: any operation numbered from exit_to_map through
      // jump_to_menu, both included, counts as leaving for another screen.
      if (n >= opcode::exit_to_map && n <= opcode::jump_to_menu) return true;
    }
    return false;
  }

  void check_script_call(const operation_view& op) {
    if (op.param_count == 0) {
      error("call_script names no script");
      return;
    }
    const std::int64_t script = op.params[0];
    // A script number held in a variable is only known at run time.
    if (is_variable(script)) return;
    const int count = module_.script_count();
    // With 40 scripts in scripts.txt, the constant 40 gives "calls script 40, which does not
    // exist: scripts.txt has 40 (0 to 39)"; a string or other tag is named by operand_text
    // instead.
    if (script < 0 || operand_tag_of(script) != operand_tag::constant || script >= count) {
      const std::string named = script >= 0 && operand_tag_of(script) == operand_tag::constant
                                    ? std::to_string(script)
                                    : operand_text(script);
      error(format("calls script %s, which does not exist: scripts.txt has %d (0 to %d); the call fails and the "
                   "rest of the block is skipped",
                   named.c_str(), count, count - 1));
    }
  }

  // What any parameter may name whatever the operation: registers, locals,
  // global variables and strings have tables of their own.
  void check_operand(std::int64_t value, int p) {
    // Negative values have no tag; check_use judges them against what the operation takes.
    if (value < 0) return;
    const std::int64_t payload = operand_payload_of(value);
    switch (operand_tag_of(value)) {
      case operand_tag::reg:
        // Registers are numbered from 0, so a payload equal to script_register_count is already
        // one past the last.
        if (payload >= script_register_count)
          error(format("parameter %d names register %" PRId64 ": there are registers 0 to %d", p, payload,
                       script_register_count - 1));
        break;
      case operand_tag::local_variable:
        if (payload >= script_local_count)
          error(format("parameter %d names local %" PRId64 ": a block has locals 0 to %d", p, payload,
                       script_local_count - 1));
        break;
      case operand_tag::global_variable:
        if (payload >= global_variable_limit)
          error(format("parameter %d names global variable %" PRId64 ": there are at most %d", p, payload,
                       global_variable_limit));
        break;
      case operand_tag::module_string:
        // Strings are bounded here whatever the operation wants; check_use only decides whether a
        // string may stand there at all.
        past_table(p, payload, {"module string", "module strings", "strings.txt", module_.module_string_count()});
        break;
      case operand_tag::quick_string:
        past_table(p, payload,
                   {"quick string", "quick strings", "quick_strings.txt", module_.quick_string_count()});
        break;
      default:
        break;
    }
  }

  // A count of -1 means past_table never reports, as for tableau materials; lvalue gives an empty
  // table, which check_use handles before it reads one.
  table table_of(operand_kind kind) const {
    switch (kind) {
      case operand_kind::troop: return {"troop", "troops", "troops.txt", module_.troop_count()};
      case operand_kind::faction: return {"faction", "factions", "factions.txt", module_.faction_count()};
      case operand_kind::item_kind: return {"item kind", "item kinds", "item_kinds1.txt", module_.item_kind_count()};
      case operand_kind::scene: return {"scene", "scenes", "scenes.txt", module_.scene_count()};
      case operand_kind::quest: return {"quest", "quests", "quests.txt", module_.quest_count()};
      case operand_kind::menu: return {"game menu", "game menus", "menus.txt", module_.menu_count()};
      case operand_kind::mission_template:
        return {"mission template", "mission templates", "mission_templates.txt", module_.mission_template_count()};
      case operand_kind::party_template:
        return {"party template", "party templates", "party_templates.txt", module_.party_template_count()};
      case operand_kind::map_icon: return {"map icon", "map icons", "map_icons.txt", module_.map_icon_count()};
      case operand_kind::presentation:
        return {"presentation", "presentations", "presentations.txt", module_.presentation_count()};
      case operand_kind::mesh: return {"mesh", "meshes", "meshes.txt", module_.mesh_count()};
      case operand_kind::scene_prop:
        return {"scene prop", "scene props", "scene_props.txt", module_.scene_prop_kind_count()};
      case operand_kind::particle_system:
        return {"particle system", "particle systems", "particle_systems.txt", module_.particle_system_count()};
      case operand_kind::sound: return {"sound", "sounds", "sounds.txt", module_.sound_count()};
      case operand_kind::tableau: return {"tableau material", "tableau materials", "tableau_materials.txt", -1};
      case operand_kind::string_register:
      case operand_kind::string:
        // A plain constant where a string is taken indexes the string registers, so it is bounded
        // by the register count.
        return {"string register", "string registers", nullptr, script_register_count};
      case operand_kind::position_register:
        return {"position register", "position registers", nullptr, script_register_count};
      case operand_kind::lvalue: break;
    }
    return {"", "", nullptr, -1};
  }

  void check_use(const operation_view& op, const operand_use& use) {
    const int p = use.param;
    const table t = table_of(use.kind);
    // A parameter the operation reads but the statement lacks is reported once; nothing else about
    // it is checked.
    if (p >= op.param_count) {
      error(format("operation %s needs parameter %d (%s), which is missing: it reads 0 there",
                   operation_text(op.opcode_bits()).c_str(), p,
                   use.kind == operand_kind::lvalue ? "where it stores its result" : t.what));
      return;
    }
    const std::int64_t value = op.params[p];
    // A result can only be stored into a register, local or global variable; any other value is
    // reported whatever the operand kind.
    if (use.kind == operand_kind::lvalue) {
      if (!is_variable(value))
        error(format("parameter %d is where the operation stores its result: it takes a register, a local or a "
                     "global variable, not %s",
                     p, operand_text(value).c_str()));
      return;
    }
    if (is_variable(value)) return;
    // Below 0 is reported only for tables with a file; for the register tables a negative value
    // passes without a finding.
    if (value < 0) {
      if (t.file)
        error(format("parameter %d names %s %" PRId64 ": there is none below 0", p, t.what, value));
      return;
    }
    const int tag = operand_tag_of(value);
    // Module and quick strings fit only an operand of kind string; their bounds were checked in
    // check_operand.
    if (is_string_tag(tag)) {
      if (use.kind != operand_kind::string)
        error(format("parameter %d takes a %s, not %s", p, t.what, operand_text(value).c_str()));
      return;
    }
    // Constants and object tags alike are bounded by their payload: with 100 troops in troops.txt,
    // troop 100 gives "past the table: troops.txt holds 100 troops (0 to 99)".
    past_table(p, operand_payload_of(value), t);
  }

  void past_table(int p, std::int64_t id, const table& t) {
    // An unknown count passes any id, and so does any id below the count.
    if (t.count < 0 || id < t.count) return;
    if (!t.file)
      error(format("parameter %d names %s %" PRId64 ": there are %s 0 to %d", p, t.what, id, t.plural, t.count - 1));
    else if (t.count == 0)
      error(format("parameter %d names %s %" PRId64 ", but %s holds no %s", p, t.what, id, t.file, t.plural));
    else
      error(format("parameter %d names %s %" PRId64 ", past the table: %s holds %d %s (0 to %d)", p, t.what, id,
                   t.file, t.count, t.plural, t.count - 1));
  }

  // The fields go in module_finding's order: warning flag, file, line, block name, statement
  // index, message.
  void error(std::string message) { out_.push_back({false, file_, line_, name_, statement_, std::move(message)}); }
  void warning(std::string message) { out_.push_back({true, file_, line_, name_, statement_, std::move(message)}); }

  std::vector<module_finding>& out_;
  const script_module_host& module_;
  std::string file_;
  int line_ = 0;
  std::string name_;
  int statement_ = -1;

 public:
  file_lines lines_;
};

}  // namespace

// Messages longer than 511 characters are cut off, since vsnprintf stops at the buffer's end; an
// encoding failure gives an empty string.
std::string format(const char* text, ...) {
  char out[512];
  std::va_list args;
  va_start(args, text);
  const int n = std::vsnprintf(out, sizeof out, text, args);
  va_end(args);
  return n < 0 ? std::string() : std::string(out);
}

std::string finding_text(const module_finding& f) {
  std::string text = f.file + (f.line > 0 ? ", line " + std::to_string(f.line) : "") + ": " + f.block + ": " + f.message;
  if (f.statement >= 0) text += "; LINE NO: " + std::to_string(f.statement);
  return text;
}

std::vector<module_finding> find_module_mistakes(const game& g) {
  // Called first, before any check_block asks find_operation_handler whether an operation is
  // built.
  install_script_operations();
  std::vector<module_finding> out;
  checker c(out);
  for (const script& s : g_script_table.scripts) c.check_block("scripts.txt", s.block);
  for (const game_menu& menu : g_game_menus) {
    c.check_block("menus.txt", menu.operations);
    for (const game_menu_item& item : menu.items) {
      c.check_block("menus.txt", item.condition);
      c.check_block("menus.txt", item.consequence);
    }
    // The menu's blocks are checked first, then the menu as a record; check_menu sets its own
    // context, so that order is not needed for it.
    c.check_menu(menu);
  }
  for (const trigger& t : g.triggers.triggers) {
    c.check_block("triggers.txt", t.conditions);
    c.check_block("triggers.txt", t.consequences);
  }
  // The interval scripts' triggers follow the file's own; they call scripts
  // already checked above.
  for (const simple_trigger& t : g.simple_triggers.triggers) c.check_block("simple_triggers.txt", t.block);
  for (const dialog_line& line : g_conversation.lines) {
    c.check_block("conversation.txt", line.condition);
    c.check_block("conversation.txt", line.consequence);
  }
  // The states are checked once over all lines, after the lines' blocks.
  c.check_dialog_states(g_conversation);
  for (const mission_template& m : g_mission_templates) {
    for (const trigger& t : m.triggers.triggers) {
      c.check_block("mission_templates.txt", t.conditions);
      c.check_block("mission_templates.txt", t.consequences);
    }
  }
  for (const presentation_record& p : g_presentation_table.presentations)
    for (const simple_trigger& t : p.triggers.triggers) c.check_block("presentations.txt", t.block);
  // The records' own references: the loaders keep any number there.
  for (module_finding& f : find_record_mistakes(g, c.lines_)) out.push_back(std::move(f));
  // A horse slaughtered in the food slot becomes this record whatever it is:
  // anything but goods puts a sword or a shield on the party's table.
  if (g_module_settings.disable_food_slot == 0 &&
      slaughtered_horse_kind < static_cast<int>(g_item_kinds.size())) {
    const item_kind& k = g_item_kinds[static_cast<std::size_t>(slaughtered_horse_kind)];
    if (k.type() != item_type::goods)
      out.push_back({true, "item_kinds1.txt", c.lines_.line_of_record("item_kinds1.txt", k.id.view()),
                     "item kind " + std::string(k.id.view()), -1,
                     format("a horse slaughtered in the food slot becomes kind %d, and this one is not goods "
                            "(type %d, not %d): keep the module's meat in that record",
                            slaughtered_horse_kind, k.type(), item_type::goods)});
  }
  return out;
}

}  // namespace hm::tools
