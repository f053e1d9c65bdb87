// What a player reads and sees in the sample's windows, drawn offscreen on
// OpenGL at 1280 x 800 and 1920 x 1080 as the application draws them: the
// message log's lines in their own colours, at their own size in a window's
// column, in the inventory's free corner and nowhere on the notes; the note
// tabs' labels at a size to read; the pictures the menus show; the figures
// of the character sheet and of the tableaus, dressed in their colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../render/support/gl_test_device.h"
#include "../../screens/support/sample_picture_game.h"
#include "../../widgets/support/application_frame.h"
#include "engine/text/font_details.h"
#include "module/base/module_paths.h"
#include "module/loading/game.h"
#include "module/media/tableau_material.h"
#include "module/text/translation_table.h"
#include "platform/png_file.h"
#include "render/view/interface_view.h"
#include "render/view/message_log.h"
#include "render/view/scene_environment.h"
#include "script/host/script_host.h"
#include "screens/character/character_window.h"
#include "screens/inventory/inventory_window.h"
#include "screens/menus/front_menus.h"
#include "screens/menus/save_load_window.h"
#include "screens/notes/game_log_window.h"
#include "screens/notes/note_window.h"
#include "screens/options/controls_window.h"
#include "screens/window_table/window_table.h"
#include "shell/windows/tableau_figures.h"
#include "widgets/text/rich_text.h"
#include "widgets/tableau/tableau_manager.h"
#include "widgets/widget/container.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/widget.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

#include "../../widgets/support/drawn_window_check.h"

namespace hm {
namespace {

using test::window_size;
constexpr const auto& sizes = test::player_window_sizes;

std::uint32_t red(std::uint32_t c) { return (c >> 16) & 0xFFu; }
std::uint32_t green(std::uint32_t c) { return (c >> 8) & 0xFFu; }
std::uint32_t blue(std::uint32_t c) { return c & 0xFFu; }

// A picture of the screen as drawn, with its size.
struct picture {
  std::vector<std::uint32_t> argb;
  window_size size{};
  std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return argb[std::size_t{y} * size.width + x]; }
};

// How many pixels of an area of the interface's space pass the test.
template <typename Test>
int count_in(const picture& p, float x, float y, float w, float h, Test test) {
  const view_rectangle r = interface_area_pixels(x, y, w, h, p.size.width, p.size.height);
  int n = 0;
  for (std::uint32_t py = r.y; py < r.y + r.height && py < p.size.height; ++py)
    for (std::uint32_t px = r.x; px < r.x + r.width && px < p.size.width; ++px)
      if (test(p.at(px, py))) ++n;
  return n;
}

class WindowPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    state_ = std::make_unique<suite_state>();
    test::open_sample_picture_game(*state_, "window pictures", sizes[1].width, sizes[1].height);
    if (!state_->gl) return;
    test::attach_game_scene_view(*state_->device, 15);
    load_translations("");
    load_translations(module_folder_path().view());
    read_font_details(state_->font, "Data\\font_data.xml");
    g_ui_manager.default_font = &state_->font;
    kept_log_font_ = g_ui_manager.messages.font;
    g_ui_manager.messages.font = &state_->font;
    create_game_windows(g_window_manager);
    install_tableau_scene_host();
    g_tableau_manager.figure_builder = build_tableau_figure;
  }

  static void TearDownTestSuite() {
    if (state_->gl) {
      g_tableau_manager.figure_builder = nullptr;
      g_ui_manager.clear();
      g_window_manager.destroy_game_windows();
      clear_message_log(g_ui_manager.messages);
      g_ui_manager.messages.font = kept_log_font_;
      g_ui_manager.default_font = nullptr;
      g_translation_table.clear();
      g_tableau_manager.purge_unused_instances();
    }
    test::close_sample_picture_game(*state_);
    state_.reset();
  }

  void SetUp() override {
    if (!state_->gl) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
    clear_message_log(g_ui_manager.messages);
    g_ui_manager.messages.log_history.clear();
    g_ui_manager.pending_messages = pending_message_queue{};
  }

  void TearDown() override {
    if (!state_->gl) return;
    clear_message_log(g_ui_manager.messages);
    g_window_manager.set_window(window_id::main_menu);
  }

  // The screen as it stands, after the frames a screen's set-up takes.
  static picture draw(const window_size& size, const char* name) {
    for (int f = 0; f < 2; ++f) {
      g_window_manager.frame(0.02f);
      mouse_input in;
      in.client_width = static_cast<std::int32_t>(size.width);
      in.client_height = static_cast<std::int32_t>(size.height);
      g_ui_manager.process_input(0.02f, in);
    }
    return draw_now(size, name);
  }

  // The screen drawn as it stands now, without a frame first.
  static picture draw_now(const window_size& size, const char* name) {
    picture p;
    p.size = size;
    p.argb = test::draw_application_frame(*state_->device, size.width, size.height, true,
                                          [](std::uint32_t, std::uint32_t) {});
    // Kept beside the build for a person to look at.
    platform::write_argb_png(std::string(HOOFMARCH_BINARY_DIR "/window_pictures_") + name + "_" +
                                 std::to_string(size.width) + ".png",
                             static_cast<int>(size.width), static_cast<int>(size.height), p.argb);
    return p;
  }

  struct suite_state : test::sample_picture_game {
    font_details font;
  };
  static std::unique_ptr<suite_state> state_;
  static const font_details* kept_log_font_;
};

std::unique_ptr<WindowPictures::suite_state> WindowPictures::state_;
const font_details* WindowPictures::kept_log_font_ = nullptr;

// The first game menu, whose log stands in the column right of its options.
bool open_first_menu() {
  current_script_host().campaign->game_words().current_menu = 0;
  return g_window_manager.set_window(window_id::game_menu) && g_window_manager.top_id() == window_id::game_menu;
}

// The lines the log shows now, by the text they were added with.
const ui_manager::drawn_log_line* shown_line(const char* text) {
  static std::vector<ui_manager::drawn_log_line> lines;
  lines = g_ui_manager.message_log_lines();
  for (const ui_manager::drawn_log_line& d : lines)
    if (g_ui_manager.messages.log_line_text[static_cast<std::size_t>(d.slot)].view() == std::string_view(text))
      return &d;
  return nullptr;
}

// A failed save says so in red, a good one in white: the glyphs of each
// line are drawn in its colour, not in the near black of the copy laid
// behind it.
TEST_F(WindowPictures, TheLogDrawsEachLineInItsOwnColour) {
  const char* failed = "Error: Unable to save game!!!!!";
  const char* saved = "Game saved successfully.";
  for (const window_size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ASSERT_TRUE(open_first_menu());
    clear_message_log(g_ui_manager.messages);
    add_message_line(g_ui_manager.messages, ruv_string(failed), 0xFFFF3333u);
    add_message_line(g_ui_manager.messages, ruv_string(saved), 0xFFFFFFFFu);
    const picture p = draw(size, "log_colours");
    const ui_manager::drawn_log_line* red_line = shown_line(failed);
    const ui_manager::drawn_log_line* white_line = shown_line(saved);
    ASSERT_NE(red_line, nullptr);
    ASSERT_NE(white_line, nullptr);
    const auto in_line = [&](const ui_manager::drawn_log_line& d, auto test) {
      return count_in(p, d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0, test);
    };
    // The glyphs' insides, where the line's colour stands unblended.
    const int reds = in_line(*red_line, [](std::uint32_t c) { return red(c) > 200 && green(c) < 110 && blue(c) < 110; });
    const int whites =
        in_line(*white_line, [](std::uint32_t c) { return red(c) > 225 && green(c) > 225 && blue(c) > 225; });
    EXPECT_GT(reds, 30) << "the failed save's line is not red";
    EXPECT_GT(whites, 30) << "the good save's line is not white";
    // Neither line takes the other's colour.
    EXPECT_EQ(in_line(*white_line, [](std::uint32_t c) { return red(c) > 200 && green(c) < 110 && blue(c) < 110; }), 0);
  }
}

// The tallest glyph of a mesh laid out by the log.
float tallest_glyph(const mesh& m) {
  float tallest = 0.0f;
  const auto& points = m.get_points();
  for (std::size_t i = 0; i + 3 < points.size(); i += 4) {
    float lo = 1e9f, hi = -1e9f;
    for (std::size_t k = i; k < i + 4; ++k) {
      lo = std::min(lo, points[k].position.y);
      hi = std::max(hi, points[k].position.y);
    }
    tallest = std::max(tallest, hi - lo);
  }
  return tallest;
}

// The game menu's log stands in the column right of the options, a quarter
// of the screen wide. A line as long as the log takes (80 characters) is laid
// out there at the log's own size, on as many rows as it needs: its letters
// are as tall as in the log's own place, and no row runs past the column.
TEST_F(WindowPictures, TheGameMenusLogWrapsLongLinesInItsColumnAtItsOwnSize) {
  const char* longest = "Lord Aldric bids you clear the looters off the road before the next market days.";
  ASSERT_EQ(std::string(longest).size(), 80u);
  // The letters' height where the log has its own width.
  message_log own;
  own.font = &state_->font;
  add_message_line(own, ruv_string(longest), 0xFFFFFFFFu);
  const float own_height = tallest_glyph(own.log_text_meshes[static_cast<std::size_t>(own.log_slot)]);
  ASSERT_GT(own_height, 0.0f);
  clear_message_log(own);

  for (const window_size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ASSERT_TRUE(open_first_menu());
    clear_message_log(g_ui_manager.messages);
    add_message_line(g_ui_manager.messages, ruv_string("You got 300 silver."), 0xFFFFFFFFu);
    add_message_line(g_ui_manager.messages, ruv_string(longest), 0xFFD0F0C8u);
    const picture p = draw(size, "game_menu_log");
    const float left = g_ui_manager.message_log_x;
    const float right = left + g_ui_manager.message_log_width;
    ASSERT_GT(g_ui_manager.message_log_width, 0.0f);
    const ui_manager::drawn_log_line* line = shown_line(longest);
    ASSERT_NE(line, nullptr);
    const mesh& m = g_ui_manager.messages.log_text_meshes[static_cast<std::size_t>(line->slot)];
    // Drawn unscaled, its letters as tall as in the log's own place.
    EXPECT_FLOAT_EQ(line->placement.rot.s.x, 1.0f);
    EXPECT_NEAR(tallest_glyph(m), own_height, 1e-5f);
    // In the column, on more than one row: taller than a row of its letters.
    EXPECT_GE(line->x0, left - 1e-4f);
    EXPECT_LE(line->x1, right + 1e-4f);
    EXPECT_GT(line->y1 - line->y0, 1.5f * own_height);
    // At least 9 pixels tall on the screen, at both sizes.
    EXPECT_GE(own_height * static_cast<float>(size.height) / interface_height, 9.0f);
    // Its ink is on the screen, in the column.
    const int inked = count_in(p, left, line->y0, right - left, line->y1 - line->y0,
                               [](std::uint32_t c) { return green(c) > 200 && red(c) > 180 && blue(c) < 215; });
    EXPECT_GT(inked, 50);
  }
}

// Every widget the screen draws (the window's ground aside): its box in the
// interface's space, cut to the scroll areas above it.
struct ui_box {
  float x0, y0, x1, y1;
};
void drawn_boxes(const widget& w, const ui_box& clip, bool ground, std::vector<ui_box>& out) {
  if (w.is_hidden()) return;
  const ui_box own{w.absolute_position.x + w.extent_min.x, w.absolute_position.y + w.extent_min.y,
                   w.absolute_position.x + w.size.x, w.absolute_position.y + w.size.y};
  bool draws = false;
  for (int k = 0; k < widget_mesh_slots; ++k) {
    const mesh* m = w.get_mesh(k);
    draws = draws || (m && w.mesh_enabled[static_cast<std::size_t>(k)] && !m->get_faces().empty());
  }
  const ui_box seen{std::max(own.x0, clip.x0), std::max(own.y0, clip.y0), std::min(own.x1, clip.x1),
                    std::min(own.y1, clip.y1)};
  if (draws && !ground && seen.x1 > seen.x0 && seen.y1 > seen.y0) out.push_back(seen);
  const auto* c = dynamic_cast<const container*>(&w);
  if (!c) return;
  const auto* scroll = dynamic_cast<const scrollable_container*>(&w);
  for (const auto& child : c->children)
    drawn_boxes(*child, scroll && child.get() == scroll->content ? seen : clip, false, out);
}

// The inventory in each of its uses (the spoils of a battle are an exchange
// with the troop that holds them): the log keeps to the free corner at the
// lower left. What its lines change in the picture lies on no slot, text,
// button or picture of the window, and its newest line is drawn.
TEST_F(WindowPictures, TheInventorysLogKeepsToTheFreeCornerUnderItsSlots) {
  constexpr std::int32_t merchant_troop = 5;
  struct use {
    const char* name;
    std::int32_t mode;
    std::int32_t other;
  };
  const use uses[] = {{"own", inventory_mode::own, -1},
                      {"spoils", inventory_mode::exchange, -1},
                      {"trade", inventory_mode::trade, merchant_troop},
                      {"equipment", inventory_mode::equipment, merchant_troop}};
  const char* newest = "You got 40 silver.";
  for (const use& u : uses) {
    for (const window_size& size : sizes) {
      SCOPED_TRACE(std::string(u.name) + " at " + std::to_string(size.width));
      auto* w = dynamic_cast<inventory_window*>(g_window_manager.window(window_id::inventory));
      ASSERT_NE(w, nullptr);
      w->mode = u.mode;
      w->parameters[0] = u.other;
      w->return_window = window_id::main_menu;
      ASSERT_TRUE(g_window_manager.set_window(window_id::inventory));
      // The trade's first-visit help is not laid over the window here.
      if (g_window_manager.top_id() == window_id::message_box) g_window_manager.pop_window();
      ASSERT_EQ(g_window_manager.top_id(), window_id::inventory);
      clear_message_log(g_ui_manager.messages);
      const picture bare = draw(size, "inventory_bare");
      for (const char* said : {"Your party has nothing to eat. The men grumble and some of them speak of leaving.",
                               "Quest taken: Deliver the merchant's letters to the lord's hall by week's end.", newest})
        add_message_line(g_ui_manager.messages, ruv_string(said), 0xFFFFFFFFu);
      const picture shown = draw(size, (std::string("inventory_") + u.name).c_str());
      EXPECT_NE(shown_line(newest), nullptr) << "the newest line is not drawn";

      std::vector<ui_box> boxes;
      drawn_boxes(*w->root, {0.0f, 0.0f, 1.0f, interface_height}, true, boxes);
      std::vector<bool> covered(bare.argb.size(), false);
      for (const ui_box& b : boxes) {
        const view_rectangle r =
            interface_area_pixels(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0, size.width, size.height);
        for (std::uint32_t y = r.y; y < r.y + r.height && y < size.height; ++y)
          for (std::uint32_t x = r.x; x < r.x + r.width && x < size.width; ++x) covered[std::size_t{y} * size.width + x] = true;
      }
      int changed = 0, on_widgets = 0;
      for (std::size_t i = 0; i < bare.argb.size(); ++i) {
        if (test::channel_distance(bare.argb[i], shown.argb[i]) < 8) continue;
        ++changed;
        on_widgets += covered[i] ? 1 : 0;
      }
      EXPECT_GT(changed, 100);
      EXPECT_EQ(on_widgets, 0) << "the log is drawn over the window's own widgets";
    }
  }
}

// An item picked up at the merchant's and held over an empty square of the
// player's inventory lies over that square, as it lies over the rest of the
// window: the square's inside shows the item, not the square's own ground.
TEST_F(WindowPictures, ADraggedItemLiesOverTheSquaresItIsHeldOver) {
  constexpr std::int32_t merchant_troop = 5;
  for (const window_size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width));
    auto* w = dynamic_cast<inventory_window*>(g_window_manager.window(window_id::inventory));
    ASSERT_NE(w, nullptr);
    w->mode = inventory_mode::trade;
    w->parameters[0] = merchant_troop;
    w->return_window = window_id::main_menu;
    ASSERT_TRUE(g_window_manager.set_window(window_id::inventory));
    if (g_window_manager.top_id() == window_id::message_box) g_window_manager.pop_window();
    ASSERT_EQ(g_window_manager.top_id(), window_id::inventory);
    clear_message_log(g_ui_manager.messages);
    // The merchant's first ware, and the first empty square of the player's
    // top row.
    int ware = -1, empty = -1;
    for (int k = 0; k < w->inventory_slot_count(inventory_side::other_inventory) && ware < 0; ++k)
      if (const item* it = w->slot_item(inventory_side::other_inventory, k); it && it->kind >= 0) ware = k;
    for (int k = 0; k < 3 && empty < 0; ++k)
      if (const item* it = w->slot_item(inventory_side::player_inventory, k); it && it->kind < 0) empty = k;
    ASSERT_GE(ware, 0);
    ASSERT_GE(empty, 0);
    const widget* square = w->inventory_slot_widgets[inventory_side::player_inventory][static_cast<std::size_t>(empty)];
    ASSERT_NE(square, nullptr);
    // The pointer on the square's middle; the picture of the window with and
    // without the ware hanging there.
    const ui_vec2 middle{square->absolute_position.x + square->size.x * 0.5f,
                         square->absolute_position.y + square->size.y * 0.5f};
    const auto drawn = [&](const char* name) {
      g_ui_manager.mouse_position = middle;
      w->refresh();
      return draw_now(size, name);
    };
    const picture bare = drawn("inventory_square_bare");
    w->click_slot(inventory_side::other_inventory, ware);
    ASSERT_EQ(w->dragging, 1);
    const picture held = drawn("inventory_square_held");
    // Put back where it was taken from: the visit costs nothing.
    w->click_slot(inventory_side::other_inventory, ware);
    EXPECT_EQ(w->dragging, 0);
    // The square's inside, a fifth of its side in from each edge.
    const float inset = square->size.x * 0.2f;
    const view_rectangle r =
        interface_area_pixels(square->absolute_position.x + inset, square->absolute_position.y + inset,
                              square->size.x - 2.0f * inset, square->size.y - 2.0f * inset, size.width, size.height);
    int inside = 0, changed = 0;
    for (std::uint32_t y = r.y; y < r.y + r.height && y < size.height; ++y)
      for (std::uint32_t x = r.x; x < r.x + r.width && x < size.width; ++x) {
        ++inside;
        changed += test::channel_distance(bare.at(x, y), held.at(x, y)) > 24 ? 1 : 0;
      }
    ASSERT_GT(inside, 0);
    EXPECT_GT(changed, inside / 4) << "the held item shows on " << changed << " of the square's " << inside
                                   << " inner pixels";
  }
}

// The game log and the notes leave the log hidden, also when they build
// themselves again for another tab or page: the map's lines would run into
// their own text. What they show is the same with the log full or empty.
TEST_F(WindowPictures, TheNotesKeepTheLogHiddenWhenTheyTurnAPage) {
  struct turn {
    const char* name;
    int window;
    note_tab tab;  // clicked: the window builds itself again
  };
  const turn turns[] = {{"game_log", window_id::game_log, note_tab::recent_messages},
                        {"notes", window_id::note, note_tab::troops}};
  game_script_words& words = current_script_host().campaign->game_words();
  for (const turn& t : turns) {
    SCOPED_TRACE(t.name);
    const window_size& size = sizes[0];
    words.notes_kind = link_kind::troop;
    words.notes_id = 0;
    game_window* w = g_window_manager.window(t.window);
    ASSERT_NE(w, nullptr);
    w->mode = 1;
    w->return_window = window_id::main_menu;
    ASSERT_TRUE(g_window_manager.set_window(t.window));
    clear_message_log(g_ui_manager.messages);
    for (const char* said : {"Autosaving...", "Game saved successfully."})
      add_message_line(g_ui_manager.messages, ruv_string(said), 0xFFFFFFFFu);
    const std::array<widget*, note_tab_count>* tabs = nullptr;
    if (auto* log = dynamic_cast<game_log_window*>(w)) tabs = &log->tabs;
    if (auto* notes = dynamic_cast<note_window*>(w)) tabs = &notes->tabs;
    ASSERT_NE(tabs, nullptr);
    widget* tab = (*tabs)[static_cast<std::size_t>(t.tab)];
    ASSERT_NE(tab, nullptr);
    tab->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    ASSERT_EQ(g_window_manager.top_id(), t.window);
    const picture with_lines = draw(size, t.name);
    EXPECT_EQ(g_ui_manager.log_meshes_drawn, 0) << "the log is drawn over the page";
    clear_message_log(g_ui_manager.messages);
    const picture without = draw(size, t.name);
    int changed = 0;
    for (std::size_t i = 0; i < without.argb.size(); ++i)
      changed += test::channel_distance(with_lines.argb[i], without.argb[i]) > 8 ? 1 : 0;
    EXPECT_EQ(changed, 0);
  }
}

// The scale a label's letters are drawn at: its first glyph's drawn height
// over the glyph's height in the font's texture.
float letter_scale(const widget& w, const font_details& font) {
  const mesh* m = w.get_mesh(slot_text);
  if (!m || m->get_points().size() < 4 || w.text.empty()) return 0.0f;
  float lo = 1e9f, hi = -1e9f;
  for (std::size_t k = 0; k < 4; ++k) {
    lo = std::min(lo, m->get_points()[k].position.y);
    hi = std::max(hi, m->get_points()[k].position.y);
  }
  const font_glyph& g = font.get_glyph(static_cast<unsigned char>(w.text.view()[0]));
  return g.v1 > g.v0 ? (hi - lo) / (g.v1 - g.v0) : 0.0f;
}

// The tabs of the game log and the notes read alike: no label's letters are
// drawn smaller than two thirds of the largest tab label's. A label too long
// for one line of its tab ("Recent Messages") takes two lines rather than
// letters a few pixels high; every line of every label is drawn, on the
// tab, at least 9 pixels tall at 1280 x 800.
TEST_F(WindowPictures, TheNoteTabsLabelsReadAlike) {
  auto* log = dynamic_cast<game_log_window*>(g_window_manager.window(window_id::game_log));
  ASSERT_NE(log, nullptr);
  log->mode = 1;
  log->return_window = window_id::main_menu;
  ASSERT_TRUE(g_window_manager.set_window(window_id::game_log));
  const picture p = draw(sizes[0], "note_tabs");
  float largest = 0.0f;
  for (const widget* tab : log->tabs) largest = std::max(largest, letter_scale(*tab, state_->font));
  ASSERT_GT(largest, 0.0f);
  for (const widget* tab : log->tabs) {
    SCOPED_TRACE(std::string(tab->text.view()));
    EXPECT_GE(letter_scale(*tab, state_->font), largest * 2.0f / 3.0f) << "letters drawn too small";
    // Its lines of ink, on the tab.
    const view_rectangle r = interface_area_pixels(tab->absolute_position.x, tab->absolute_position.y, tab->size.x,
                                                   tab->size.y, p.size.width, p.size.height);
    int run = 0, lines = 0;
    for (std::uint32_t y = r.y; y <= r.y + r.height && y < p.size.height; ++y) {
      bool ink = false;
      for (std::uint32_t x = r.x; x < r.x + r.width && !ink; ++x)
        ink = y < r.y + r.height && red(p.at(x, y)) < 100 && green(p.at(x, y)) < 100 && blue(p.at(x, y)) < 100;
      if (ink) {
        ++run;
        continue;
      }
      if (run > 0) {
        EXPECT_GE(run, 9) << "a line of the label drawn less than 9 pixels tall";
        ++lines;
      }
      run = 0;
    }
    EXPECT_GE(lines, 1);
  }
}

// A tableau's picture (code, object) drawn over the whole of a small screen,
// its instance rendered afresh.
std::vector<std::uint32_t> draw_tableau(platform::gpu::device& device, int code, std::int64_t object) {
  constexpr std::uint32_t width = 320, height = 240;
  std::vector<std::uint32_t> argb = test::draw_application_frame(
      device, width, height, false, [&](std::uint32_t, std::uint32_t) {
        static render_view view;
        set_up_interface_view(view, width, height);
        if (std::unique_ptr<mesh> quad = g_tableau_manager.make_quad_mesh(code, object)) {
          fit_mesh_to_box(*quad, {interface_width, interface_height});
          quad->render(view, frame::identity());
          g_scene_view.render();
        }
        view.destroy();
      });
  g_tableau_manager.purge_unused_instances();
  return argb;
}

// The figures of the party, trade and character tableaus are drawn in their
// own colours whatever scene was drawn before them: a picture has no fog,
// and after a scene whose fog is thick and magenta a troop's picture is the
// one drawn before it, with no magenta in it.
TEST_F(WindowPictures, ATableausFigureKeepsItsColoursAfterAFoggedScene) {
  ASSERT_NE(g_game, nullptr);
  const std::int64_t player = g_game->player_troop;
  struct row {
    const char* window;
    int tableau;
    std::int64_t object;
  };
  const row rows[] = {{"character", 0, player}, {"inventory", 1, player}, {"party", 2, player * 2}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.window);
    const int code = g_tableau_materials.codes[static_cast<std::size_t>(r.tableau)];
    ASSERT_GE(code, 0);
    const std::vector<std::uint32_t> before = draw_tableau(*state_->device, code, r.object);

    // A scene seen through magenta fog that is complete one unit away.
    scene_environment fog;
    fog.fog_enabled = 1;
    fog.fog_mode = 0;
    fog.fog_range = 1.0f;
    fog.fog_colour = 0xFFFF00FFu;
    // The water line far below the eye: the main fog is the one in force.
    fog.fog_band_value = -1.0e9f;
    test::draw_application_frame(*state_->device, 320, 240, false, [&](std::uint32_t, std::uint32_t) {
      static render_view view;
      set_up_interface_view(view, 320, 240);
      view.fog = &fog;
      std::unique_ptr<mesh> ground = make_background_mesh({interface_width, interface_height}, 0xFFFFFFFFu);
      ground->render(view, frame::identity());
      g_scene_view.render();
      view.destroy();
    });

    const std::vector<std::uint32_t> after = draw_tableau(*state_->device, code, r.object);
    ASSERT_EQ(after.size(), before.size());
    int changed = 0, magenta = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
      changed += test::channel_distance(before[i], after[i]) > 6 ? 1 : 0;
      magenta += red(after[i]) > 150 && blue(after[i]) > 150 && green(after[i]) < 100 ? 1 : 0;
    }
    EXPECT_EQ(changed, 0) << "the picture changed with the scene drawn before it";
    EXPECT_EQ(magenta, 0) << "the figure is drawn in the other scene's fog";
  }
}

// While the new character is made, his sheet shows him standing in his own
// small scene where the finished sheet shows his picture: the box shows the
// scene's ground at its corners, the figure over more than half its height,
// and nothing of the scene outside it.
TEST_F(WindowPictures, TheNewCharactersSheetShowsHisFigure) {
  auto* w = dynamic_cast<character_window*>(g_window_manager.window(window_id::character));
  ASSERT_NE(w, nullptr);
  const auto open_making = [&] {
    w->state_word = 1;
    w->creation = creation_state::making;
    w->keep_troop = 0;
    ASSERT_TRUE(g_window_manager.set_window(window_id::character));
    // The help laid over the sheet is closed, as the player closes it.
    if (g_window_manager.top_id() == window_id::message_box) g_window_manager.pop_window();
    ASSERT_EQ(g_window_manager.top_id(), window_id::character);
    ASSERT_NE(w->picture, nullptr);
  };
  for (const window_size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width));
    g_tableau_manager.figure_builder = nullptr;
    open_making();
    const picture bare = draw(size, "character_making_bare");
    g_tableau_manager.figure_builder = build_tableau_figure;
    open_making();
    const picture shown = draw(size, "character_making");
    const widget& box = *w->picture;
    const view_rectangle r = interface_area_pixels(box.absolute_position.x, box.absolute_position.y, box.size.x,
                                                   box.size.y, size.width, size.height);
    ASSERT_GT(r.width, 10u);
    ASSERT_GT(r.height, 10u);
    // The scene's ground: its colour at the box's corners.
    constexpr std::uint32_t ground = 0xFF3B4045u;
    for (std::uint32_t y : {r.y + 1, r.y + r.height - 2})
      for (std::uint32_t x : {r.x + 1, r.x + r.width - 2})
        EXPECT_LE(test::channel_distance(shown.at(x, y), ground), 6u) << "the figure's scene is not drawn";
    int figure_rows = 0;
    for (std::uint32_t y = r.y; y < r.y + r.height; ++y) {
      bool figure = false;
      for (std::uint32_t x = r.x; x < r.x + r.width && !figure; ++x)
        figure = test::channel_distance(shown.at(x, y), ground) > 12;
      figure_rows += figure ? 1 : 0;
    }
    EXPECT_GT(figure_rows, static_cast<int>(r.height) / 2) << "no figure stands in the picture";
    // Nothing of the figure outside its box.
    int outside = 0;
    for (std::uint32_t y = 0; y < size.height; ++y)
      for (std::uint32_t x = 0; x < size.width; ++x) {
        const bool in = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
        outside += !in && test::channel_distance(bare.at(x, y), shown.at(x, y)) > 12 ? 1 : 0;
      }
    EXPECT_EQ(outside, 0);
  }
  w->creation = creation_state::none;
}

// The colours of an area, each channel taken in steps of 16: a flat fill has
// one or two, a picture many.
std::set<std::uint32_t> colours_in(const picture& p, float x, float y, float w, float h) {
  std::set<std::uint32_t> found;
  count_in(p, x, y, w, h, [&](std::uint32_t c) {
    found.insert(c & 0x00F0F0F0u);
    return false;
  });
  return found;
}

// The draw each of the four pictures stands for: rand() in each quarter of
// its span.
int draw_in_quarter(int quarter) {
  static constexpr int draws[4] = {1000, 5000, 9000, 13000};
  return draws[quarter];
}
int picture_draw = 0;

// The in-game menu shows one of its four warriors in its right half, beside
// the buttons: that half is a picture, not the window's flat ground, each
// draw's picture another one, and no button stands over it.
TEST_F(WindowPictures, TheInGameMenuShowsAWarriorBesideItsButtons) {
  auto* w = dynamic_cast<in_game_menu_window*>(g_window_manager.window(window_id::in_game_menu));
  ASSERT_NE(w, nullptr);
  w->random = [] { return picture_draw; };
  // Inside the picture, clear of its frame.
  const float x = 0.6f, y = 0.14f, width = 0.3f, height = 0.38f;
  for (const window_size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width));
    std::vector<std::set<std::uint32_t>> seen;
    for (int quarter = 0; quarter < 4; ++quarter) {
      picture_draw = draw_in_quarter(quarter);
      ASSERT_TRUE(g_window_manager.set_window(window_id::in_game_menu));
      const picture p = draw(size, ("in_game_menu_" + std::to_string(quarter)).c_str());
      seen.push_back(colours_in(p, x, y, width, height));
      EXPECT_GT(seen.back().size(), 12u) << "picture " << quarter << " is missing";
      for (const widget* b : {w->return_button, w->options_button, w->save_and_exit_button})
        EXPECT_LT(b->absolute_position.x + b->size.x, x - 0.03f);
    }
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b) EXPECT_NE(seen[static_cast<std::size_t>(a)], seen[static_cast<std::size_t>(b)]);
  }
  w->random = nullptr;
}

// Every save slot of the save and load window shows a picture at its left,
// one of the menu's warriors, with its texts right of it.
TEST_F(WindowPictures, ASaveSlotShowsItsPicture) {
  auto* w = dynamic_cast<save_load_window*>(g_window_manager.window(window_id::save_load));
  ASSERT_NE(w, nullptr);
  // Opened from the in-game menu the window saves, and shows all nine slots.
  w->return_window = window_id::in_game_menu;
  ASSERT_TRUE(g_window_manager.set_window(window_id::save_load));
  for (const window_size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width));
    const picture p = draw(size, "save_slots");
    int slots = 0;
    for (const widget* b : w->slot_buttons) {
      if (!b || !b->parent) continue;
      ++slots;
      const widget& panel = *b->parent;
      const float left = panel.absolute_position.x, bottom = panel.absolute_position.y;
      // The picture's middle, inside the panel's left quarter.
      EXPECT_GT(colours_in(p, left + 0.02f, bottom + 0.02f, 0.05f, panel.size.y - 0.04f).size(), 8u)
          << "a slot without its picture";
      // Its texts start right of the picture.
      const auto* c = dynamic_cast<const container*>(&panel);
      ASSERT_NE(c, nullptr);
      for (const auto& child : c->children) {
        if (!child->text.empty()) {
          EXPECT_GE(child->local_position.x, 0.1f) << child->text.view();
        }
      }
    }
    EXPECT_EQ(slots, 9);
  }
}

// A button the screen holds back is drawn dimmer than when it may be
// pressed: its label is laid over the button's face at 0x77 of full
// strength, so each of its letters stands off the face by about 0x77 / 0xFF
// (0.47) of what it does enabled. The controls screen opens with Undo
// disabled (nothing changed yet); "Set default keys" changes the keys and
// Undo may then be pressed.
TEST_F(WindowPictures, ADisabledButtonsLabelIsDrawnDimmer) {
  auto* w = dynamic_cast<controls_window*>(g_window_manager.window(window_id::controls));
  ASSERT_NE(w, nullptr);
  const key_bindings kept = g_key_bindings;
  w->return_window = window_id::main_menu;
  for (const window_size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width));
    ASSERT_TRUE(g_window_manager.set_window(window_id::controls));
    ASSERT_TRUE(w->undo_button->is_disabled());
    const picture held = draw(size, "controls_undo_disabled");
    w->default_keys_button->raise_event(ui_event::clicked);
    const picture free = draw(size, "controls_undo_enabled");
    ASSERT_FALSE(w->undo_button->is_disabled());

    // The button's face: what its box shows the same in both pictures; the
    // label: what differs.
    const widget& b = *w->undo_button;
    const view_rectangle r = interface_area_pixels(b.absolute_position.x, b.absolute_position.y, b.size.x,
                                                   b.size.y, size.width, size.height);
    std::vector<std::uint32_t> face;
    std::vector<std::size_t> label;
    for (std::uint32_t y = r.y; y < r.y + r.height && y < size.height; ++y)
      for (std::uint32_t x = r.x; x < r.x + r.width && x < size.width; ++x) {
        const std::size_t i = std::size_t{y} * size.width + x;
        if (test::channel_distance(held.argb[i], free.argb[i]) > 6)
          label.push_back(i);
        else
          face.push_back(held.argb[i]);
      }
    ASSERT_GT(label.size(), 40u) << "the label looks the same enabled and disabled";
    ASSERT_FALSE(face.empty());
    auto middle = [&](int shift) {
      std::vector<std::uint32_t> v;
      for (std::uint32_t c : face) v.push_back((c >> shift) & 0xFFu);
      std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
      return v[v.size() / 2];
    };
    const std::uint32_t ground = 0xFF000000u | (middle(16) << 16) | (middle(8) << 8) | middle(0);
    double off_held = 0.0, off_free = 0.0;
    for (std::size_t i : label) {
      off_held += test::channel_distance(held.argb[i], ground);
      off_free += test::channel_distance(free.argb[i], ground);
    }
    ASSERT_GT(off_free, 0.0);
    const double ratio = off_held / off_free;
    EXPECT_GT(ratio, 0.25) << "the disabled label can hardly be read";
    EXPECT_LT(ratio, 0.7) << "the disabled label is not dimmer";
  }
  g_key_bindings = kept;
}

}  // namespace
}  // namespace hm
