// The engine's own host expands module texts over the running game: the script
// state's registers and the player troop as the hosts and the game database
// name it.
#include "script/state/script_text_source.h"

#include <gtest/gtest.h>

#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "script/support/fake_script_host.h"

namespace hm {
namespace {

class names final : public troop_name_source {
 public:
  bool troop_names(int troop, ruv_string& name, ruv_string& identifier) const override {
    if (troop != 4) return false;
    name = "Stored Name";
    identifier = "trp_player";
    return true;
  }
};

TEST(TextTokens, FormatTextUsesTheScriptStateAndThePlayerTroop) {
  test::fake_script_host fake;
  fake.campaign.player_troop_id = 4;
  fake.module.troop_records[4].flags = 0x21;  // type 1 in the low four bits
  names troop_names;
  set_troop_name_source(&troop_names);
  // The default engine member: the real expander.
  const script_host saved = set_script_host({&fake.module, &fake.campaign, &fake.mission, &fake.ui, &fake.render, nullptr});

  g_script_state.registers[2] = 3;
  g_script_state.string_registers[3] = "the mill";
  EXPECT_EQ(format_text("At {s{reg2}}, {playername} met {his/her} {reg2} men.^{***}Done").view(),
            "At the mill, Stored Name met her 3 men.\nDone");

  fake.module.translations["trp_player"] = "Translated";
  fake.module.troop_records[4].flags = 0x10;
  EXPECT_EQ(format_text("{playername} {his/her}").view(), "Translated his");

  // Without a player troop, or without the game's troop names, the name is empty.
  fake.campaign.player_troop_id = -1;
  EXPECT_EQ(format_text("[{playername}] {sir/madam}").view(), "[] sir");
  fake.campaign.player_troop_id = 4;
  set_troop_name_source(nullptr);
  EXPECT_EQ(format_text("[{playername}]").view(), "[]");

  set_script_host(saved);
}

}  // namespace
}  // namespace hm
