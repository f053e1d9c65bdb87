#pragma once
// The campaign of one running game: its world tables as the campaign reads
// them, the world map's side, the party and map-event pools and the script
// engine's campaign neighbour over them. The game's owner makes one for each
// new game, binds it as the game object's party pool before parties.txt is
// read, and destroys it (before the game object) when the game ends.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "campaign/party/campaign_scalars.h"
#include "campaign/game/campaign_script_host.h"
#include "campaign/party/campaign_state.h"
#include "campaign/game/module_campaign_world.h"
#include "campaign/map/map_scene.h"
#include "campaign/movement/campaign_world_map.h"
#include "campaign/time/map_time.h"
#include "campaign/upkeep/daily_upkeep.h"
#include "module/loading/new_game.h"
#include "script/host/script_host.h"

namespace hm {

class game;

// The module's world map as one game leaves it to the next game of the run:
// map.txt read and prepared for travel, and the map's scene with its terrain
// blocks, which are built once a run.
struct kept_world_map {
  // The map.txt it was read from: a game of another module reads its own.
  std::string path;
  world_map map;
  map_scene scene;
};

class campaign_game final : public game_party_pool {
 public:
  explicit campaign_game(game& g);
  ~campaign_game() override;
  campaign_game(const campaign_game&) = delete;
  campaign_game& operator=(const campaign_game&) = delete;

  // parties.txt into the party pool (the short party form).
  void read_module_parties(text_reader& reader, int troop_count) override;
  // The player's party and troop of the campaign.
  void mark_player_party(std::int32_t party_id) override;
  std::vector<party_summary> active_parties() const override;

  // Makes this campaign the script engine's campaign neighbour, until
  // remove_script_host or the destructor puts the previous one back.
  void install_script_host();
  void remove_script_host();
  // Runs the module's game_start script once per campaign (the first time it
  // is called), with this campaign installed.
  void run_game_start();

  // --- the world map, in the launch's order ---
  // Reads the module's map.txt (fatal when missing or broken); nothing once
  // the map scene stands, nor when the run's previous game left its map
  // (taken over instead).
  void load_map_data();
  // Prepares the map for movement (face grid, edge costs, regions); nothing
  // once the map scene stands.
  void init_map();
  // The map's scene (terrain built once, kept on a rebuild), every active
  // party placed on the map, the tracks set on it, the troops refreshed and,
  // the first time in a campaign, game_start run.
  void build_map_scene();
  // The world map this game leaves to the run's next game: its own once its
  // scene was built, else the one it was handed and never took; null when
  // neither.
  std::unique_ptr<kept_world_map> take_world_map();

  // The map a previous game of the run left, for load_map_data to take.
  std::unique_ptr<kept_world_map> kept_map;
  // The file this game's map was read from (by it or by an earlier game).
  std::string map_path;

  game& world_game;
  module_campaign_world world;
  campaign_world_map map;
  map_scene scene;
  campaign_state state;
  // What a saved game carries beside the pools and the game object.
  campaign_scalars scalars;
  campaign_script_host campaign_host;
  // The world map frame's time words.
  map_time_state time;

  // One frame of campaign time on the world map (dt real seconds), with the
  // party's evening report and morning training.
  void advance_map_time(float dt, bool ctrl_held);
  // Eases the map's light by a (0..1) towards the colours of the hour and
  // the weather.
  void light_map(float a);
  // The tracks the player has spotted (every track with reveal-all) made
  // anew into the track entity's one mesh.
  void rebuild_tracks();
  // The upkeep's texts in the current language and its lines on the
  // message log.
  static upkeep_voice voice();

 private:
  bool installed_ = false;
  script_campaign_host* previous_host_ = nullptr;
};

}  // namespace hm
