// A game saved and loaded by the running program: saved from the in-game
// menu's path into the documents folder, left for the main menu, loaded back
// through the save and load window and the launch, and then it plays on as
// the game that was never saved does (the same state, frame after frame, for
// the same random draws). A broken slot file is refused and the main menu
// stays.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/save/save_game.h"
#include "tests/campaign/support/save_bytes.h"
#include "engine/app/input_state.h"
#include "engine/resource/mesh.h"
#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "engine/settings/ruv_config.h"
#include "module/base/module_settings.h"
#include "module/loading/game.h"
#include "platform/input/key_codes.h"
#include "platform/gpu/null_device.h"
#include "platform/window/window.h"
#include "shell/game_application.h"
#include "shell/support/shell_test_support.h"
#include "shell/support/started_game.h"
#include "widgets/widget/ui_manager.h"
#include "screens/menus/front_menus.h"
#include "screens/menus/menu_window_host.h"
#include "widgets/widget/container.h"
#include "screens/inventory/inventory_window.h"
#include "screens/party/party_window.h"
#include "screens/world_map/world_map_window.h"
#include "screens/menus/save_load_window.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

// Where two saves first differ (npos when they are the same).
std::size_t first_difference(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return i;
  }
  return a.size() == b.size() ? std::string::npos : n;
}

// The engine's resources are loaded once a process: the tests share one
// application, each starting from a running game.
class SavedGame : public test::started_game {
 protected:
  void SetUp() override {
    ASSERT_NE(app, nullptr);
    // A test that left the game for the main menu: a new game, up to its
    // first menu.
    if (!app->campaign() && g_window_manager.top_id() == window_id::main_menu) {
      app->start_new_game();
      for (int i = 0; i < 20 && g_window_manager.top_id() != window_id::game_menu; ++i) frame();
    }
    ASSERT_NE(app->campaign(), nullptr);
  }
  // The game as the bytes of its save.
  std::string state() { return test::save_game_bytes(*g_game, *app->campaign(), nullptr); }
  // Plays n frames from a fixed random sequence; the state after each.
  std::vector<std::string> play(int n) {
    random_seed(98);
    std::vector<std::string> states;
    for (int i = 0; i < n; ++i) {
      frame();
      states.push_back(state());
    }
    return states;
  }
  void restore(int slot) { restore_saved_game(slot); }
  // A window opened from the map with saving allowed, as the in-game menu
  // and its Save as open; null when it is not there.
  template <class W>
  static W* open_from_the_map(int id, int return_to) {
    app->state_hosts->words.no_autosave = 1;
    g_window_manager.set_window(window_id::world_map);
    auto* w = dynamic_cast<W*>(g_window_manager.window(id));
    if (!w) return nullptr;
    w->return_window = return_to;
    g_window_manager.set_window(id);
    return w;
  }
};

TEST_F(SavedGame, ALoadedGamePlaysOnAsTheGameThatWasNeverSaved) {
  ASSERT_EQ(current_menu_host().save_game(2, nullptr), 0);
  const std::filesystem::path file = home->path() / "documents" / "Hoofmarch Savegames" / "Sample" / "sg02.sav";
  ASSERT_TRUE(std::filesystem::exists(file));
  const std::string saved = test::read_text(file);
  EXPECT_EQ(first_difference(state(), saved), std::string::npos);
  // The game's next frame, then thirty more.
  random_seed(99);
  frame();
  const std::string next = state();
  const std::vector<std::string> never_saved = play(30);
  // The world waits while its menu is up: no campaign time passes and the
  // world's triggers do not run, so the game stands as it stood after its
  // next frame.
  ASSERT_EQ(first_difference(never_saved.back(), next), std::string::npos);

  restore(2);
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  ASSERT_NE(app->campaign(), nullptr);
  EXPECT_EQ(app->campaign()->scalars.current_slot, 2);
  // The loaded game after the launch's last frame is the saved game after
  // its next frame.
  EXPECT_EQ(first_difference(state(), next), std::string::npos);
  // The loaded game goes on on the world map, the game never saved in its
  // menu: the map's campaign time stands still here so that both play the
  // same frames.
  app->campaign()->time.time_frozen = 1;
  const std::vector<std::string> loaded = play(30);
  app->campaign()->time.time_frozen = 0;
  ASSERT_EQ(loaded.size(), never_saved.size());
  for (std::size_t i = 0; i < loaded.size(); ++i)
    ASSERT_EQ(first_difference(loaded[i], never_saved[i]), std::string::npos) << "frame " << i;
}

// A new game takes the first slot that holds no file, so that its saves never
// write over a game the player kept (the backup holds one version only); with
// all nine taken it has none, and its save fails, leaving every slot as it was.
TEST_F(SavedGame, ANewGameSavesIntoTheFirstFreeSlotNeverOverAnother) {
  namespace fs = std::filesystem;
  const fs::path folder = home->path() / "documents" / "Hoofmarch Savegames" / "Sample";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const auto slot = [&folder](int n) { return folder / ("sg0" + std::to_string(n) + ".sav"); };
  const auto kept = [](int n) { return "another game " + std::to_string(n); };
  const auto new_game = [this] {
    app->leave_game();
    g_window_manager.set_window(window_id::main_menu);
    app->start_new_game();
    for (int i = 0; i < 20 && g_window_manager.top_id() != window_id::game_menu; ++i) frame();
  };
  for (int n : {0, 1, 3}) std::ofstream(slot(n), std::ios::binary) << kept(n);
  new_game();
  ASSERT_NE(app->campaign(), nullptr);
  EXPECT_EQ(app->campaign()->scalars.current_slot, 2);
  // The saves the game makes by itself (the autosave, Save and exit) go into
  // its slot.
  ASSERT_EQ(current_menu_host().save_game(-1, nullptr), 0);
  EXPECT_TRUE(fs::exists(slot(2)));
  for (int n : {0, 1, 3}) EXPECT_EQ(test::read_text(slot(n)), kept(n)) << n;

  for (int n = 4; n < 9; ++n) std::ofstream(slot(n), std::ios::binary) << kept(n);
  const std::string second = test::read_text(slot(2));
  new_game();
  ASSERT_NE(app->campaign(), nullptr);
  EXPECT_EQ(app->campaign()->scalars.current_slot, -1);
  EXPECT_NE(current_menu_host().save_game(-1, nullptr), 0);
  for (int n = 0; n < 9; ++n) EXPECT_EQ(test::read_text(slot(n)), n == 2 ? second : kept(n)) << n;
}

// The trade's help comes with a game's first trade, laid over the window,
// and not at the next: the shown bit lives in the game object. A save does
// not hold it, so the game loaded, a game object made anew, shows the help
// at its first trade once more, and then no more.
TEST_F(SavedGame, TheTradesHelpComesOnceForEachGameObject) {
  constexpr std::int32_t merchant_troop = 5;
  app->leave_game();
  g_window_manager.set_window(window_id::main_menu);
  app->start_new_game();
  for (int i = 0; i < 20 && g_window_manager.top_id() != window_id::game_menu; ++i) frame();
  ASSERT_NE(app->campaign(), nullptr);
  auto* trade = dynamic_cast<inventory_window*>(g_window_manager.window(window_id::inventory));
  ASSERT_NE(trade, nullptr);
  // The trade as the merchant's menu opens it; what lies over it is the
  // screen's second root.
  const auto open_trade = [&] {
    trade->mode = inventory_mode::trade;
    trade->parameters[0] = merchant_troop;
    trade->return_window = window_id::game_menu;
    g_window_manager.set_window(window_id::inventory);
    frame();
  };
  open_trade();
  EXPECT_EQ(g_window_manager.top_id(), window_id::message_box) << "the first trade has no help";
  EXPECT_EQ(g_ui_manager.roots.size(), 2u);
  g_window_manager.set_window(window_id::game_menu);
  open_trade();
  EXPECT_EQ(g_window_manager.top_id(), window_id::inventory);
  EXPECT_EQ(g_ui_manager.roots.size(), 1u);
  g_window_manager.set_window(window_id::game_menu);

  ASSERT_EQ(current_menu_host().save_game(5, nullptr), 0);
  restore(5);
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  open_trade();
  EXPECT_EQ(g_window_manager.top_id(), window_id::message_box) << "the loaded game's first trade has no help";
  EXPECT_EQ(g_ui_manager.roots.size(), 2u);
  g_window_manager.set_window(window_id::world_map);
  open_trade();
  EXPECT_EQ(g_window_manager.top_id(), window_id::inventory);
  EXPECT_EQ(g_ui_manager.roots.size(), 1u);
  g_window_manager.set_window(window_id::world_map);

  // A player who asked to skip the tutorials never meets it.
  const std::int32_t skip = g_ruv_config.skip_tutorial;
  g_ruv_config.skip_tutorial = 1;
  restore(5);
  open_trade();
  EXPECT_EQ(g_window_manager.top_id(), window_id::inventory) << "the help came though the tutorials are skipped";
  g_ruv_config.skip_tutorial = skip;
  g_window_manager.set_window(window_id::world_map);
}

// A farmer given to the temporary party in the first menu's "Review your
// party" stays there through a save and a load: the loaded game's party
// windows hold the same party (not a new, empty one beside it), so the camp's
// window shows him and takes him back, and no second temporary party is made.
TEST_F(SavedGame, AManGivenToTheTemporaryPartyIsThereToTakeBackAfterALoad) {
  app->leave_game();
  g_window_manager.set_window(window_id::main_menu);
  app->start_new_game();
  ASSERT_TRUE(frames_until(window_id::game_menu, 20));
  int farmer = -1;
  for (std::size_t i = 0; i < g_game->troops.size(); ++i)
    if (g_game->troops[i].id.view() == "trp_farmer") farmer = static_cast<int>(i);
  ASSERT_GE(farmer, 0);
  // The party's farmers' entry chosen on one side, one man moved across.
  const auto move_one_farmer = [farmer](int side) {
    auto* w = dynamic_cast<party_window*>(g_window_manager.top());
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->model, nullptr);
    const campaign_state& game = app->campaign()->state;
    const party* p = game.find_party(side == 0 ? w->model->player_party() : w->model->partner_party());
    ASSERT_NE(p, nullptr);
    const std::vector<int>& entries = w->model->entries(side, 0);
    int entry = -1;
    for (std::size_t e = 0; e < entries.size(); ++e)
      if (p->stacks[static_cast<std::size_t>(entries[e])].troop == farmer) entry = static_cast<int>(e);
    ASSERT_GE(entry, 0) << "no farmers on side " << side;
    w->entry_buttons[static_cast<std::size_t>(2 * side)][static_cast<std::size_t>(entry)]->raise_event(
        ui_event::clicked);
    g_window_manager.frame(0.02f);
    w->move_button->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    w->done_button->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
  };
  const auto marked_parties = [] {
    const campaign_state& st = app->campaign()->state;
    std::vector<std::int32_t> ids;
    for (std::int32_t id = st.parties.first_active_party(); id < st.parties.next_id();
         id = st.parties.next_active_party(id))
      if (std::string(st.find_party(id)->name.view()) == "Temporary Party") ids.push_back(id);
    return ids;
  };

  ASSERT_NO_FATAL_FAILURE(take_option("Review your party"));
  ASSERT_TRUE(frames_until(window_id::party, 5));
  frame();
  ASSERT_NO_FATAL_FAILURE(move_one_farmer(0));
  campaign_state* st = &app->campaign()->state;
  // The sample's company: four farmers, one of them given away.
  EXPECT_EQ(members_of(*st->find_party(st->player_party), farmer), 3);
  const std::vector<std::int32_t> given_to = marked_parties();
  ASSERT_EQ(given_to.size(), 1u);
  EXPECT_EQ(members_of(*st->find_party(given_to[0]), farmer), 1);

  ASSERT_EQ(current_menu_host().save_game(7, nullptr), 0);
  restore(7);
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  st = &app->campaign()->state;
  EXPECT_EQ(members_of(*st->find_party(st->player_party), farmer), 3);
  ASSERT_EQ(marked_parties(), given_to);

  // The camp's "Look over your men and the captives." beside the party that
  // holds him; he is taken back.
  auto* map = dynamic_cast<world_map_window*>(g_window_manager.top());
  ASSERT_NE(map, nullptr);
  app->state_hosts->words.no_autosave = 1;
  map->camp_button->pending_events |= ui_event::clicked;
  map->frame(0.0f);
  ASSERT_TRUE(frames_until(window_id::game_menu, 5));
  ASSERT_NO_FATAL_FAILURE(take_option("Look over your men and the captives."));
  ASSERT_TRUE(frames_until(window_id::party, 5));
  frame();
  auto* w = dynamic_cast<party_window*>(g_window_manager.top());
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->model, nullptr);
  EXPECT_EQ(w->model->partner_party(), given_to[0]);
  ASSERT_NO_FATAL_FAILURE(move_one_farmer(1));
  EXPECT_EQ(members_of(*st->find_party(st->player_party), farmer), 4);
  // Emptied, the temporary party is gone, and nothing else stands hidden in
  // the pool in its place.
  EXPECT_TRUE(marked_parties().empty());
  // The camp's menu again, left as the player leaves it.
  ASSERT_TRUE(frames_until(window_id::game_menu, 5));
  ASSERT_NO_FATAL_FAILURE(take_option("Break camp and ride on"));
  EXPECT_TRUE(frames_until(window_id::world_map, 10));
}

TEST_F(SavedGame, TheWorldMapFrameRunsCampaignTimeWhileThePlayerRests) {
  // A loaded game lands on the world map.
  ASSERT_EQ(current_menu_host().save_game(3, nullptr), 0);
  restore(3);
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  campaign_game& c = *app->campaign();
  c.state.rest_time = 1000.0f;
  const std::int64_t before = clock_ticks(clock_campaign);
  const std::int32_t hour_before = c.scalars.calendar[0];
  for (int i = 0; i < 50; ++i) frame();
  // Every frame rests: the hours the clock gained are the hours the rest lost.
  const double hours = static_cast<double>(clock_ticks(clock_campaign) - before) * 0.00001;
  EXPECT_GT(hours, 0.0);
  EXPECT_NEAR(1000.0 - c.state.rest_time, hours, 0.01);
  EXPECT_EQ(c.scalars.calendar[0], static_cast<std::int32_t>(campaign_hours(*g_game)));
  EXPECT_GE(c.scalars.calendar[0], hour_before);
  c.state.rest_time = 0.0f;
}

// A slot file cut short (a disk that filled, a copy broken off) is refused:
// the main menu opens again with a notice over it that names the file and
// says it is damaged, and the log keeps the reader's own words and the
// file's whole path.
TEST_F(SavedGame, ABrokenSlotFileIsRefusedAndTheMainMenuSaysWhichAndWhy) {
  ASSERT_EQ(current_menu_host().save_game(1, nullptr), 0);
  const std::filesystem::path file = home->path() / "documents" / "Hoofmarch Savegames" / "Sample" / "sg01.sav";
  const std::string saved = test::read_text(file);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << saved.substr(0, saved.size() - 40);
  restore(1);
  EXPECT_EQ(g_game, nullptr);
  ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
  ASSERT_GE(g_window_manager.stack.size(), 2u);
  EXPECT_EQ(g_window_manager.stack[g_window_manager.stack.size() - 2], window_id::main_menu);
  const auto* box = dynamic_cast<message_box_window*>(g_window_manager.top());
  ASSERT_NE(box, nullptr);
  const std::string sentence =
      "The saved game sg01.sav cannot be loaded: the file is damaged or cut short, or was saved with another version "
      "of the module (";
  EXPECT_EQ(std::string(box->text.view()).rfind(sentence, 0), 0u) << box->text.view();
  EXPECT_TRUE(std::string(box->text.view()).ends_with(").")) << box->text.view();
  // The box names the file once, by its name: its folders are the log's.
  EXPECT_EQ(std::string(box->text.view()).find(file.parent_path().string()), std::string::npos) << box->text.view();
  const std::string log = test::read_text(home->log_file());
  const std::size_t at = log.rfind("Load error: ");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_NE(log.find(file.string(), at), std::string::npos) << log;
  // The notice's OK leaves the main menu for the player.
  box->buttons[0]->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  EXPECT_EQ(g_window_manager.top_id(), window_id::main_menu);
}


// A slot saved by a newer version of the game (file version 1012, past the
// 1011 this one reads) is listed with "Incomp. File Ver.!" and Restore does
// nothing with it: the window stays, no game is started, and the file is
// left as it was.
TEST_F(SavedGame, RestoreIgnoresASlotOfAFileVersionThisGameCannotRead) {
  ASSERT_EQ(current_menu_host().save_game(3, nullptr), 0);
  const std::filesystem::path file = home->path() / "documents" / "Hoofmarch Savegames" / "Sample" / "sg03.sav";
  std::string saved = test::read_text(file);
  ASSERT_GE(saved.size(), 8u);
  const std::uint32_t newer = 1012;
  for (int b = 0; b < 4; ++b) saved[static_cast<std::size_t>(4 + b)] = static_cast<char>((newer >> (8 * b)) & 0xFFu);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << saved;
  save_load_window* w = open_load_window();
  ASSERT_NE(w, nullptr);
  widget* button = w->slot_buttons[3];
  ASSERT_NE(button, nullptr);
  bool marked = false;
  for (const auto& c : static_cast<const container*>(button->parent)->children)
    marked = marked || c->text.view() == "Incomp. File Ver.!";
  EXPECT_TRUE(marked);
  button->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  ASSERT_FALSE(w->main_button->is_disabled());
  w->main_button->raise_event(ui_event::clicked);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(g_window_manager.top_id(), window_id::save_load);
  EXPECT_EQ(app->campaign(), nullptr);
  EXPECT_EQ(test::read_text(file), saved);
  g_window_manager.set_window(window_id::main_menu);
}

// A game that ran on the world map for a day and more: its calendar, its
// weather and the tracks its parties left come back from the save as they
// were, the tracks placed on the map again; and the game saved, loaded and
// saved again is the same file.
TEST_F(SavedGame, TheMapsCalendarWeatherAndTracksComeBackFromASave) {
  // The world map, as the dispatcher opens it when the new game's first
  // screens are done.
  if (g_window_manager.top_id() != window_id::world_map) g_window_manager.set_window(window_id::world_map);
  frame();
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  campaign_game* c = app->campaign();
  c->state.rest_time = 30.0f;
  for (int i = 0; i < 1000 && c->state.rest_time > 0.0f; ++i) frame();
  c->state.rest_time = 0.0f;
  frame();
  const campaign_scalars before = c->scalars;
  // Every track spotted: the loaded game must draw each of them.
  for (map_track& t : c->map.tracks) t.word |= 0x20000000u;
  const std::vector<map_track> tracks = c->map.tracks;
  ASSERT_GE(before.calendar[1], 1);
  ASSERT_GE(before.calendar[0], 24);
  ASSERT_FALSE(tracks.empty());
  // Weather that moved off its start in thirty hours.
  ASSERT_TRUE(before.cloud_amount != 0.0f || before.haze_amount != 0.0f);

  ASSERT_EQ(current_menu_host().save_game(6, nullptr), 0);
  const std::filesystem::path file = home->path() / "documents" / "Hoofmarch Savegames" / "Sample" / "sg06.sav";
  EXPECT_EQ(first_difference(test::read_text(file), state()), std::string::npos);
  // A load makes the map events' entities anew, which restarts each event's
  // timer at the loaded game's clock: a battle on the map (the patrol may have
  // caught the band in those thirty hours) counts its next round from the
  // load. The game never saved restarts them here as the load does.
  for (int slot = 0; slot < c->state.events.slot_count(); ++slot) {
    if (map_event* e = c->state.events.get(slot); e != nullptr && e->state != 0) e->simulation_timer.reset();
  }
  // The game's next frame with the map's time standing, as the launch's last
  // frame leaves the loaded game (the world's triggers run in both).
  c->time.time_frozen = 1;
  random_seed(99);
  frame();
  const std::string next = state();
  restore(6);
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  c = app->campaign();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->scalars.calendar, before.calendar);
  EXPECT_EQ(c->scalars.last_report_day, before.last_report_day);
  EXPECT_EQ(c->scalars.cloud_amount, before.cloud_amount);
  EXPECT_EQ(c->scalars.haze_amount, before.haze_amount);
  ASSERT_EQ(c->map.tracks.size(), tracks.size());
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const map_track& a = tracks[i];
    const map_track& b = c->map.tracks[i];
    EXPECT_EQ(b.position.x, a.position.x) << i;
    EXPECT_EQ(b.position.y, a.position.y) << i;
    EXPECT_EQ(b.position.z, a.position.z) << i;
    EXPECT_EQ(b.heading, a.heading) << i;
    EXPECT_EQ(b.age, a.age) << i;
    EXPECT_EQ(b.word, a.word) << i;
    // Its placement on the map's face, which the file does not hold.
    EXPECT_EQ(b.placement.origin.z, a.placement.origin.z) << i;
    EXPECT_EQ(b.placement.rot.u.z, a.placement.rot.u.z) << i;
  }
  // The loaded tracks are drawn where they lie: the one track mesh holds a
  // print (8 corners) or battle remains (5) for each, the first print's first
  // corner (-0.4, -0.12, 0.02) carried by its track's frame.
  ASSERT_NE(c->scene.track_mesh, nullptr);
  std::size_t corners = 0;
  for (const map_track& t : tracks) corners += (t.word & 0x10000000u) ? 5u : 8u;
  const auto& points = c->scene.track_mesh->get_points();
  ASSERT_EQ(points.size(), corners);
  const map_track& first = tracks.front();
  const vec3 corner = first.placement.transform_point_to_global(
      (first.word & 0x10000000u) ? vec3(-0.6f, -0.6f, 0.02f) : vec3(-0.4f, -0.12f, 0.02f));
  EXPECT_NEAR(c->scene.track_mesh->drawn().position(0).x, corner.x, 1e-4f);
  EXPECT_NEAR(c->scene.track_mesh->drawn().position(0).y, corner.y, 1e-4f);
  EXPECT_NEAR(c->scene.track_mesh->drawn().position(0).z, corner.z, 1e-4f);
  // The loaded game is, byte for byte, the saved game after the same frame.
  EXPECT_EQ(first_difference(state(), next), std::string::npos);
}

}  // namespace

// What the player types on the window, every key and character queued
// before one frame, as a window's events come when the frames are slow.
class typed_on_the_window {
 public:
  explicit typed_on_the_window(platform::window* w) : window_(dynamic_cast<platform::null_window*>(w)) {}
  bool ready() const { return window_ != nullptr; }
  // A key pressed and let go (by its scan code), with the character it types
  // (0: none) between, as the window system sends them.
  void key(int scancode, std::uint32_t character = 0) {
    platform::window_event e;
    e.kind = platform::window_event_kind::key_down;
    e.scancode = scancode;
    window_->push_event(e);
    if (character != 0) {
      platform::window_event t;
      t.kind = platform::window_event_kind::text;
      t.character = character;
      window_->push_event(t);
    }
    e.kind = platform::window_event_kind::key_up;
    window_->push_event(e);
  }
  // A word typed letter by letter (A..Z scan codes 4..29).
  void word(const std::string& letters) {
    for (const char c : letters) {
      const char lower = static_cast<char>(c | 0x20);
      key(4 + (lower - 'a'), static_cast<std::uint32_t>(static_cast<unsigned char>(c)));
    }
  }
  // The window's pump takes every queued event, as it does before a frame.
  void pump(game_application& app) {
    while (window_->pending_events() > 0) app.pump_one_event(false);
  }

 private:
  platform::null_window* window_;
};

constexpr int backspace_scancode = 42;
constexpr int enter_scancode = 40;
// A key nothing in the game acts on.
constexpr int scroll_lock_scancode = 71;

// Typing faster than the frames come: six Backspaces and a name typed
// between two frames all reach the save's name box, in the order typed, and
// the save takes the name; a key pressed twice between two frames is seen
// pressed twice.
TEST_F(SavedGame, EveryKeyAndLetterTypedBetweenTwoFramesArrivesInOrder) {
  typed_on_the_window typing(app->window);
  ASSERT_TRUE(typing.ready());
  auto* slots = open_from_the_map<save_load_window>(window_id::save_load, window_id::in_game_menu);
  ASSERT_NE(slots, nullptr);
  ASSERT_NE(slots->slot_buttons[4], nullptr);
  slots->slot_buttons[4]->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  slots->main_button->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
  auto* box = dynamic_cast<message_box_window*>(g_window_manager.top());
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->text_field, nullptr);
  const std::string before(box->text_field->text.view());
  ASSERT_GE(before.size(), 6u) << before;

  // Enter last: the field lets go of the keyboard, and what came after it
  // is typed into nothing.
  for (int i = 0; i < 6; ++i) typing.key(backspace_scancode);
  typing.word("Brenna");
  typing.key(enter_scancode);
  typing.word("x");
  typing.pump(*app);
  frame();
  ASSERT_EQ(g_window_manager.top(), box);
  const std::string expected = before.substr(0, before.size() - 6) + "Brenna";
  EXPECT_EQ(std::string(box->text_field->text.view()), expected);
  EXPECT_EQ(g_ui_manager.capturing_widget, nullptr);

  // OK saves under the typed name.
  box->buttons[0]->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  g_window_manager.frame(0.02f);
  EXPECT_NE(g_window_manager.top_id(), window_id::message_box);
  save_slot_entries read;
  read_save_slot_headers(read, "Sample", g_compatible_module_version, "");
  EXPECT_EQ(std::string(read[4].save_name.view()), expected);

  // A key pressed and let go twice between two frames: pressed in one frame,
  // up in the next, pressed again in the one after. The keys are read from
  // the window's keyboard, as the program connects it.
  connect_window_input(*app->window);
  typing.key(scroll_lock_scancode);
  typing.key(scroll_lock_scancode);
  typing.pump(*app);
  const int scroll_lock = platform::key::scroll_lock;
  std::vector<bool> clicks;
  for (int i = 0; i < 4; ++i) {
    frame();
    clicks.push_back(g_input_state.is_key_clicked(scroll_lock));
  }
  EXPECT_EQ(clicks, (std::vector<bool>{true, false, true, false}));
  app->window->set_input_listener(nullptr);
  g_input_state.keyboard = nullptr;
  g_input_state.mouse = nullptr;
  g_window_manager.set_window(window_id::world_map);
}

// A save the in-game menu or the save window asked for that succeeded says
// "Game saved." in the log after the save's own line, and the player is back
// where the menu was opened from.
TEST_F(SavedGame, ASaveFromTheMenusThatSucceededSaysGameSaved) {
  const auto last_lines = [] {
    const std::vector<ruv_string>& h = g_ui_manager.messages.log_history;
    return h.size() < 2 ? std::string() : std::string(h[h.size() - 2].view()) + "|" + std::string(h.back().view());
  };
  auto* menu = open_from_the_map<in_game_menu_window>(window_id::in_game_menu, window_id::world_map);
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->save_button, nullptr);
  menu->save_button->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
  EXPECT_EQ(last_lines(), "Game saved successfully.|Game saved.");

  auto* slots = open_from_the_map<save_load_window>(window_id::save_load, window_id::in_game_menu);
  ASSERT_NE(slots, nullptr);
  slots->slot_buttons[6]->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  slots->main_button->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  auto* box = dynamic_cast<message_box_window*>(g_window_manager.top());
  ASSERT_NE(box, nullptr);
  box->buttons[0]->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  g_window_manager.frame(0.02f);
  EXPECT_EQ(g_window_manager.top_id(), window_id::in_game_menu);
  EXPECT_EQ(last_lines(), "Game saved successfully.|Game saved.");
  g_window_manager.set_window(window_id::world_map);
}

// A save that cannot be written (its folder is not one the game can write
// to) is told in the in-game menu where Save was clicked, over the menu,
// which stays; its OK leaves the menu to the player.
TEST_F(SavedGame, AFailedSaveIsToldOverTheMenuItWasAskedFrom) {
  namespace fs = std::filesystem;
  const fs::path folder = home->path() / "documents" / "Hoofmarch Savegames" / "Sample";
  fs::remove_all(folder);
  // A file where the folder would be: no user can write into it. (Where no
  // game was saved before, the folders above it are made first.)
  fs::create_directories(folder.parent_path());
  std::ofstream(folder, std::ios::binary) << "not a folder";
  ASSERT_TRUE(fs::is_regular_file(folder));
  auto* menu = open_from_the_map<in_game_menu_window>(window_id::in_game_menu, window_id::world_map);
  ASSERT_NE(menu, nullptr);
  frame();
  for (widget* button : {menu->save_button, menu->save_and_exit_button}) {
    ASSERT_NE(button, nullptr);
    button->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
    ASSERT_GE(g_window_manager.stack.size(), 2u);
    EXPECT_EQ(g_window_manager.stack[g_window_manager.stack.size() - 2], window_id::in_game_menu);
    auto* box = dynamic_cast<message_box_window*>(g_window_manager.top());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::string(box->text.view()), "Error: Unable to save game!!!!!");
    // The box is drawn over the menu with its text: the last root holds it.
    bool drawn = false;
    const auto* top = dynamic_cast<const container*>(g_ui_manager.roots.back().get());
    ASSERT_NE(top, nullptr);
    for (const auto& child : top->children)
      drawn |= std::string(child->text.view()) == "Error: Unable to save game!!!!!" && child->get_mesh(slot_text) &&
               !child->get_mesh(slot_text)->get_points().empty();
    EXPECT_TRUE(drawn);
    ASSERT_NE(box->buttons[0], nullptr);
    box->buttons[0]->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    EXPECT_EQ(g_window_manager.top_id(), window_id::in_game_menu);
    EXPECT_NE(app->campaign(), nullptr) << "Save and exit left the game though nothing was saved";
  }
  fs::remove(folder);
  g_window_manager.set_window(window_id::world_map);
}
