#include "campaign/game/campaign_game.h"

#include <algorithm>
#include <cmath>

#include "campaign/map/map_file.h"
#include "campaign/map/map_navigation.h"
#include "campaign/visibility/track_mesh.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"
#include "render/view/scene_view.h"
#include "engine/core/log.h"
#include "module/text/translation_table.h"
#include "script/host/script_host.h"
#include "module/base/module_paths.h"
#include "module/troops/troop_refresh.h"
#include "engine/core/stream.h"
#include "module/loading/game.h"
#include "module/loading/new_game.h"
#include "script/hooks/game_hooks.h"

namespace hm {

campaign_game::campaign_game(game& g)
    : world_game(g), world(g), state(world, map), campaign_host(state, scalars, g) {
  world.set_campaign(&state);
  map.bind(state);
  state.player_troop = g.player_troop;
}

campaign_game::~campaign_game() {
  remove_script_host();
  if (world_game.parties == this) world_game.parties = nullptr;
}

void campaign_game::read_module_parties(text_reader& reader, int troop_count) {
  state.parties.read(reader, troop_count);
}

void campaign_game::mark_player_party(std::int32_t party_id) {
  state.player_party = party_id;
  if (party* p = state.find_party(party_id)) p->flags2 |= party_flag2_player_party;
  state.player_troop = world_game.player_troop;
}

std::vector<party_summary> campaign_game::active_parties() const {
  std::vector<party_summary> out;
  const party_pool& pool = state.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    const party& p = *pool.find_active(id);
    out.push_back({p.id, p.identifier, p.name, p.custom_name != 0});
  }
  return out;
}

void campaign_game::install_script_host() {
  if (installed_) return;
  script_host host = current_script_host();
  previous_host_ = host.campaign;
  host.campaign = &campaign_host;
  set_script_host(host);
  installed_ = true;
}

void campaign_game::remove_script_host() {
  if (!installed_) return;
  installed_ = false;
  script_host host = current_script_host();
  if (host.campaign != &campaign_host) return;
  host.campaign = previous_host_;
  set_script_host(host);
}

void campaign_game::load_map_data() {
  if (map.scene_built) return;
  const std::string path = module_file_path("map.txt");
  if (kept_map && kept_map->path == path) {
    // The map stays loaded for the whole run: a later game neither reads
    // map.txt again nor builds the terrain again (its trees keep their
    // places and take no random draws); build_map_scene makes only the
    // game's own entities anew.
    map.map = std::move(kept_map->map);
    scene = std::move(kept_map->scene);
    map_path = std::move(kept_map->path);
    kept_map.reset();
    map.scene_built = true;
    return;
  }
  kept_map.reset();
  map.map = world_map{};
  map_path = path;
  load_map_file(path, map.map);
}

void campaign_game::init_map() {
  if (map.scene_built) return;
  hm::init_map(map.map);
  // The map's collision world, with the map's faces as its ground.
  if (!scene.scene) scene.create(map.map);
}

void campaign_game::build_map_scene() {
  // The campaign clock is the started or loaded game's now: the word about
  // an empty food slot waits for an hour of it.
  time.food_message_timer.reset();
  scene.build(map.map);
  state.loot_troop = world_game.loot_troop();
  // The map opens in the light of its hour, not fading in from black.
  light_map(1.0f);
  party_pool& pool = state.parties;
  int placed = 0;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    if (party* p = pool.find_active(id)) {
      map.create_map_entity(*p);
      ++placed;
    }
  }
  log_line("parties added.\n");
  // Ship events on the map, and the tracks on the faces under them.
  for (int slot = 0; slot < state.events.slot_count(); ++slot) {
    map_event* e = state.events.get(slot);
    if (e != nullptr && e->state != 0 && map.travel) check_ship_position(*map.travel, *e);
  }
  // Saves keep no frames: a loaded game's tracks are placed anew before
  // they are first drawn.
  for (map_track& t : map.tracks) set_track_frame(map.map, t);
  rebuild_tracks();
  refresh_all_troops(world_game.troops, world_game.player_troop);
  map.scene_built = true;
  log_line("World map: " + std::to_string(map.map.faces.size()) + " faces, " + std::to_string(placed) +
           " parties placed.\n");
  run_game_start();
}

std::unique_ptr<kept_world_map> campaign_game::take_world_map() {
  if (!map.scene_built || !scene.terrain_built) return std::move(kept_map);
  auto out = std::make_unique<kept_world_map>();
  out->path = map_path;
  out->map = std::move(map.map);
  out->scene = std::move(scene);
  map.map = world_map{};
  map.scene_built = false;
  return out;
}

void campaign_game::run_game_start() {
  install_script_host();
  hm::run_game_start(world_game);
}

upkeep_voice campaign_game::voice() {
  upkeep_voice v;
  v.translate = [](const char* key) { return g_translation_table.get_string_by_id(key); };
  v.message = [](std::string_view text, std::uint32_t colour) {
    if (script_ui_host* ui = current_script_host().ui) ui->add_message_line(text, colour);
  };
  return v;
}

void campaign_game::advance_map_time(float dt, bool ctrl_held) {
  // The evening's report waits for the world map's next frame; the
  // morning's training speaks to the message log.
  auto report = [this] {
    // The evening check also settles the player's debts: gold never stays
    // below 0 past it.
    if (troop* t = world_game.find_troop(state.player_troop); t && t->gold < 0) t->gold = 0;
    ruv_string title;
    ruv_string body;
    if (!check_party_limits(state, voice(), title, body)) return;
    time.notice_title = title;
    time.notice_body = body;
    time.notice_pending = 1;
  };
  auto training = [this] { process_training(state, voice()); };
  auto nothing_to_eat = [] {
    const upkeep_voice v = voice();
    v.message(v.translate("ui_party_has_nothing_to_eat").view(), 0xFFDD4444u);
  };
  map_time_context c{world_game, state, scalars, map, time, report, training, [this] { rebuild_tracks(); },
                     nothing_to_eat, {}};
  hm::advance_map_time(c, dt, ctrl_held);
  // A frozen map stands still altogether: its figures, its light and its water.
  if (time.time_frozen != 0) return;
  const float seconds = std::max(dt, 0.0f);
  if (scene.scene) scene.scene->update_entities(seconds);
  light_map(std::min(0.9f * seconds, 1.0f));
  scene.scroll_water(seconds);
}

void campaign_game::rebuild_tracks() {
  if (!scene.track_mesh) return;
  rebuild_track_mesh(state, map.tracks, *scene.track_mesh, time.reveal_all != 0);
  if (scene.track_entity) scene.track_entity->set_bounding_radius(track_entity_radius);
}

void campaign_game::light_map(float a) {
  const float hour = std::fmod(static_cast<float>(std::max(campaign_hours(world_game), 0.0)), 24.0f);
  const bool pixel_shaders = g_scene_view.pixel_shaders;
  update_map_lighting(scene,
                      map_light_targets(is_map_daytime(hour), scalars.cloud_amount, scalars.haze_amount, pixel_shaders),
                      a, pixel_shaders);
}

}  // namespace hm
