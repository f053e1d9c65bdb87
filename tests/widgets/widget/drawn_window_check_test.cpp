// The window check's rules on small screens built for each fault a player
// met: a text run under a button, a head count under a town's name label,
// letters too small to read, one tab's label far below its row's or below
// it where it has room, a text
// against the screen's edge, the message log drawn under a scroll area's
// slot or shrunk into a narrow column; and the same screen with its parts
// apart, where nothing is found. The test font's letters are exactly as tall
// as the text size.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/view/message_log.h"
#include "widgets/support/drawn_window_check.h"
#include "widgets/support/ui_test_support.h"
#include "widgets/widget/container.h"
#include "widgets/widget/widget_kinds.h"

namespace hm {
namespace {

namespace finding = test::finding;

class DrawnWindowCheck : public test::ui_test {
 public:
  void SetUp() override {
    ui_test::SetUp();
    g_ui_manager.messages.font = &font;
    g_ui_manager.messages.resources = &resources;
    fresh_screen();
  }
  // An empty screen and log.
  void fresh_screen() {
    g_ui_manager.clear();
    clear_message_log(g_ui_manager.messages);
    auto r = std::make_unique<window_container>();
    r->set_size({1.0f, 0.75f});
    root = r.get();
    g_ui_manager.push_root_widget(std::move(r));
  }
  void TearDown() override {
    clear_message_log(g_ui_manager.messages);
    g_ui_manager.messages.font = nullptr;
    g_ui_manager.messages.resources = nullptr;
    ui_test::TearDown();
  }

  // A text box of the given letter height.
  widget* text(container& parent, const char* t, float x, float y, float w, float size) {
    widget* label = make_label(parent, ruv_string(t), x, y, w, size * 1.5f);
    label->set_text_size({size, size});
    label->set_text(ruv_string(t));
    return label;
  }
  // A label on a ground of its own, as the map's town names stand.
  widget* grounded_label(const char* t, float x, float y, float w) {
    widget* label = text(*root, t, x, y, w, 0.024f);
    label->set_mesh(slot_background, quad(0.0f, 0.0f, w, 0.036f));
    return label;
  }
  widget* button(const char* t, float x, float y, float w, float h, float size = 0.024f) {
    widget* b = root->add(std::make_unique<text_button>());
    b->set_position({x, y});
    b->set_size({w, h});
    b->set_mesh(slot_up, quad(0.0f, 0.0f, w, h));
    b->set_text_size({size, size});
    // In the button's middle: the test font's letters hang below the pen.
    b->set_text_position({0.005f, 0.5f * h + 0.5f * size});
    b->set_text(ruv_string(t));
    return b;
  }
  // A slot in a scroll area at the given place, drawn after the log.
  void slot_in_scroll_area(float x, float y, float w, float h) {
    auto* area = root->add(std::make_unique<scrollable_container>());
    area->set_position({x, y});
    widget* slot = area->content->add(std::make_unique<widget>());
    slot->set_size({w, h});
    slot->set_mesh(slot_background, quad(0.0f, 0.0f, w, h));
    area->set_view_size({w, h});
    area->update_layout();
  }
  // The log with one line said.
  static void say(const char* line) { add_message_line(g_ui_manager.messages, ruv_string(line), 0xFFFFFFFFu); }

  std::vector<std::string> check() {
    root->update(0.0f);
    return test::check_drawn_screen();
  }

  window_container* root = nullptr;
};

std::string listed(const std::vector<std::string>& found) {
  std::string out;
  for (const std::string& f : found) out += "\n  " + f;
  return out;
}

bool found_one(const std::vector<std::string>& found, const char* opening) {
  return std::any_of(found.begin(), found.end(), [&](const std::string& f) { return f.rfind(opening, 0) == 0; });
}

TEST_F(DrawnWindowCheck, EachFaultAPlayerMetIsFound) {
  struct row {
    const char* fault;
    std::function<void(DrawnWindowCheck&)> build;
    const char* opening;
  };
  const row rows[] = {
      // The hiring cost's line runs on under the Hire button drawn after it.
      {"a cost under the Hire button",
       [](DrawnWindowCheck& t) {
         t.text(*t.root, "abab abab abab", 0.1f, 0.1f, 0.4f, 0.024f);
         t.button("Hire", 0.3f, 0.09f, 0.15f, 0.05f);
       },
       finding::text_under},
      // A button's label is no text of the button drawn over it.
      {"a text over a button",
       [](DrawnWindowCheck& t) {
         t.button("Hire", 0.3f, 0.09f, 0.15f, 0.05f);
         t.text(*t.root, "abab abab abab", 0.1f, 0.1f, 0.4f, 0.024f);
       },
       finding::text_over},
      // The party's head count stands on the town's name label.
      {"a head count under a town's label",
       [](DrawnWindowCheck& t) {
         t.text(*t.root, "ab", 0.42f, 0.31f, 0.05f, 0.015f);
         t.grounded_label("Eastford", 0.38f, 0.3f, 0.12f);
       },
       finding::label_over_label},
      // Letters of 5 pixels at 800 rows.
      {"letters too small", [](DrawnWindowCheck& t) { t.text(*t.root, "abc", 0.2f, 0.4f, 0.3f, 0.0047f); },
       finding::too_small},
      // A notice whose last letter touches the screen's right edge.
      {"a text against the right edge",
       [](DrawnWindowCheck& t) {
         // Its last letter ends a pixel short of the edge.
         widget* w = t.text(*t.root, "abcd", 0.6f, 0.5f, 0.4016f, 0.024f);
         w->set_text_flags(ui_text_flag::align_right);
         w->set_text(ruv_string("abcd"));
       },
       finding::against_edge},
      // A slot of a scroll area stands where the log's line runs.
      {"a log line under a slot",
       [](DrawnWindowCheck& t) {
         say("abab abab");
         const auto lines = g_ui_manager.message_log_lines();
         ASSERT_EQ(lines.size(), 1u);
         t.slot_in_scroll_area(lines[0].x0 + 0.02f, lines[0].y0 - 0.01f, 0.1f, 0.1f);
       },
       finding::log_under},
      // One tab's label shrunk to fit it, far below its row's.
      {"a tab label far below its row's",
       [](DrawnWindowCheck& t) {
         t.button("abab", 0.03f, 0.02f, 0.12f, 0.04f);
         t.button("acad", 0.17f, 0.02f, 0.12f, 0.04f, 0.012f);
         t.button("bdbd", 0.31f, 0.02f, 0.12f, 0.04f);
       },
       finding::smaller_than_row},
      // The quests window's "Finished Quests" drawn smaller than its
      // neighbour's label, its tab wide enough for it at that size.
      {"a tab label smaller than its row's though it has room",
       [](DrawnWindowCheck& t) {
         t.button("abab", 0.03f, 0.02f, 0.12f, 0.04f);
         t.button("acad", 0.17f, 0.02f, 0.12f, 0.04f, 0.018f);
       },
       finding::uneven_row},
      // A label at the button's top edge (the test font's letters hang
      // from the pen).
      {"a button's label at its top edge",
       [](DrawnWindowCheck& t) {
         widget* b = t.button("abab", 0.3f, 0.3f, 0.15f, 0.05f);
         b->set_text_position({0.005f, 0.05f});
         b->set_text(ruv_string("abab"));
       },
       finding::label_off_middle},
      // A long line squeezed into a narrow column instead of wrapped.
      {"a log line shrunk into a column",
       [](DrawnWindowCheck&) {
         g_ui_manager.message_log_width = 0.15f;
         say("abab abab abab abab abab abab abab");
       },
       finding::too_small},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.fault);
    fresh_screen();
    r.build(*this);
    const std::vector<std::string> found = check();
    EXPECT_TRUE(found_one(found, r.opening)) << "expected \"" << r.opening << "\" in:" << listed(found);
  }
}

// The same parts apart: a text beside the button, a slot's name on its own
// button, the head count above the town's label, letters of 9 pixels, a text clear of the edge, the log's
// line clear of the slot and a short line in the column.
TEST_F(DrawnWindowCheck, TheSamePartsApartAreFine) {
  text(*root, "abab abab", 0.05f, 0.1f, 0.22f, 0.024f);
  button("Hire", 0.3f, 0.09f, 0.15f, 0.05f);
  text(*root, "ab", 0.42f, 0.36f, 0.05f, 0.015f);
  grounded_label("Eastford", 0.38f, 0.3f, 0.12f);
  text(*root, "abc", 0.2f, 0.45f, 0.3f, test::least_letter_height + 0.0002f);
  // A row of tabs whose smallest label keeps more than the share it needs,
  // and would not fit its tab at its neighbours' size.
  button("abab", 0.03f, 0.66f, 0.12f, 0.04f);
  button("acadaca", 0.17f, 0.66f, 0.12f, 0.04f, 0.016f);
  button("bdbd", 0.31f, 0.66f, 0.12f, 0.04f);
  widget* edge = text(*root, "abcd", 0.6f, 0.5f, 0.38f, 0.024f);
  edge->set_text_flags(ui_text_flag::align_right);
  edge->set_text(ruv_string("abcd"));
  // A save slot: its name written on its button, both in a panel of their own.
  auto* card = root->add(std::make_unique<container>());
  card->set_position({0.55f, 0.2f});
  card->set_size({0.3f, 0.1f});
  widget* slot = card->add(std::make_unique<text_button>());
  slot->set_size({0.3f, 0.1f});
  slot->set_mesh(slot_up, quad(0.0f, 0.0f, 0.3f, 0.1f));
  text(*card, "abab", 0.05f, 0.03f, 0.2f, 0.024f);
  g_ui_manager.message_log_width = 0.3f;
  say("abab");
  const auto lines = g_ui_manager.message_log_lines();
  ASSERT_EQ(lines.size(), 1u);
  slot_in_scroll_area(lines[0].x1 + 0.05f, lines[0].y0, 0.1f, 0.1f);
  const std::vector<std::string> found = check();
  EXPECT_TRUE(found.empty()) << listed(found);
}

// A box laid over the screen with no ground of its own: a drop-down list
// whose entries' looks cover it stands on them; with a gap between its
// entries the screen shows through, and it is found.
TEST_F(DrawnWindowCheck, AListOfEntriesStandsOnTheirLooks) {
  for (const float gap : {0.0f, 0.02f}) {
    SCOPED_TRACE(gap);
    fresh_screen();
    auto list = std::make_unique<window_container>();
    list->set_position({0.4f, 0.3f});
    list->set_size({0.2f, 0.08f + gap});
    for (int i = 0; i < 2; ++i) {
      widget* entry = list->add(std::make_unique<text_button>());
      entry->set_position({0.0f, static_cast<float>(i) * (0.04f + gap)});
      entry->set_size({0.2f, 0.04f});
      entry->set_mesh(slot_up, quad(0.0f, 0.0f, 0.2f, 0.04f));
    }
    g_ui_manager.push_root_widget(std::move(list));
    const std::vector<std::string> found = check();
    EXPECT_EQ(found_one(found, finding::no_background), gap > 0.0f) << listed(found);
  }
}

}  // namespace
}  // namespace hm
