#pragma once
// The world map's host for picture tests: the running campaign, in which no
// time passes and no encounter starts; quick saves are only counted.
#include "campaign/game/campaign_game.h"
#include "ui/world_map/world_map_window.h"

namespace hm::test {

class still_world_map_host final : public world_map_host {
 public:
  explicit still_world_map_host(campaign_game& c) : c_(c) {}
  campaign_game* campaign() override { return &c_; }
  bool start_player_encounter() override { return false; }
  void advance(float) override {}
  void quick_save() override { ++quick_saves; }
  int quick_saves = 0;

 private:
  campaign_game& c_;
};

}  // namespace hm::test
