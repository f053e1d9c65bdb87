// The sample with the scripts of tests/modules/game_start_ops/: its
// game_start, after the sample's own, works slots and position registers.
// It sets slot 7 of a troop, a party, a faction, a scene, a party template, a
// quest and an item kind, reads each back into a register, and tests each
// with the equal and at-least conditions (registers 47 and 48 count the tests
// that held where they should and where they should not). Then it sets,
// moves, turns, copies and measures position registers 10 to 17, the results
// in registers 50 to 68. Last it works the inventory slots of the discard
// pile (troop 8) and the faction, flags, points, skin and upgrades of the
// farmer (troop 1), the results in registers 70 to 76, and tests troops,
// the player's items and a quest with conditions, counting in registers 80
// and 81 those that hold and those that do not. The game's new game runs it; what it left is read
// from the game's records and the script state.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "module/loading/game.h"
#include "module/records/item_kind.h"
#include "module/troops/troop.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "shell/support/started_game.h"

using namespace hm;

namespace {

class GameStartOpsModule : public test::started_game {
 protected:
  static void SetUpTestSuite() { start_game("game_start_ops"); }
};

TEST_F(GameStartOpsModule, ANewGamesScriptKeepsItsSlotsOnEveryKindOfRecord) {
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
      {"item kind", script_record_kind::item_kind, 12, 1007, 46},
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

// Each result worked out from the operations' rules, with the fixed-point
// multiplier 100: coordinates are read and written in hundredths, moves in
// centimetres, turns in degrees.
TEST_F(GameStartOpsModule, PositionsAreSetMovedTurnedAndMeasuredAsTheGameStartsANewGame) {
  struct row {
    const char* what;
    int reg;
    std::int64_t expected;
  };
  const row rows[] = {
      // 729, 730, 731 then 726, 727, 728: (2.5, -4, 1.2) read back.
      {"x", 50, 250},
      {"y", 51, -400},
      {"z", 52, 120},
      // 725 by 90 about its own up axis turns f onto (-1, 0, 0): heading
      // atan2(1, 0) = 90.
      {"heading after the turn", 53, 90},
      // 700 then 718: the first place with the turned axes; 720 by 100 along
      // its own s, now (0, 1, 0): y -4 + 1.
      {"x after the move along s", 54, 250},
      {"y after the move along s", 55, -300},
      // 721 by 200 along the global y: -3 + 2.
      {"y after the global move", 56, -100},
      // 710: from (2.5, -4, 1.2) to (2.5, -1, 1.2), 3 x 100.
      {"distance", 57, 300},
      // 713: (2.5, -4, 1.2) is behind the identity (its f is +y); the moved
      // place is not behind the first, whose f is +y too (3 > 0).
      {"behind", 58, 1},
      {"not behind", 59, 0},
      // 741 on (3, 4, 0): 5, and the origin is left at length 1.
      {"origin length", 60, 500},
      {"origin length again", 61, 100},
      // 735, 736, 737 on the identity: unit axes.
      {"scale x", 62, 100},
      {"scale y", 63, 100},
      {"scale z", 64, 100},
      // 715: (1, 0, 0) local to the turned frame at the origin is its s,
      // (0, 1, 0).
      {"global x", 65, 0},
      {"global y", 66, 100},
      // 719 takes the first place's origin and keeps the identity's axes.
      {"copied origin x", 67, 250},
      {"kept heading", 68, 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(g_script_state.registers[static_cast<std::size_t>(r.reg)], r.expected) << r.what;
}

// Each result worked out from the troop operations' rules and the sample's
// troops: the farmer upgrades to the swordsman (3) and no further, a non-hero
// has 90 inventory places, the sample has one skin.
TEST_F(GameStartOpsModule, TroopsSlotsAndRecordsAreWorkedAsTheGameStartsANewGame) {
  ASSERT_NE(g_game, nullptr);
  struct row {
    const char* what;
    int reg;
    std::int64_t expected;
  };
  const row rows[] = {
      // 1543 puts the round shield (5) in slot 10, 1544 gives it modifier 3.
      {"slot kind", 70, 5},
      {"slot modifier", 71, 3},
      // 1534 leaves 12 arrows in slot 11.
      {"arrows left", 72, 12},
      // 1540: 90 places and the 10 slot numbers before them.
      {"slot numbers", 73, 100},
      // 1561: the farmer's first and second upgrade.
      {"first upgrade", 74, 3},
      {"second upgrade", 75, 0},
      // 1505 with 99 is held to the one skin there is.
      {"skin", 76, 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(g_script_state.registers[static_cast<std::size_t>(r.reg)], r.expected) << r.what;

  // 1535 put three caps in empty places, 1536 took two of them back.
  const troop* pile = g_game->find_troop(8);
  ASSERT_NE(pile, nullptr);
  const int cap = 6;
  int caps = 0;
  for (const item& it : pile->inventory) caps += it.kind == cap ? 1 : 0;
  EXPECT_EQ(caps, 1);
  // The farmer: faction 2 (1550), flag 0x1000 set by 1509 with 0, weapon
  // points raised by 150 and held at 99 (1525).
  const troop* farmer = g_game->find_troop(1);
  ASSERT_NE(farmer, nullptr);
  EXPECT_EQ(farmer->faction, 2);
  EXPECT_NE(farmer->flags & 0x1000u, 0u);
  EXPECT_EQ(farmer->proficiency_points, 99);
}

// 153 and 154 on the crossbowman (flag 0x4000000) and the horseman
// (0x1000000) hold, on the swordsman and the crossbowman do not; 151 holds
// for the sword 1543 put in the pile's first equipment slot, not for the
// spear; 150 holds for the bolts 1530 gave the player, not for the kind
// nobody holds (0); the quest the sample starts has status 0x100, so 200
// (bit 8) holds and 201 to 204 (bits 9 to 12) do not.
TEST_F(GameStartOpsModule, ConditionsHoldWhereTheRecordsSayAndNowhereElse) {
  EXPECT_EQ(g_script_state.registers[80], 5);
  EXPECT_EQ(g_script_state.registers[81], 0);
}

}  // namespace
