// A presentation of the tests' own module (tests/modules/presentation_makers:
// the sample with one more presentation and four more meshes) played in the
// running game: its load block makes an image button, a check box, a
// progress bar, a text box, a scrolling text, a portrait, a line, Done, a
// portrait button, a mesh and a combo box of three entries ("Ride after
// them", "Size them up", "Back", at (0.6, 0.2));
// its click block keeps the widget and the value it hears in global
// variables 200 and 201 and counts the clicks in 202 (the text box's words go
// to the line, the combo box's choice becomes the progress bar's value), its
// hover block keeps 203, 204 and counts in 205. The mouse
// and the wheel go through the game's input as a player's would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/recorded_input.h"
#include "engine/resource/mesh.h"
#include "module/records/presentation_table.h"
#include "module/media/tableau_material.h"
#include "script/state/script_state.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/presentation/presentation.h"
#include "widgets/widget/container.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/widget_kinds.h"

using namespace hm;

namespace {

// What the module's blocks kept, as one event: -62 or -63, the widget, the value.
struct heard {
  int event;
  std::int64_t widget;
  std::int64_t value;
  bool operator==(const heard&) const = default;
};

std::ostream& operator<<(std::ostream& o, const heard& h) {
  return o << "{" << h.event << ", " << h.widget << ", " << h.value << "}";
}

ui_vec2 span_of(const mesh* m) {
  if (!m) return {};
  float lo_x = 1e9f, lo_y = 1e9f, hi_x = -1e9f, hi_y = -1e9f;
  for (std::size_t i = 0; i < m->get_points().size(); ++i) {
    const vec3& p = m->drawn().position(i);
    lo_x = std::min(lo_x, p.x);
    lo_y = std::min(lo_y, p.y);
    hi_x = std::max(hi_x, p.x);
    hi_y = std::max(hi_y, p.y);
  }
  return {hi_x - lo_x, hi_y - lo_y};
}

class PresentationMakers : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() { start_game("presentation_makers"); }

  // The presentation asked for as module code asks for a screen, and shown.
  static presentation* open_makers() {
    new_game();
    script_campaign_host* c = current_script_host().campaign;
    if (!c) return nullptr;
    for (int i = 0; i < g_presentation_table.count(); ++i)
      if (g_presentation_table.presentations[static_cast<std::size_t>(i)].name.view() == "prsnt_makers")
        c->game_words().requested_presentation = i;
    g_window_manager.set_window(window_id::presentation);
    frame();
    g_script_state.global_variables.resize(std::max<std::size_t>(g_script_state.global_variables.size(), 210));
    // The widgets and values heard start at -1, the counts at 0.
    for (int v = 200; v < 206; ++v)
      g_script_state.global_variables[static_cast<std::size_t>(v)] = v == 202 || v == 205 ? 0 : -1;
    return g_current_presentation;
  }

  // The pointer moved to a UI point, a click there, the wheel turned.
  struct hand {
    std::vector<recorded_input_event> events;
    std::uint32_t at = 1;
    int x = 0, y = 0;
    void move_to(float ux, float uy) {
      int w = 0, h = 0;
      app->window->client_size(w, h);
      const int px = static_cast<int>(std::lround(ux * static_cast<float>(w)));
      const int py = static_cast<int>(std::lround((1.0f - uy / 0.75f) * static_cast<float>(h)));
      recorded_input_event e;
      e.frame = at;
      e.what = recorded_input_event::kind::move;
      e.dx = px - x;
      e.dy = py - y;
      events.push_back(e);
      x = px;
      y = py;
      at += 3;
    }
    void click() {
      for (bool down : {true, false}) {
        recorded_input_event e;
        e.frame = at++;
        e.what = recorded_input_event::kind::button;
        e.down = down;
        events.push_back(e);
      }
      at += 2;
    }
    void wheel(int notches) {
      recorded_input_event e;
      e.frame = at;
      e.what = recorded_input_event::kind::wheel;
      e.dx = notches;
      events.push_back(e);
      at += 3;
    }
  };

  // Plays the hand's events from the next frame, gathering what the blocks
  // heard; `watch` runs after every frame.
  static std::vector<heard> play(hand& h, const std::function<void()>& watch = {}) {
    for (recorded_input_event& e : h.events) e.frame += app->frame_counter;
    app->replayed_pointer_x = app->replayed_pointer_y = 0;
    app->fixed_frame_time = game_application::headless_frame_time;
    app->use_recorded_input(std::make_unique<recorded_input>(std::move(h.events)));
    std::vector<heard> out;
    auto var = [](int v) { return g_script_state.global_variables[static_cast<std::size_t>(v)]; };
    std::int64_t clicks = var(202), hovers = var(205);
    // The last events are answered in the frames after them.
    for (int i = 0, after = 0; i < 2000 && after < 5; ++i) {
      if (app->recorded()->finished()) ++after;
      frame();
      if (var(202) > clicks) out.push_back({-62, var(200), var(201)});
      if (var(205) > hovers) out.push_back({-63, var(203), var(204)});
      clicks = std::max(clicks, var(202));
      hovers = std::max(hovers, var(205));
      if (watch) watch();
    }
    app->use_recorded_input(nullptr);
    app->fixed_frame_time = 0.0f;
    return out;
  }
  static void type(const std::string& text) {
    // As the window hands typed characters to the frame.
    for (char c : text) {
      frame_message m;
      m.kind = frame_message_kind::character;
      m.event.kind = platform::window_event_kind::text;
      m.event.character = static_cast<std::uint32_t>(c);
      app->window_procedure(m);
    }
  }
};

// The presentation's root stands 0.002 below and left of the screen's corner
// (the window's root and its own, each 0.001 off), so a widget put at (x, y)
// stands at (x - 0.002, y - 0.002).
constexpr float off = 0.002f;

TEST_F(PresentationMakers, EachMakersWidgetIsDrawnAtItsPlaceAndSize) {
  presentation* p = open_makers();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->widgets.size(), 11u);
  const int types[11] = {widget_type::image_button, widget_type::image_button,         widget_type::progress_bar,
                         widget_type::game_button,  widget_type::scrollable_container, widget_type::text_widget,
                         widget_type::text_button,  widget_type::medium_button,        widget_type::image_button,
                         widget_type::text_widget,  widget_type::combobox};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(p->widgets[static_cast<std::size_t>(i)]->get_type(), types[i]) << i;

  // The image button: its looks the module's meshes (a unit look scaled to
  // 0.1 x 0.05), up shown, and the box a click falls in the looks' own.
  widget* image = p->widgets[0];
  EXPECT_NEAR(image->absolute_position.x, 0.1f - off, 1e-5f);
  EXPECT_NEAR(image->absolute_position.y, 0.6f - off, 1e-5f);
  for (int slot : {slot_up, slot_down}) {
    const ui_vec2 s = span_of(image->get_mesh(slot));
    EXPECT_NEAR(s.x, 0.1f, 1e-5f) << slot;
    EXPECT_NEAR(s.y, 0.05f, 1e-5f) << slot;
  }
  EXPECT_NEAR(image->size.x, 0.1f, 1e-5f);
  EXPECT_NEAR(image->size.y, 0.05f, 1e-5f);
  // The check box: a toggle, its looks 0.03 square.
  widget* check = p->widgets[1];
  EXPECT_TRUE(static_cast<button_widget*>(check)->button_flags & button_widget::flag_toggle);
  EXPECT_NEAR(span_of(check->get_mesh(slot_up)).x, 0.03f, 1e-5f);
  EXPECT_NEAR(check->size.y, 0.03f, 1e-5f);

  // The progress bar made from 0 to 30 at 7, then given the range 0 to 20:
  // 0.25 long, its track the bar's look scaled to 0.3894 of its width; its
  // fill from the fill look scaled by k + r (1 - 2k), k = 0.008 / 0.25,
  // r = 7 / 20, in the fill's alpha.
  auto* bar = static_cast<progress_bar*>(p->widgets[2]);
  EXPECT_NEAR(bar->absolute_position.y, 0.5f - off, 1e-5f);
  EXPECT_FLOAT_EQ(bar->float_min, 0.0f);
  EXPECT_FLOAT_EQ(bar->float_max, 20.0f);
  EXPECT_FLOAT_EQ(bar->get_float_value(), 7.0f);
  EXPECT_NEAR(bar->size.x, 0.25f, 1e-6f);
  const ui_vec2 track = span_of(bar->get_mesh(slot_background));
  EXPECT_NEAR(track.x, 0.642f * 0.3894f, 1e-4f);
  EXPECT_NEAR(track.y, 0.03f, 1e-5f);
  ASSERT_NE(bar->get_mesh(slot_down), nullptr) << "the fill is made as the bar is drawn";
  const double k = 0.008 / 0.25, r = 7.0 / 20.0;
  EXPECT_NEAR(span_of(bar->get_mesh(slot_down)).x, 0.25 * (k + r * (1.0 - 2.0 * k)), 1e-4);
  EXPECT_EQ(bar->get_mesh(slot_down)->color >> 24, 0xFFu);

  // The text box: its looks half the size of the "party_button" look
  // (0.45 x 0.06), its text 0.02 high from 0.009 up.
  widget* box = p->widgets[3];
  EXPECT_NEAR(box->absolute_position.y, 0.4f - off, 1e-5f);
  EXPECT_NEAR(span_of(box->get_mesh(slot_up)).x, 0.225f, 1e-5f);
  EXPECT_NEAR(span_of(box->get_mesh(slot_up)).y, 0.03f, 1e-5f);
  EXPECT_NEAR(box->size.x, 0.225f, 1e-5f);
  EXPECT_NEAR(box->text_size.y, 0.02f, 1e-6f);
  EXPECT_NEAR(box->text_position.y, 0.009f, 1e-6f);

  // The scrolling text: shown in the 0.1 x 0.06 it was sized to, its words
  // laid out in that width and taller than it, so its bar stands 0.01 right
  // of it, 0.01 wide and as high, its handle the shown share.
  auto* text = static_cast<scrollable_container*>(p->widgets[4]);
  EXPECT_NEAR(text->absolute_position.x, 0.5f - off, 1e-5f);
  EXPECT_NEAR(text->absolute_position.y, 0.3f - off, 1e-5f);
  EXPECT_NEAR(text->size.x, 0.1f, 1e-5f);
  EXPECT_NEAR(text->size.y, 0.06f, 1e-5f);
  widget* words = text->first_content_child();
  ASSERT_NE(words, nullptr);
  EXPECT_NE(std::string(words->text.view()).find("On the map a left click"), std::string::npos) << words->text.view();
  EXPECT_NEAR(words->size.x, 0.1f, 1e-5f);
  EXPECT_EQ(words->colour & 0x00FFFFFFu, 0x203040u) << "the module's colour is the words'";
  const float tall = words->size.y - words->extent_min.y;
  EXPECT_GT(tall, 0.06f);
  scrollbar* sb = text->scroll_bars[1];
  ASSERT_NE(sb, nullptr);
  EXPECT_FALSE(sb->is_hidden());
  EXPECT_NEAR(sb->absolute_position.x, 0.5f - off + 0.1f + 0.01f, 1e-5f);
  EXPECT_NEAR(sb->absolute_position.y, 0.3f - off, 1e-5f);
  EXPECT_NEAR(sb->size.x, 0.01f, 1e-5f);
  EXPECT_NEAR(sb->size.y, 0.06f, 1e-5f);
  EXPECT_NEAR(sb->handle_size, 0.06f * 0.06f / tall, 1e-4f);
  // The first lines in view: the words' top at the box's top.
  EXPECT_NEAR(words->absolute_position.y + words->size.y, text->absolute_position.y + 0.06f, 1e-4f);

  // The portrait: the character sheet's tableau on its own quad.
  widget* portrait = p->widgets[5];
  EXPECT_NEAR(portrait->absolute_position.x, 0.7f - off, 1e-5f);
  const mesh* picture = portrait->get_mesh(slot_background);
  ASSERT_NE(picture, nullptr);
  ASSERT_GT(g_tableau_materials.count(), 0);
  const tableau_material* sheet = &g_tableau_materials.materials[0];
  const ui_vec2 ps = span_of(picture);
  EXPECT_NEAR(ps.x, sheet->values[2], 1e-5f);
  EXPECT_NEAR(ps.y, sheet->values[3], 1e-5f);

  // The portrait button: both looks the module's mesh showing the same
  // picture as the portrait; clicks within the mesh.
  widget* button = p->widgets[8];
  EXPECT_NEAR(button->absolute_position.x, 0.85f - off, 1e-5f);
  for (int slot : {slot_up, slot_down}) {
    ASSERT_NE(button->get_mesh(slot), nullptr) << slot;
    EXPECT_EQ(button->get_mesh(slot)->mat, picture->mat) << slot;
    EXPECT_NEAR(span_of(button->get_mesh(slot)).x, 0.1f, 1e-5f) << slot;
  }
  EXPECT_NEAR(button->size.y, 0.05f, 1e-5f);
  // The mesh shown as it is: the module's off look, 0.03 square.
  widget* shown = p->widgets[9];
  EXPECT_NEAR(shown->absolute_position.y, 0.5f - off, 1e-5f);
  EXPECT_NEAR(span_of(shown->get_mesh(slot_background)).y, 0.03f, 1e-5f);
}

// What the module's blocks hear: entering and leaving the image button
// (-63 with 0 and 1), its click (-62; its value is the one heard before;
// the block scrolls the text to its foot),
// the check box on and off (1, 0), the text box's words in string register 0
// (told on the line and made the scrolling text's words), the portrait
// button, and Done, which ends the screen.
TEST_F(PresentationMakers, TheModuleHearsEachWidgetWithItsValue) {
  presentation* p = open_makers();
  ASSERT_NE(p, nullptr);
  // Between two widgets the pointer rests where none is, so that each
  // leave and enter comes in a frame of its own.
  hand h;
  h.move_to(0.9f, 0.7f);
  h.move_to(0.148f, 0.623f);  // onto the image button
  h.click();
  h.move_to(0.9f, 0.7f);
  h.move_to(0.263f, 0.613f);  // the check box, twice
  h.click();
  h.click();
  h.move_to(0.9f, 0.7f);
  h.move_to(0.21f, 0.413f);  // the text box
  h.click();
  const std::uint32_t typing = h.at;
  h.at += 3;
  h.move_to(0.9f, 0.7f);
  h.click();  // focus ends
  h.move_to(0.898f, 0.623f);  // the portrait button
  h.click();
  h.move_to(0.9f, 0.7f);
  bool typed = false;
  const std::uint32_t start = app->frame_counter;
  auto* text = static_cast<scrollable_container*>(p->widgets[4]);
  float words_above_foot = -1.0f;
  const std::vector<heard> got = play(h, [&] {
    if (!typed && app->frame_counter >= start + typing) {
      type("Ned");
      typed = true;
    }
    if (words_above_foot < 0.0f && g_script_state.global_variables[202] == 1)
      words_above_foot = text->first_content_child()->absolute_position.y - text->absolute_position.y;
  });
  const std::vector<heard> expected = {
      {-63, 0, 0}, {-62, 0, 0}, {-63, 0, 1}, {-63, 1, 0}, {-62, 1, 1}, {-62, 1, 0}, {-63, 1, 1},
      {-63, 3, 0}, {-62, 3, 0}, {-63, 3, 1}, {-63, 8, 0}, {-62, 8, 0}, {-63, 8, 1},
  };
  EXPECT_EQ(got, expected);
  ASSERT_EQ(g_current_presentation, p);
  EXPECT_EQ(std::string(p->widgets[3]->text.view()), "Ned");
  EXPECT_EQ(std::string(p->widgets[6]->text.view()), "Ned");
  // The image button's click scrolled the text to its foot (position 0):
  // the words' foot at the box's.
  EXPECT_NEAR(words_above_foot, 0.0f, 1e-4f);
  // The scrolling text given the words: they are its content's, and fit it.
  ASSERT_NE(text->first_content_child(), nullptr);
  EXPECT_EQ(std::string(text->first_content_child()->text.view()), "Ned");
  EXPECT_TRUE(text->scroll_bars[1]->is_hidden());

  hand done;
  done.move_to(0.424f + 0.074f, 0.058f + 0.02f);
  done.click();
  const std::vector<heard> last = play(done);
  EXPECT_EQ(last, (std::vector<heard>{{-63, 7, 0}, {-62, 7, 0}}));
  EXPECT_NE(g_window_manager.top_id(), window_id::presentation);
}

// The combo box as the module made it: the drop button's looks at half their
// height (0.22 x 0.03), then given the size (1.25, 1): the looks 0.275 wide,
// the text 0.025 x 0.02 from (0.025, 0.013), and the box a press must fall in
// the looks' own; at (0.6, 0.2), its first entry shown. A press on its right
// end opens its list below it: 0.2265 wide and 3 x 0.029 high, 0.0135 right
// of the box, its lowest entry the first, each entry drawn in the list's
// looks at its own size. A click on the middle entry closes the list and the
// module hears the choice (-62 from widget 10 with 1) and moves the progress
// bar to it; the box shows the entry.
TEST_F(PresentationMakers, TheComboBoxOpensItsListAndTheModuleHearsTheEntryChosen) {
  presentation* p = open_makers();
  ASSERT_NE(p, nullptr);
  ASSERT_GT(p->widgets.size(), 10u);
  auto* box = dynamic_cast<combobox*>(p->widgets[10]);
  ASSERT_NE(box, nullptr);
  EXPECT_NEAR(box->absolute_position.x, 0.6f - off, 1e-5f);
  EXPECT_NEAR(box->absolute_position.y, 0.2f - off, 1e-5f);
  for (int slot : {slot_up, slot_down, slot_hover}) {
    const ui_vec2 s = span_of(box->get_mesh(slot));
    EXPECT_NEAR(s.x, 0.275f, 1e-5f) << slot;
    EXPECT_NEAR(s.y, 0.03f, 1e-5f) << slot;
  }
  EXPECT_NEAR(box->size.x, 0.275f, 1e-5f);
  EXPECT_NEAR(box->size.y, 0.03f, 1e-5f);
  std::vector<std::string> items;
  for (const ruv_string& t : box->items) items.emplace_back(t.view());
  EXPECT_EQ(items, (std::vector<std::string>{"Ride after them", "Size them up", "Back"}));
  EXPECT_EQ(std::string(box->text.view()), "Ride after them");
  EXPECT_EQ(box->get_value(), 0);
  EXPECT_NEAR(box->text_size.x, 0.025f, 1e-6f);
  EXPECT_NEAR(box->text_size.y, 0.02f, 1e-6f);
  EXPECT_NEAR(box->text_position.x, 0.025f, 1e-6f);
  EXPECT_NEAR(box->text_position.y, 0.013f, 1e-6f);

  // The list as it stands once the press has opened it.
  struct entry {
    ui_vec2 at, size, look;
    std::string text;
  };
  const std::size_t roots = g_ui_manager.roots.size();
  ui_vec2 list_at{-1.0f, -1.0f}, list_size{};
  std::vector<entry> entries;
  auto look_at_the_list = [&] {
    if (g_ui_manager.roots.size() <= roots || !entries.empty()) return;
    const auto* list = dynamic_cast<const window_container*>(g_ui_manager.roots.back().get());
    if (!list) return;
    list_at = list->absolute_position;
    list_size = list->size;
    for (const auto& c : list->children)
      entries.push_back({c->absolute_position, c->size, span_of(c->get_mesh(slot_up)), std::string(c->text.view())});
  };
  hand open;
  open.move_to(0.9f, 0.7f);
  open.move_to(0.85f, 0.213f);  // onto the box's right end
  open.click();
  EXPECT_EQ(play(open, look_at_the_list), (std::vector<heard>{{-63, 10, 0}}));
  ASSERT_EQ(g_ui_manager.roots.size(), roots + 1) << "the press opened no list";
  const float h = 0.029f, bottom = 0.2f - off - 3 * h;
  EXPECT_NEAR(list_at.x, 0.6f - off + 0.0135f, 1e-5f);
  EXPECT_NEAR(list_at.y, bottom, 1e-5f);
  EXPECT_NEAR(list_size.x, 0.2265f, 1e-5f);
  EXPECT_NEAR(list_size.y, 3 * h, 1e-5f);
  ASSERT_EQ(entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].text, items[i]);
    EXPECT_NEAR(entries[i].at.y, bottom + static_cast<float>(i) * h, 1e-5f);
    EXPECT_NEAR(entries[i].size.x, 0.2265f, 1e-5f);
    EXPECT_NEAR(entries[i].size.y, h, 1e-5f);
    EXPECT_NEAR(entries[i].look.x, 0.2265f, 1e-5f);
    EXPECT_NEAR(entries[i].look.y, h, 1e-5f);
  }

  // The middle entry chosen; the pointer then rests off the box.
  hand choose;
  choose.move_to(0.72f, bottom + 1.5f * h);
  choose.click();
  choose.move_to(0.9f, 0.7f);
  // The list lies over the rest of the screen while it is open: the box
  // hears the pointer leave once the list is gone.
  EXPECT_EQ(play(choose), (std::vector<heard>{{-62, 10, 1}, {-63, 10, 1}}));
  EXPECT_EQ(g_ui_manager.roots.size(), roots) << "the list stayed open";
  EXPECT_EQ(box->get_value(), 1);
  EXPECT_EQ(std::string(box->text.view()), "Size them up");
  EXPECT_FLOAT_EQ(p->widgets[2]->get_float_value(), 1.0f);

  // Opened again and closed by a press beside the list: the box reports
  // its close with the entry it kept, and opens again after.
  hand beside;
  beside.move_to(0.7f, 0.213f);
  beside.click();
  beside.move_to(0.3f, 0.15f);
  beside.click();
  std::size_t most_roots = 0;
  const std::vector<heard> closed =
      play(beside, [&] { most_roots = std::max(most_roots, g_ui_manager.roots.size()); });
  EXPECT_EQ(closed, (std::vector<heard>{{-63, 10, 0}, {-62, 10, 1}, {-63, 10, 1}}));
  EXPECT_EQ(most_roots, roots + 1);
  EXPECT_EQ(g_ui_manager.roots.size(), roots);
  EXPECT_EQ(box->get_value(), 1);
  EXPECT_FLOAT_EQ(p->widgets[2]->get_float_value(), 1.0f);
  hand again;
  again.move_to(0.7f, 0.213f);
  again.click();
  play(again);
  EXPECT_EQ(g_ui_manager.roots.size(), roots + 1) << "the box did not open again";
}

// The wheel over the scrolling text moves its bar's handle by wheel x 0.0005
// x (handle / bar) from where it stood, and the words follow: the content
// shifts by the share of its extra height the value moved.
TEST_F(PresentationMakers, TheWheelScrollsTheTextNearestThePointer) {
  presentation* p = open_makers();
  ASSERT_NE(p, nullptr);
  auto* text = static_cast<scrollable_container*>(p->widgets[4]);
  scrollbar* sb = text->scroll_bars[1];
  widget* words = text->first_content_child();
  ASSERT_TRUE(sb && words);
  const float length = sb->size.y, handle = sb->handle_size;
  const float extra = words->size.y - words->extent_min.y - text->size.y;
  const float top_y = words->absolute_position.y;
  EXPECT_FLOAT_EQ(sb->get_float_value(), sb->float_max);
  hand h;
  h.move_to(0.9f, 0.7f);  // nearer the text than any other box of its kind
  h.wheel(-1);
  play(h);
  const float moved = -120.0f * 0.0005f * (handle / length);
  const float value = std::max(0.0f, (length - handle + moved) / (length - handle));
  ASSERT_GT(value, 0.0f) << "one notch is to move the words part of the way";
  EXPECT_NEAR(sb->get_float_value(), value, 1e-4f);
  // At value 1 the words stood shifted by their whole extra height.
  EXPECT_NEAR(words->absolute_position.y - top_y, (1.0f - value) * extra, 1e-4f);
}

// The screen played as a player plays it (presentation_makers_clicked.txt):
// the module's first-menu option opens it, the image button and the check
// box are clicked, then Done, which ends it and gives the first menu back.
// The module's click block heard each click with its widget and value.
TEST_F(PresentationMakers, ThePlayedScreenHearsItsClicksAndDoneEndsIt) {
  std::vector<std::pair<std::int64_t, std::int64_t>> clicks;
  std::int64_t counted = 0;
  bool opened = false;
  const auto heard = [&] {
    if (get_global_variable(202) > counted) {
      counted = get_global_variable(202);
      clicks.emplace_back(get_global_variable(200), get_global_variable(201));
    }
  };
  ASSERT_TRUE(replay("presentation_makers_clicked.txt", [&] {
    opened |= g_window_manager.top_id() == window_id::presentation;
    heard();
  }));
  // The last click is answered in the frames after the play.
  heard();
  EXPECT_TRUE(opened);
  // The image button (widget 0, value 0), the check box turned on (1, 1)
  // and Done (7, 0).
  const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {{0, 0}, {1, 1}, {7, 0}};
  EXPECT_EQ(clicks, expected);
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);
}

}  // namespace
