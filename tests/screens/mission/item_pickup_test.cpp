// Taking an item from the ground: which slot it goes into and what is left
// on the ground in its place.
#include "screens/mission/item_pickup.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/support/combat_fixtures.h"
#include "mission/support/recording_services.h"
#include "module/records/item_kind.h"

namespace hm {
namespace {

// Indices into g_item_kinds; the types array in SetUp lists one value per kind in this same order,
// and kind_count sizes the table.
enum : int { sword, arrows, shield, bow, javelins, kind_count };

// The tests use word as shots used for arrows and javelins (equal to max_ammo means spent) and as
// hit points for shields.
item make(int kind, int word = 0) {
  item it;
  it.kind = kind;
  it.word = static_cast<std::uint32_t>(word);
  return it;
}

class ItemPickup : public ::testing::Test {
 protected:
  void SetUp() override {
    g_item_kinds.assign(kind_count, item_kind());
    // Each kind gets its flags from the matching entry, so reordering the enum without this array
    // pairs the wrong values.
    const int types[kind_count] = {2, 5, 7, 8, 10};
    for (int k = 0; k < kind_count; ++k) g_item_kinds[static_cast<std::size_t>(k)].flags = static_cast<std::uint64_t>(types[k]);
    // With these caps, arrows at word 30 and javelins at word 3 are spent slots, while 10 arrows
    // or 1 javelin still leave shots.
    g_item_kinds[arrows].max_ammo = 30;
    g_item_kinds[javelins].max_ammo = 3;
    // The pickup's spawned items go through these services; TearDown detaches them before the
    // fixture's members are destroyed.
    m.set_services(&services);
    // The agent stands with its feet at z 0, so a dropped item's z of 0.1 is measured from the
    // ground.
    agent& a = spawn_standing_agent(m, agent_kind_human, 0, vec3(1.0f, 2.0f, 0.0f));
    index = a.index;
    // Unknown keys come back unchanged, which is why the failed pickup records the raw
    // "ui_unable_to_take".
    msg.text = [](const char* key) -> std::string {
      if (std::string(key) == "ui_picking_up") return "Picking up %s.";
      if (std::string(key) == "ui_dropping_picking_up") return "Dropping %s, picking up %s.";
      return key;
    };
    msg.add = [this](const std::string& t, std::uint32_t) { messages.push_back(t); };
    // Names carry the kind number: item0 is the sword, item1 the arrows, item3 the bow.
    msg.item_name = [](const item& it) { return "item" + std::to_string(it.kind); };
  }
  void TearDown() override {
    m.set_services(nullptr);
    g_item_kinds.clear();
  }

  agent& who() { return *m.get_agent(index); }
  // Fills the four slots, padding with empty items, and sets the wielded pair as weapon slot then
  // shield slot, with -1 meaning none.
  void equip(std::vector<item> slots, int weapon, int shield_slot) {
    for (std::size_t i = 0; i < 4; ++i) who().equipment[i] = i < slots.size() ? slots[i] : item();
    who().wielded_slots = {weapon, shield_slot};
  }
  // The items left on the ground (kind 6 instances), by item kind.
  std::vector<int> dropped() {
    std::vector<int> out;
    for (const scene_prop_instance& p : m.scene_prop_instances)
      if (p.kind == prop_kind_spawned_item) out.push_back(p.id);
    return out;
  }

  recording_services services;
  mission m;
  int index = -1;
  pickup_messages msg;
  std::vector<std::string> messages;
};

// Slot 1 is the first empty one; the bow placed there also becomes the wielded weapon.
TEST_F(ItemPickup, AnEmptySlotTakesTheItem) {
  equip({make(sword)}, 0, -1);
  ASSERT_TRUE(pick_up_or_drop_item(m, index, make(bow), msg));
  EXPECT_EQ(who().equipment[1].kind, bow);
  EXPECT_EQ(who().wielded_slots[0], 1);
  EXPECT_EQ(messages, (std::vector<std::string>{"Picking up item3."}));
  EXPECT_TRUE(dropped().empty());
}

// The taken item adds to what he carries, the dropped one no longer weighs:
// a sword (1.5) and a bow (1.0) weigh 2.5; four swords (6.0) with one given
// up for the bow weigh 5.5.
TEST_F(ItemPickup, HisLoadIsWorkedOutAgain) {
  g_item_kinds[sword].weight = 1.5f;
  g_item_kinds[bow].weight = 1.0f;
  equip({make(sword)}, 0, -1);
  who().equipment_weight = 1.5f;
  ASSERT_TRUE(pick_up_or_drop_item(m, index, make(bow), msg));
  EXPECT_FLOAT_EQ(who().equipment_weight, 2.5f);
  equip({make(sword), make(sword), make(sword), make(sword)}, 0, -1);
  who().equipment_weight = 6.0f;
  ASSERT_TRUE(pick_up_or_drop_item(m, index, make(bow), msg));
  EXPECT_FLOAT_EQ(who().equipment_weight, 5.5f);
}

// Word 30 equals the quiver's max_ammo of 30, so the old quiver is replaced in slot 2 and nothing
// lands on the ground.
TEST_F(ItemPickup, ASpentQuiverIsReplacedWithoutADrop) {
  equip({make(sword), make(bow), make(arrows, 30), make(shield, 50)}, 1, 3);
  ASSERT_TRUE(pick_up_or_drop_item(m, index, make(arrows), msg));
  EXPECT_EQ(who().equipment[2].word, 0u);
  EXPECT_TRUE(dropped().empty());
}

TEST_F(ItemPickup, AQuiverWithArrowsLeftIsDropped) {
  equip({make(sword), make(bow), make(arrows, 10), make(shield, 50)}, 1, 3);
  ASSERT_TRUE(pick_up_or_drop_item(m, index, make(arrows), msg));
  EXPECT_EQ(who().equipment[2].kind, arrows);
  EXPECT_EQ(who().equipment[2].word, 0u);
  EXPECT_EQ(dropped(), (std::vector<int>{arrows}));
  EXPECT_EQ(messages, (std::vector<std::string>{"Dropping item1, picking up item1."}));
  // Left at the agent, a little above its feet.
  EXPECT_FLOAT_EQ(m.scene_prop_instances.back().current_frame.origin.z, 0.1f);
}

// The weapon at slot 0 would point the choice at slot 1, but the shield at 0 hit points is taken
// first instead.
TEST_F(ItemPickup, ABrokenShieldSlotIsTakenFirst) {
  equip({make(sword), make(bow), make(arrows, 10), make(shield, 0)}, 0, 3);
  ASSERT_TRUE(pick_up_or_drop_item(m, index, make(shield, 80), msg));
  EXPECT_EQ(who().equipment[3].hit_points(), 80);
  EXPECT_TRUE(dropped().empty());
}

// The first pickup leaves nothing on the ground, so after the second the only dropped item is the
// shield with 2 hit points.
TEST_F(ItemPickup, TheWieldedShieldIsDroppedOnlyWithMoreThanOneHitPoint) {
  equip({make(sword), make(bow), make(arrows, 10), make(shield, 1)}, 0, 3);
  ASSERT_TRUE(pick_up_or_drop_item(m, index, make(shield, 80), msg));
  EXPECT_TRUE(dropped().empty());
  equip({make(sword), make(bow), make(arrows, 10), make(shield, 2)}, 0, 3);
  ASSERT_TRUE(pick_up_or_drop_item(m, index, make(shield, 80), msg));
  EXPECT_EQ(dropped(), (std::vector<int>{shield}));
}

// Props are not cleared between the two pickups, so the final size of 1 is the first javelin drop;
// the spent javelins add none.
TEST_F(ItemPickup, AThrownWeaponIsDroppedOnlyWithShotsLeft) {
  equip({make(sword), make(bow), make(javelins, 1), make(shield, 50)}, 2, 3);
  ASSERT_TRUE(pick_up_or_drop_item(m, index, make(sword), msg));
  EXPECT_EQ(who().equipment[2].kind, sword);
  EXPECT_EQ(dropped(), (std::vector<int>{javelins}));
  // Spent javelins are a spent slot: taken first and gone.
  equip({make(sword), make(bow), make(javelins, 3), make(shield, 50)}, 0, 3);
  ASSERT_TRUE(pick_up_or_drop_item(m, index, make(bow), msg));
  EXPECT_EQ(who().equipment[2].kind, bow);
  EXPECT_EQ(dropped().size(), 1u);
}

TEST_F(ItemPickup, TheSlotAfterTheWeaponSkipsTheShield) {
  const struct {
    int weapon, shield_slot, expected;
  } rows[] = {{0, 3, 1}, {0, 1, 2}, {3, 0, 1}, {2, 3, 0},
               // Nothing wielded (-1) stands before slot 0.
               {-1, -1, 0}, {-1, 3, 0}, {-1, 0, 1}};
  for (const auto& r : rows) {
    equip({make(sword, 0), make(sword, 0), make(sword, 0), make(sword, 0)}, r.weapon, r.shield_slot);
    EXPECT_EQ(choose_pickup_slot(who(), make(arrows)), r.expected) << r.weapon << " " << r.shield_slot;
  }
}

// With his hands empty (a walk: nothing wielded) and every slot full, the
// item still goes in, into slot 0, and a weapon taken becomes the one he
// wields. Only a wielded slot no agent can have takes nothing.
TEST_F(ItemPickup, WithNothingWieldedTheFirstSlotTakesTheItem) {
  // Every slot is full and nothing is wielded, so slot 0 is chosen and its sword is dropped.
  equip({make(sword), make(bow), make(arrows, 10), make(shield, 50)}, -1, -1);
  ASSERT_TRUE(pick_up_or_drop_item(m, index, make(arrows), msg));
  EXPECT_EQ(who().equipment[0].kind, arrows);
  EXPECT_EQ(who().wielded_slots, (std::array<int, 2>{-1, -1}));
  EXPECT_EQ(dropped(), (std::vector<int>{sword}));
  EXPECT_EQ(messages, (std::vector<std::string>{"Dropping item0, picking up item1."}));

  equip({make(sword), make(bow), make(arrows, 10), make(shield, 50)}, -1, -1);
  ASSERT_TRUE(pick_up_or_drop_item(m, index, make(bow), msg));
  EXPECT_EQ(who().equipment[0].kind, bow);
  EXPECT_EQ(who().wielded_slots[0], 0);

  messages.clear();
  // Slot 4 lies past the four slots, so the pickup fails and the arrows' word of 10 stays
  // untouched.
  equip({make(sword), make(bow), make(arrows, 10), make(shield, 50)}, 4, -1);
  EXPECT_FALSE(pick_up_or_drop_item(m, index, make(arrows), msg));
  EXPECT_EQ(messages, (std::vector<std::string>{"ui_unable_to_take"}));
  EXPECT_EQ(who().equipment[2].word, 10u);
}

}  // namespace
}  // namespace hm
