#pragma once
// The world map window (7): the campaign map in a 3D view under a bar of
// buttons (camp, reports, quests, inventory, character, party; the terrain
// editor's in edit mode), with the time and date lines at the bar's right
// end and the paused and waiting notices. Each frame it advances the
// campaign through its host, moves the camera, draws the parties' icons
// where they stand, and sends the player's party where the player clicks.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/random.h"
#include "engine/resource/particle_system.h"
#include "render/entity/render_view.h"
#include "render/scene/strategic_entity.h"
#include "widgets/windows/game_window.h"
#include "screens/world_map/map_camera.h"

namespace hm {

class campaign_game;
struct party;
class mesh;
class mesh_view_widget;
struct map_icon;
class widget;
struct mesh_light;

// What the window needs of the layers above it.
// Filled by shell/screen_hosts.cpp (application_world_map_host).
class world_map_host {
 public:
  virtual ~world_map_host() = default;
  // The running campaign; null when none runs.
  virtual campaign_game* campaign() = 0;
  // Starts the player's encounter when the player's party has become a side
  // of a battle on the map: the module's encounter scripts run and the
  // dispatcher opens the encounter's menu or the meeting screen. True when it
  // started one (the window has then switched).
  virtual bool start_player_encounter() = 0;
  // Advances the campaign by a frame of real time (its clock and the parties'
  // movement).
  virtual void advance(float seconds) = 0;
  // Saves into the current slot, telling the player so.
  virtual void quick_save() = 0;
  // Sets up a conversation with the troop (its seed, its party, -1 for none)
  // in its scene, before the conversation window opens over the map.
  virtual void set_up_conversation(std::int32_t troop, std::int32_t seed, std::int32_t party, std::int32_t kind) = 0;
  // The scene editor's selection is emptied: the objects it named belong to
  // the scene left behind.
  virtual void forget_edit_selection() = 0;
};

// The UI key of the time of day at hour h of the day (0..24).
const char* time_of_day_key(float hour);

class world_map_window final : public top_level_window {
 public:
  world_map_window();
  ~world_map_window() override;

  void build() override;
  void frame(float seconds) override;
  void leave() override;
  void queue_scene(std::uint32_t width, std::uint32_t height) override;
  // The camera's place kept with a saved game: the target, the follow
  // velocity, the heading, the pitch and the distance, as nine floats.
  void write_state(binary_stream& s) override;
  void read_state(binary_stream& s) override;

  void set_host(world_map_host* h) { host = h; }
  world_map_host* host = nullptr;

  // A click at a ground point: the player's party goes there when the point's
  // ground is linked to the party's own; a click on another party makes the
  // player's party go for it. False when nothing was ordered.
  bool order_player_to_point(float x, float y, int face);
  bool order_player_to_party(std::int32_t party_id);
  // The context menu of a party (-1 closes it): the party's name in its
  // label colour over the rows module code gave it, the highlighted row red.
  // A new menu opens over the party; a refresh keeps its place.
  void show_party_context_menu(std::int32_t party_id);
  // Opens the menu for the party when module code gives it any row.
  bool open_party_context_menu(std::int32_t party_id);
  // Serves the open menu for a mouse at `mouse` with `released` set on a
  // release over the map: only a row the mouse is over acts.
  void serve_context_menu(const ui_vec2& mouse, bool released);
  bool context_menu_open = false;
  std::int32_t context_party = -1;
  std::int32_t highlighted_item = -1;
  // The menu's lower-left corner in interface space and its size.
  ui_vec2 menu_corner;
  ui_vec2 menu_size;

  // What the mouse points at: the nearest of the parties and the map events
  // (battles or ships, by slot) in sight under it, at most one of the two
  // set (-1 none); the player's own battles are not among the events.
  struct map_hover {
    std::int32_t party = -1;
    std::int32_t event = -1;
  };
  // The entity under the mouse, and the ground point and face under it.
  map_hover entity_under_mouse(vec3* ground, int* face) const;
  // The track (index in the campaign's list) the mouse points at among those
  // the player has spotted (all with reveal-all), -1 none; `ground` is the
  // ground point under the mouse when `ground_hit`.
  std::int32_t track_under_mouse(const vec3& ground, bool ground_hit) const;
  // A click on a battle makes the player's party go for its first side; on a
  // ship, go aboard it.
  bool order_player_to_event(std::int32_t slot);

  // The tooltip of what is under the mouse (kind 1 a party, 3 a track by
  // its index, 0 the ground, which shows none): rebuilt when it changes, else once a second.
  void make_map_tooltip(int kind, std::int32_t id);
  // The overlay over a world point in the view.
  void place_tooltip(const vec3& at);
  // Where the tooltip was last placed, to place it again when the view
  // changes its shape.
  vec3 tooltip_anchor_;
  bool tooltip_placed_ = false;
  std::int32_t tooltip_kind = -1;
  std::int32_t tooltip_id = -1;
  // Real seconds since the tooltip and the menu were last rebuilt.
  float tooltip_timer = 0.0f;
  float menu_timer = 0.0f;
  // Set while the mouse turns the camera: a right release then opens no menu.
  bool mouse_turn = false;
  // Set once the mouse moved while the right button was held, until the
  // button is pressed again: the release that ends a drag, which the
  // interface hears a frame after the button, is no click on a party.
  bool dragged_since_right_press = false;

  container* bar = nullptr;
  widget* terrain_button = nullptr;
  widget* camp_button = nullptr;
  widget* reports_button = nullptr;
  widget* quests_button = nullptr;
  widget* inventory_button = nullptr;
  widget* character_button = nullptr;
  widget* party_button = nullptr;
  widget* time_line = nullptr;
  widget* date_line = nullptr;
  mesh_view_widget* map_view = nullptr;
  widget* paused_notice = nullptr;
  widget* wait_notice = nullptr;
  // The parties' and battles' floating labels, over the map and under the
  // bar; it takes no mouse events, so clicks reach the map.
  container* label_layer = nullptr;
  // The label of a party (by id) or of a battle (by event slot, negated - 1).
  std::unordered_map<std::int32_t, widget*> labels;
  // A fixed place's label stands on this mesh, larger than its text by a
  // margin (in text heights) on every side.
  static constexpr const char* label_outline_mesh = "map_legend_outline";
  static constexpr float label_outline_margin = 0.3f;
  // Any other label stands on the outline's mesh in this fainter colour.
  static constexpr std::uint32_t label_band_colour = 0x80000000u;
  static constexpr const char* label_band_name = "map_label_band";
  map_camera camera;
  // The camera follows the followed party (the player's unless told).
  bool camera_follow = true;
  // Edit mode's Ctrl+T: the player's party's position goes to the log each
  // frame.
  bool show_position = false;
  std::int32_t followed_party = -1;
  // A party that the next build follows in place of the player's (the notes'
  // "show on map"); -1 for none. Taken by that build.
  std::int32_t follow_on_entry = -1;
  float icon_scale = 1.0f;
  // Squared distance from the camera within which a party's idle figure
  // moves.
  static constexpr float idle_animation_distance_squared = 2000.0f;
  // The draws of the figures' walking steps, apart from the campaign's: the
  // figures step only where they are drawn and as often as frames come, so
  // from the shared sequence they would make a game in a window, or at
  // another frame rate, play differently from the same game without one.
  random_stream figure_draws{0x2F6B1D35u};

 private:
  // The tests' own way in: they look at the figures the window draws
  // (tests/screens/support/world_map_window_access.h).
  friend struct world_map_window_access;

  void sync_party_icons();
  void sync_labels();
  void update_clock_lines();
  // Keeps the compass in the lower left of the view.
  void place_compass();
  // Shows the map's marker over the point the player's party rides to.
  void place_marker();
  // The sound listener at the camera.
  void place_sound_listener();
  // The camera's outputs: the view's camera, the map scene's haze for the
  // weather and the distance, and where the scene is seen from.
  void apply_camera();
  // Gives the camera its view window for a display of that many pixels
  // (nothing while the map view has no pixels); true when the window changed.
  bool fit_camera(std::uint32_t width, std::uint32_t height);
  // Draws the map's shadow passes over what the map scene holds now, in the
  // light of its sun now: on entering (the passes may last have drawn a
  // battle; passes already on the map's scene are kept then) and at the
  // start of every frame (`frame_start`).
  void ready_map_shadows(bool frame_start);
  void read_camera_keys(float seconds);
  // The requests scripts and the upkeep left for the map, each served in its
  // turn of the frame; true when one opened another window (the frame ends).
  // The question box's answer goes to the module's map triggers.
  void serve_question_answer();
  // A screen a map script asked for: a game menu, a presentation, a notes
  // page.
  bool serve_screen_change();
  bool serve_pending_notice();
  bool serve_pending_conversation();
  // The bar's terrain and quests buttons, which come before the notices and
  // the encounter, and the others, which come after them.
  bool serve_first_buttons(bool resting);
  bool serve_other_buttons(bool resting);
  void map_input_frame();
  // The player's party chasing a party goes on while the party is in sight,
  // and rides to where it was last seen once it is not.
  void keep_up_pursuit();
  map_camera::inputs camera_inputs() const;

  struct party_icon {
    std::int32_t icon = -1;
    // How opaque it is drawn this frame; 0 not at all.
    float alpha = 1.0f;
    std::unique_ptr<mesh> figure;
    // The party's second icon (a banner over a town), drawn with the figure;
    // 0 or below: none.
    std::int32_t second_icon = 0;
    std::unique_ptr<mesh> second_figure;
    // The step of its walk the figure shows; held while the map stands still.
    float walk_step = 1.0f;
    hm::frame placement = hm::frame::identity();
    // The party's (or the battle's) entity on the map, at the placement,
    // with the body a click meets placed there too; each frame it is made
    // visible (1) while the player sees it, else hidden (0), and only a
    // visible one is drawn or picked.
    std::unique_ptr<strategic_entity> map_entity;
    // The emitters module code hung on the party: the kinds as the party
    // lists them, and one emitter each, following the party.
    std::vector<std::int32_t> particle_kinds;
    std::vector<std::unique_ptr<particle_system_instance>> particles;
  };
  void render_faded(party_icon& shown);
  // How high over its feet a party's or a battle's label stands: a little
  // over the top of its figures as drawn.
  static float label_height_over(const party_icon& shown);
  // The highest screen point (the least y, 0 at the view's top) of a party's
  // or a battle's figures as drawn, raised by the label's gap; false when no
  // point of them is in front of the camera.
  bool figure_screen_top(const party_icon& shown, float& top) const;
  // Builds the party's figure and second figure from their map icons, each
  // given to its icon's triggers to dress (tableaus on banners). An icon
  // whose mesh the resources lack gives no figure (the party shows its label
  // alone), and the log says so once for that icon.
  void build_party_figures(party_icon& shown, const party& p, std::int32_t party_id);
  std::unique_ptr<mesh> dressed_icon_mesh(map_icon& record, std::int32_t party_id, const hm::frame* turn, float scale);
  // The map icons (by id) whose missing mesh the log has told of.
  std::unordered_map<std::string, bool> told_icon_meshes_;
  // Sizes a label to its text and a margin round it.
  void fit_label_box(widget& w, const std::string& text, float text_height);
  // The walking figure's and the idle figure's vertex animation this frame.
  void animate_party_figures(party_icon& shown, const party& p, bool map_still);
  // A step of a map figure's walk: 100 + 40 u, u drawn from figure_draws.
  float walk_step_time();
  // Moves the party emitters on by a frame's seconds.
  void advance_party_particles(float seconds);
  std::unordered_map<std::int32_t, party_icon> icons_;
  // Battles on the map by event slot.
  std::unordered_map<std::int32_t, party_icon> battle_icons_;
  std::int32_t shown_menu_item_ = -1;
  // Where the open menu was placed (over its party).
  ui_vec2 menu_anchor_;
  std::int32_t shown_menu_party_ = -1;
  render_view view_;
  std::vector<std::unique_ptr<mesh_light>> lights_;
};

}  // namespace hm
