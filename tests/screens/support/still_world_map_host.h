#pragma once
// The world map's host for picture tests: the running campaign, in which no
// time passes and no encounter starts; quick saves and conversations asked
// for are only counted.
#include <cstdint>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "screens/world_map/world_map_window.h"

namespace hm::test {

class still_world_map_host final : public world_map_host {
 public:
  explicit still_world_map_host(campaign_game& c) : c_(c) {}
  campaign_game* campaign() override { return &c_; }
  bool start_player_encounter() override { return false; }
  void advance(float) override {}
  void quick_save() override { ++quick_saves; }
  void set_up_conversation(std::int32_t troop, std::int32_t, std::int32_t, std::int32_t) override {
    conversation_troops.push_back(troop);
  }
  void forget_edit_selection() override { ++selections_forgotten; }
  int quick_saves = 0;
  int selections_forgotten = 0;
  std::vector<std::int32_t> conversation_troops;

 private:
  campaign_game& c_;
};

}  // namespace hm::test
