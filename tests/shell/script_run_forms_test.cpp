// The executor runs a block over its compiled form, and statement by statement
// whenever a debugger is installed; the two must play the same game. Every
// block of the sample module (its scripts, the game's triggers and simple
// triggers, the menus, the dialog lines, the event blocks of presentations,
// map icons, item kinds and scene props, and the mission templates'
// triggers) and every script of the tests' own module is run in one order on a new
// game, once each way, and after every block the outcomes are compared: the
// block's result, the registers, the game as a save holds it (global
// variables, slots, troops, parties), the random sequence, the message list
// and the log.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "campaign/save/save_game.h"
#include "tests/campaign/support/save_bytes.h"
#include "engine/core/random.h"
#include "engine/core/stream.h"
#include "module/records/game_menu.h"
#include "module/records/item_kind.h"
#include "module/records/map_icon.h"
#include "module/records/mission_template.h"
#include "module/records/presentation_table.h"
#include "module/records/scene_prop.h"
#include "module/records/script_table.h"
#include "script/dialog/conversation.h"
#include "script/interpreter/executor.h"
#include "script/state/script_state.h"
#include "script/support/quiet_debugger.h"
#include "shell/support/started_game.h"
#include "widgets/widget/ui_manager.h"

using namespace hm;

namespace {

using test::quiet_debugger;

struct named_block {
  std::string name;
  statement_block* block;
  std::int32_t context;
};

// What a block left behind.
struct outcome {
  bool result = false;
  std::array<std::int64_t, script_register_count> registers{};
  std::vector<std::string> string_registers;
  std::vector<float> positions;
  std::int64_t trigger_result = 0;
  std::string result_string;
  std::string saved;
  std::uint32_t random = 0;
  std::vector<std::string> messages;
  std::string log;
};

std::string file_tail(const std::filesystem::path& path, std::uintmax_t from) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the registers and the text state held before any run: a new game
// keeps them, so the second way starts from the same.
struct register_state {
  std::array<std::int64_t, script_register_count> registers{};
  std::array<hm::frame, script_register_count> positions{};
  std::array<ruv_string, script_register_count> strings;
  ruv_string result_string;
  std::int64_t trigger_result = 0, trigger_param_1 = 0, trigger_param_2 = 0;

  void take() {
    registers = g_script_state.registers;
    positions = g_script_state.position_registers;
    strings = g_script_state.string_registers;
    result_string = g_script_state.result_string;
    trigger_result = g_script_state.trigger_result;
    trigger_param_1 = g_script_state.trigger_param_1;
    trigger_param_2 = g_script_state.trigger_param_2;
  }
  void put_back() const {
    g_script_state.registers = registers;
    g_script_state.position_registers = positions;
    g_script_state.string_registers = strings;
    g_script_state.result_string = result_string;
    g_script_state.trigger_result = trigger_result;
    g_script_state.trigger_param_1 = trigger_param_1;
    g_script_state.trigger_param_2 = trigger_param_2;
  }
};

class ScriptRunForms : public test::started_game {
 protected:
  static std::vector<named_block> sample_blocks() {
    std::vector<named_block> out;
    for (script& s : g_script_table.scripts)
      out.push_back({"script " + std::string(s.name.c_str()), &s.block, script_context::game_hook});
    int n = 0;
    for (trigger& t : g_game->triggers.triggers) {
      out.push_back({"trigger " + std::to_string(n) + " conditions", &t.conditions, 0});
      out.push_back({"trigger " + std::to_string(n) + " consequences", &t.consequences, 0});
      ++n;
    }
    n = 0;
    for (simple_trigger& t : g_game->simple_triggers.triggers)
      out.push_back({"simple trigger " + std::to_string(n++), &t.block, 0});
    for (game_menu& m : g_game_menus) {
      const std::string id = m.id.c_str();
      out.push_back({"menu " + id, &m.operations, script_context::game_menu});
      for (game_menu_item& item : m.items) {
        out.push_back({"menu " + id + " item " + item.id.c_str() + " condition", &item.condition,
                       script_context::game_menu});
        out.push_back({"menu " + id + " item " + item.id.c_str() + " consequence", &item.consequence,
                       script_context::game_menu});
      }
    }
    n = 0;
    for (dialog_line& line : g_conversation.lines) {
      out.push_back({"dialog " + std::to_string(n) + " condition", &line.condition,
                     script_context::dialog_condition});
      out.push_back({"dialog " + std::to_string(n) + " consequence", &line.consequence,
                     script_context::dialog_consequence});
      ++n;
    }
    // The event blocks of records: presentations, map icons, item kinds and
    // scene props.
    const auto events_of = [&out](const std::string& owner, simple_trigger_list& list, std::int32_t context) {
      int k = 0;
      for (simple_trigger& t : list.triggers)
        out.push_back({owner + " trigger " + std::to_string(k++), &t.block, context});
    };
    n = 0;
    for (presentation_record& p : g_presentation_table.presentations)
      events_of("presentation " + std::to_string(n++), p.triggers, script_context::presentation_callback);
    n = 0;
    for (map_icon& icon : g_map_icons) events_of("map icon " + std::to_string(n++), icon.triggers, 0);
    n = 0;
    for (item_kind& k : g_item_kinds) events_of("item kind " + std::to_string(n++), k.triggers, 0);
    n = 0;
    for (scene_prop& prop : g_scene_prop_kinds) events_of("scene prop " + std::to_string(n++), prop.triggers, 0);
    for (mission_template& m : g_mission_templates) {
      n = 0;
      for (trigger& t : m.triggers.triggers) {
        const std::string at = "mission " + std::string(m.id.c_str()) + " trigger " + std::to_string(n++);
        out.push_back({at + " conditions", &t.conditions, 0});
        out.push_back({at + " consequences", &t.consequences, 0});
      }
    }
    return out;
  }

  static std::vector<named_block> script_blocks(script_table& table, const std::string& module) {
    std::vector<named_block> out;
    for (script& s : table.scripts)
      out.push_back({module + " script " + std::string(s.name.c_str()), &s.block, script_context::game_hook});
    return out;
  }

  // Runs the blocks in order, each way's runs from a new game and the same
  // registers, and notes what each left.
  static std::vector<outcome> run_all(const std::vector<named_block>& blocks, bool statement_by_statement) {
    quiet_debugger debugger;
    script_debug_hook* previous = set_script_debug_hook(statement_by_statement ? &debugger : nullptr);
    std::vector<outcome> out;
    for (const named_block& b : blocks) {
      g_ui_manager.messages.log_visible = 1;
      g_ui_manager.messages.log_history.clear();
      std::error_code ec;
      const std::uintmax_t log_size = std::filesystem::file_size(home->log_file(), ec);
      outcome o;
      o.result = execute_statement_block(*b.block, b.context, 0, no_parameters, nullptr, -1);
      o.registers = g_script_state.registers;
      for (const ruv_string& s : g_script_state.string_registers) o.string_registers.emplace_back(s.c_str());
      for (const hm::frame& f : g_script_state.position_registers)
        o.positions.insert(o.positions.end(), {f.origin.x, f.origin.y, f.origin.z, f.rot.f.x, f.rot.f.y, f.rot.s.z});
      o.trigger_result = g_script_state.trigger_result;
      o.result_string = g_script_state.result_string.c_str();
      o.saved = test::save_game_bytes(*g_game, *app->campaign(), nullptr);
      o.random = random_state();
      g_ui_manager.flush_pending_messages();
      for (const ruv_string& l : g_ui_manager.messages.log_history) o.messages.emplace_back(l.c_str());
      o.log = file_tail(home->log_file(), ec ? 0 : log_size);
      out.push_back(std::move(o));
    }
    set_script_debug_hook(previous);
    return out;
  }

  // Both ways from the same new game; every difference named with its block.
  static void expect_both_ways_agree(const std::function<std::vector<named_block>()>& blocks_of_the_game) {
    register_state start;
    start.take();
    std::vector<outcome> ways[2];
    std::string start_saves[2];
    for (int way = 0; way < 2; ++way) {
      start.put_back();
      clock.now = 1'000'000'000;
      new_game();
      ASSERT_EQ(g_window_manager.top_id(), window_id::game_menu);
      // Both ways start from the same game.
      start_saves[way] = test::save_game_bytes(*g_game, *app->campaign(), nullptr);
      ways[way] = run_all(blocks_of_the_game(), way == 1);
    }
    ASSERT_EQ(start_saves[0], start_saves[1]) << "the second new game differs from the first";
    const std::vector<named_block> blocks = blocks_of_the_game();
    ASSERT_EQ(ways[0].size(), blocks.size());
    ASSERT_EQ(ways[1].size(), blocks.size());
    int differing = 0;
    for (std::size_t i = 0; i < blocks.size() && differing < 5; ++i) {
      const outcome& a = ways[0][i];
      const outcome& b = ways[1][i];
      const bool same = a.result == b.result && a.registers == b.registers &&
                        a.string_registers == b.string_registers && a.positions == b.positions &&
                        a.trigger_result == b.trigger_result && a.result_string == b.result_string &&
                        a.saved == b.saved && a.random == b.random && a.messages == b.messages && a.log == b.log;
      if (same) continue;
      ++differing;
      ADD_FAILURE() << blocks[i].name << ": result " << a.result << " / " << b.result
                    << (a.registers == b.registers ? "" : ", registers differ")
                    << (a.string_registers == b.string_registers ? "" : ", string registers differ")
                    << (a.positions == b.positions ? "" : ", position registers differ")
                    << (a.trigger_result == b.trigger_result ? "" : ", trigger result differs")
                    << (a.saved == b.saved ? "" : ", the saved game differs")
                    << (a.random == b.random ? "" : ", the random sequence differs")
                    << (a.messages == b.messages ? "" : ", messages differ") << "\nlog compiled:\n"
                    << a.log << "\nlog statement by statement:\n"
                    << b.log;
    }
  }

  static inline std::int32_t no_parameters = 0;
};

TEST_F(ScriptRunForms, EveryBlockOfTheSampleModulePlaysTheSameGameBothWays) {
  std::vector<named_block> blocks = sample_blocks();
  ASSERT_GT(blocks.size(), 100u);
  expect_both_ways_agree(sample_blocks);
}

// The tests' own module's scripts (each kind of script error and block
// error) over the sample's game, in place of the sample's scripts while they
// run: a call by number reaches the tests' own scripts.
TEST_F(ScriptRunForms, EveryScriptOfTheTestsOwnModulePlaysTheSameGameBothWays) {
  script_table own;
  {
    text_reader reader;
    const std::string path =
        (std::filesystem::path(HOOFMARCH_SOURCE_DIR) / "tests" / "modules" / "script_errors" / "scripts.txt").string();
    ASSERT_TRUE(reader.open(path));
    load_scripts(own, reader);
  }
  ASSERT_GT(own.count(), 1);
  std::swap(own, g_script_table);
  expect_both_ways_agree([] { return script_blocks(g_script_table, "tests' module"); });
  std::swap(own, g_script_table);
  map_game_script_codes(g_script_table);
}

}  // namespace
