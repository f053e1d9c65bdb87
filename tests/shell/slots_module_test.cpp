// The sample with the scripts of tests/modules/slots/: its game_start, after
// the sample's own, sets slot 7 of a troop, a party, a faction, a scene, a
// party template, a quest and an item kind, reads each back into a register,
// and tests each with the equal and at-least conditions (registers 47 and 48
// count the tests that held where they should and where they should not).
// The game's new game runs it; what it left is read from the game's records.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "shell/support/started_game.h"

using namespace hm;

namespace {

namespace fs = std::filesystem;

class SlotsModule : public test::started_game {
 protected:
  static void SetUpTestSuite() {
    prepare_data = [](const fs::path& data) {
      fs::copy_file(fs::path(HOOFMARCH_SOURCE_DIR) / "tests" / "modules" / "slots" / "scripts.txt",
                    data / "Modules" / "Sample" / "scripts.txt", fs::copy_options::overwrite_existing);
    };
    started_game::SetUpTestSuite();
    prepare_data = nullptr;
  }
};

TEST_F(SlotsModule, ANewGamesScriptKeepsItsSlotsOnEveryKindOfRecord) {
  const script_host& host = current_script_host();
  ASSERT_NE(host.module, nullptr);
  ASSERT_NE(host.campaign, nullptr);
  struct row {
    const char* kind_name;
    script_record_kind kind;
    int id;
    std::int64_t value;
    int reg;
  };
  const row rows[] = {
      {"troop", script_record_kind::troop, 1, 1001, 40},
      {"party", script_record_kind::party, 0, 1002, 41},
      {"faction", script_record_kind::faction, 1, 1003, 42},
      {"scene", script_record_kind::scene, 0, 1004, 43},
      {"party template", script_record_kind::party_template, 0, 1005, 44},
      {"quest", script_record_kind::quest, 0, 1006, 45},
      {"item kind", script_record_kind::item_kind, 1, 1007, 46},
  };
  for (const row& r : rows) {
    const script_record_data* data = r.kind == script_record_kind::party ? host.campaign->party_record_data(r.id)
                                                                          : host.module->record_data(r.kind, r.id);
    ASSERT_NE(data, nullptr) << r.kind_name;
    EXPECT_EQ(data->slots.get(7), r.value) << r.kind_name;
    // The slots beside it were never set.
    EXPECT_EQ(data->slots.get(6), 0) << r.kind_name;
    EXPECT_EQ(g_script_state.registers[static_cast<std::size_t>(r.reg)], r.value) << r.kind_name;
  }
  // Equal to the value and at least one below it: seven times; at least one
  // above it: never.
  EXPECT_EQ(g_script_state.registers[47], 7);
  EXPECT_EQ(g_script_state.registers[48], 0);
}

}  // namespace
