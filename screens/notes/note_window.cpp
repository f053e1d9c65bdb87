/*
 * Shows one note page of a kind (troop, faction, party or quest): on the right, a list of every
 * page of that kind with notes, and on the left a data box with the page's notes, its picture and
 * the pages linking to it. show_page rebuilds the whole widget tree from the note_book on each
 * visit. frame polls that tree for clicks and routes them to follow_link, go_back and go_forward
 * (two stacks of pages), to the kind tabs, the game log, the map or the return window.
 * saved_scroll carries the keys list's scroll position across one rebuild and is reset to -1 after
 * it.
 */
#include "screens/notes/note_window.h"

#include <algorithm>

#include "engine/app/input_state.h"
#include "module/text/translation_table.h"
#include "script/state/script_state.h"
#include "widgets/layout/layout_variables.h"
#include "widgets/widget/ui_manager.h"
#include "screens/notes/note_book.h"
#include "widgets/tableau/tableau_manager.h"
#include "widgets/text/rich_text.h"
#include "widgets/widget/container.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/world_map_window.h"
#include "platform/input/key_codes.h"

namespace hm {

namespace key = platform::key;
namespace {

// A return_window of this value makes leaving call dispatch_meta_mission_requests instead of
// set_window.
constexpr std::int32_t opened_by_dispatcher = 100;
// Also used by make_rich_text to place the first line at 0.63 of this size below the top.
constexpr float text_size = 0.02f;
// Also the mouse x from which the wheel scrolls the keys list.
constexpr float keys_left = 0.7f;
constexpr float keys_width = 0.27f;
constexpr float data_width = 0.62f;
// The view height of both boxes; shorter content is padded up to it.
constexpr float box_height = 0.56f;
constexpr float box_bottom = 0.1f;

ruv_string tr(const char* key) { return g_translation_table.get_string_by_id(key); }

game_script_words& words() { return current_script_host().campaign->game_words(); }

// show_page indexes its four-entry tab table by kind - 1, so this range is taken to hold troop,
// faction, party and quest, in that order from 1.
bool is_page_kind(std::int32_t kind) { return kind >= link_kind::troop && kind <= link_kind::quest; }

// A rich text of the given width laid out at the top of its own height.
std::unique_ptr<rich_text_widget> make_rich_text(const std::string& body, float width, const char* layout) {
  auto t = std::make_unique<rich_text_widget>();
  t->set_text_flags(0x700);
  t->set_position({0.0f, 0.0f});
  t->set_text_size({text_size, text_size});
  t->set_size({width, 0.1f});
  // A module may give the text its own size, colour and flags; its place and
  // height follow from the box it stands in.
  read_widget_layout(*t, layout);
  t->text = ruv_string(body);
  ui_vec2 extent;
  // The first pass at the placeholder height only measures the text; the second pass lays it out
  // at its real height.
  t->rebuild_text_mesh(extent);
  t->text_position = {0.0f, extent.y - text_size * 0.63f};
  t->set_size({width, extent.y});
  t->rebuild_text_mesh();
  return t;
}

// A scrolling box at (x, y) of the given view size around the text. A
// picture, when given, stands framed by its border above the text, the two
// held in one block that the box lays out and scrolls as it does a text.
scrollable_container* make_box(container& root, std::unique_ptr<rich_text_widget> text, rich_text_widget*& out,
                               float x, float y, float width, const char* layout, const char* outer_layout,
                               const char* panel_layout, std::unique_ptr<widget> picture = nullptr,
                               widget** picture_out = nullptr) {
  auto box = std::make_unique<scrollable_container>();
  // The panel's own layout height (none in a module without one) is added
  // to what its text and picture take.
  widget panel;
  panel.set_size({width, 0.0f});
  read_widget_layout(panel, panel_layout);
  // Only the height is kept; this widget is thrown away.
  const float panel_height = panel.size.y;
  // A block of text and picture, or of a text on its panel, keeps its own
  // height when the box sets its view (a text alone is laid out anew).
  container* kept_block = nullptr;
  if (picture) {
    // A negative border is treated as none.
    const float border = std::max(0.0f, get_layout_variable_float("note_image_border"));
    const float text_height = text->size.y;
    // The border is counted above and below the picture.
    const float picture_height = picture->size.y + 2.0f * border;
    auto block = std::make_unique<container>();
    block->set_size({width, panel_height + text_height + picture_height});
    // The stack runs from the bottom: the panel, then the text, then the framed picture on top.
    text->set_position({0.0f, panel_height});
    out = block->add(std::move(text));
    picture->set_position({border, panel_height + text_height + border});
    widget* shown = block->add(std::move(picture));
    if (picture_out) *picture_out = shown;
    const float height = block->size.y + 0.001f;
    box->content->set_size({width, std::max(height, box_height)});
    // The content is at least box_height tall, and the block is placed at its top. For example, a
    // block of 0.3 gives content of 0.56 with the block at y 0.26.
    block->set_position({0.0f, std::max(height, box_height) - height});
    kept_block = box->content->add(std::move(block));
  } else if (panel_height > 0.0f) {
    // The text stands at the top of its panel, which the box scrolls whole.
    auto block = std::make_unique<container>();
    block->set_size({width, panel_height + text->size.y + 0.001f});
    text->set_position({0.0f, panel_height + 0.001f});
    out = block->add(std::move(text));
    const float height = block->size.y;
    box->content->set_size({width, std::max(height, box_height)});
    block->set_position({0.0f, std::max(height, box_height) - height});
    kept_block = box->content->add(std::move(block));
  } else {
    const float height = text->size.y + 0.001f;
    box->content->set_size({width, std::max(height, box_height)});
    // Short texts stand at the top of the box.
    text->set_position({0.0f, std::max(height, box_height) - height});
    out = box->content->add(std::move(text));
  }
  box->set_position({x, y});
  // Module layouts may move or resize the box; its view size is then forced to the width and
  // box_height.
  read_widget_layout(*box, layout);
  read_widget_layout(*box, outer_layout);
  // The block's size is saved here so it can be put back after set_view_size.
  const ui_vec2 block_size = kept_block ? kept_block->size : ui_vec2{};
  box->set_view_size({width, box_height});
  if (kept_block) kept_block->set_size(block_size);
  box->update_layout();
  auto* raw = static_cast<scrollable_container*>(root.add_child(std::move(box)));
  if (scrollbar* bar = raw->scroll_bars[1]) {
    // The maximum is the end that shows the content's top, which matches the top placement above.
    // The clicked event makes the bar apply the value.
    bar->set_float_value(bar->float_max);
    bar->raise_event(ui_event::clicked);
  }
  raw->update_scrollbars();
  return raw;
}

// The picture module code gave the page's object (a tableau drawn for it),
// at the size of its layout box; null when it has none.
std::unique_ptr<widget> make_page_picture(const note_book& book, std::int32_t kind, std::int32_t id) {
  if (!is_page_kind(kind) || id < 0) return nullptr;
  const script_record_data* record = book.record(kind, id);
  // A negative material means module code gave this record no picture.
  if (!record || record->tableau_material < 0) return nullptr;
  std::unique_ptr<mesh> m = g_tableau_manager.make_quad_mesh(record->tableau_material, id);
  if (!m) return nullptr;
  auto p = std::make_unique<widget>();
  p->set_size({0.2f, 0.15f});
  read_widget_layout(*p, "note_i_picture");
  // The mesh is fitted to whatever size the layout gave.
  fit_mesh_to_box(*m, p->size);
  p->set_mesh_slot(slot_background, std::move(m));
  return p;
}

}  // namespace

note_window::note_window() : book(std::make_unique<game_note_book>()) {}
note_window::~note_window() = default;

// Called right after g_ui_manager.clear, so no pointer here outlives its widget. frame's null
// checks then skip widgets that were not rebuilt.
void note_window::clear_widgets() {
  picture = title = back_button = forward_button = map_button = nullptr;
  keys = data = nullptr;
  keys_box = data_box = nullptr;
  tabs = {};
}

void note_window::build() {
  // With current's kind at -1, the first follow_link pushes nothing onto back_history.
  current = {-1, -1};
  saved_scroll = -1.0f;
  back_history.clear();
  forward_history.clear();
  const game_script_words& w = words();
  // The page asked for through the script words, which the game log's tabs and links set before
  // opening this window.
  show_page(w.notes_kind, w.notes_id);
}

float note_window::keys_scroll() const {
  // -1 means there is nothing to restore, which show_page's test reads as keeping the default
  // scroll.
  if (!keys_box || !keys_box->scroll_bars[1]) return -1.0f;
  return keys_box->scroll_bars[1]->get_float_value();
}

void note_window::show_page(std::int32_t kind, std::int32_t id) {
  // A non-page kind shows only the prompt text, with no keys list and no tab selected.
  if (!is_page_kind(kind)) {
    kind = link_kind::none;
    id = -1;
  }
  const std::vector<std::int32_t> sorted = is_page_kind(kind) ? note_keys(*book, kind) : std::vector<std::int32_t>{};
  // An id from a note's text or the game's request that names nothing of its
  // kind is never looked up; it, and a page without notes, give way to the
  // kind's first page with notes.
  if (is_page_kind(kind)) {
    if (!book->valid(kind, id)) id = -1;
    // For example, party 7 that is no longer active becomes -1 and then the first page by name. If
    // no page of the kind has notes, id stays -1.
    if ((id < 0 || !has_notes(book->record(kind, id))) && !sorted.empty()) id = sorted.front();
  }
  current = {kind, id};

  g_ui_manager.clear();
  clear_widgets();
  auto r = std::make_unique<window_container>();
  r->set_position({0.0f, 0.0f});
  r->set_size({1.0f, 0.75f});
  if (auto m = g_ui_manager.resource_mesh_copy("note_window")) r->set_mesh(slot_background, std::move(m));
  root = r.get();

  // A hidden placeholder. make_box replaces the pointer through &picture when the page has a
  // picture of its own.
  picture = make_label(*r, ruv_string(), 0.03f, 0.5f, 0.2f, 0.15f);
  read_widget_layout(*picture, "note_i_picture");
  picture->hide();
  title = make_label(*r, ruv_string(), 0.03f, 0.68f, 0.62f, 0.04f);
  read_widget_layout(*title, "note_t_title");

  const float small_h = get_layout_variable_float("note_button_sm_h");
  back_button = make_short_button(*r, tr("ui_back"), 0.7f, 0.68f, small_h);
  read_widget_layout(*back_button, "note_b_back");
  forward_button = make_short_button(*r, tr("ui_forward"), 0.85f, 0.68f, small_h);
  read_widget_layout(*forward_button, "note_b_forward");
  // Between the tabs (up to 0.06) and the boxes (from 0.1), where a click
  // on it reaches it rather than the tab beneath.
  map_button = make_long_button(*r, tr("ui_display_on_map"), 0.3f, 0.062f, small_h);
  read_widget_layout(*map_button, "note_b_map_follow");
  map_button->hide();
  // go_back and go_forward also return early on an empty stack, so these buttons only reflect that
  // state.
  if (back_history.empty()) back_button->disable();
  if (forward_history.empty()) forward_button->disable();

  data_text.clear();
  keys_text.clear();
  title_text = ruv_string();
  // Also serves as a marker: the comparison below tells that the page had no notes.
  const std::string no_notes(tr("ui_click_button_to_view_note").view());
  if (is_page_kind(kind)) {
    if (id >= 0) data_text = note_page_text(*book, kind, id);
    if (!data_text.empty()) {
      title_text = book->display_name(kind, id);
    } else {
      data_text = no_notes;
    }
    // Shown only for a real party page opened from the world map, because the button leaves by
    // return_window.
    if (kind == link_kind::party && id >= 0 && return_window == window_id::world_map) map_button->show();
    keys_text = note_keys_text(*book, kind, id, sorted);
    const std::string links = id >= 0 ? note_back_links(*book, kind, id) : std::string();
    if (!links.empty()) {
      // A page that others link to reads as having no information rather than prompting the user
      // to click.
      if (data_text == no_notes) data_text = tr("ui_this_page_contains_no_information").view();
      data_text += "\n\n";
      data_text.append(tr("ui_other_pages_that_link_here").view());
      data_text += links;
    }
  } else {
    data_text = no_notes;
  }
  title->set_text(title_text);

  keys_box = make_box(*r, make_rich_text(keys_text, keys_width, "note_t_keys"), keys, keys_left, box_bottom,
                      keys_width, "note_s_keys", "note_sc_keys", "note_bo_keys");
  data_box = make_box(*r, make_rich_text(data_text, data_width, "note_t_data"), data, 0.03f, box_bottom, data_width,
                      "note_s_data", "note_sc_data", "note_bo_data", make_page_picture(*book, kind, id), &picture);
  // The test keeps a saved value of 0 while rejecting the -1 reset value.
  if (saved_scroll > -0.0001f && keys_box->scroll_bars[1]) {
    keys_box->scroll_bars[1]->set_float_value(saved_scroll);
    keys_box->scroll_bars[1]->raise_event(ui_event::clicked);
  }
  // The value is used once, so a later rebuild starts at the default scroll.
  saved_scroll = -1.0f;

  tabs = make_note_tabs(*r);
  static constexpr note_tab kind_tabs[] = {note_tab::troops, note_tab::factions, note_tab::locations,
                                           note_tab::quests};
  if (is_page_kind(kind)) {
    widget* t = tabs[static_cast<std::size_t>(kind_tabs[kind - 1])];
    show_as_selected(t);
    // The shown kind's tab is disabled, so clicking it cannot reload the page and wipe the
    // history.
    t->disable();
  }
  g_ui_manager.redraw = 1;
  g_ui_manager.push_root_widget(std::move(r));

}

void note_window::follow_link(std::int32_t kind, std::int32_t id) {
  // A new link discards the forward stack.
  forward_history.clear();
  const note_page target{kind, id};
  // Only a real page that differs from the target is pushed, so reloading a page adds nothing to
  // the history.
  if (current.kind >= 0 && !(current == target)) back_history.push_back(current);
  show_page(kind, id);
}

void note_window::go_back() {
  if (back_history.empty()) return;
  const note_page target = back_history.back();
  back_history.pop_back();
  forward_history.push_back(current);
  // The keys list is the same only within one kind, so its scroll is kept only then.
  if (target.kind == current.kind) saved_scroll = keys_scroll();
  show_page(target.kind, target.id);
}

void note_window::go_forward() {
  if (forward_history.empty()) return;
  const note_page target = forward_history.back();
  forward_history.pop_back();
  back_history.push_back(current);
  if (target.kind == current.kind) saved_scroll = keys_scroll();
  show_page(target.kind, target.id);
}

void note_window::frame(float /*seconds*/) {
  auto clicked = [](widget* w) { return w && w->take_event(ui_event::clicked); };
  if (g_ui_manager.wheel != 0) {
    // The wheel goes to the keys list when the mouse is right of keys_left, or when the data box
    // is missing or its content fits its view.
    const bool on_keys = g_ui_manager.mouse_position.x >= keys_left || !data_box || !data_box->content ||
                         data_box->content->size.y <= data_box->size.y;
    scrollable_container* box = on_keys ? keys_box : data_box;
    if (box && box->scroll_bars[1]) scroll_by_wheel(*box->scroll_bars[1], static_cast<float>(g_ui_manager.wheel));
  }
  if (clicked(back_button)) {
    go_back();
    return;
  }
  if (clicked(forward_button)) {
    go_forward();
    return;
  }
  for (rich_text_widget* t : {keys, data}) {
    std::int32_t kind = 0;
    std::int32_t id = 0;
    std::int32_t index = 0;
    if (t && t->take_event(ui_event::clicked) && t->get_clicked_link(kind, id, index)) {
      // A click in the keys list, or a link to the same kind, keeps the list where it was.
      if (t == keys || kind == current.kind) saved_scroll = keys_scroll();
      follow_link(kind, id);
      return;
    }
  }
  static constexpr std::pair<note_tab, std::int32_t> kinds[] = {{note_tab::troops, link_kind::troop},
                                                                 {note_tab::factions, link_kind::faction},
                                                                 {note_tab::locations, link_kind::party},
                                                                 {note_tab::quests, link_kind::quest}};
  for (const auto& [tab, k] : kinds) {
    if (clicked(tabs[static_cast<std::size_t>(tab)])) {
      // A tab starts a fresh history. show_page then falls back from id 0 to the first page with
      // notes when 0 has none.
      back_history.clear();
      forward_history.clear();
      show_page(k, 0);
      return;
    }
  }
  for (note_tab tab : {note_tab::game_log, note_tab::recent_messages}) {
    if (clicked(tabs[static_cast<std::size_t>(tab)])) {
      if (game_window* log = g_window_manager.window(window_id::game_log)) {
        log->return_window = return_window;
        // Mode 1 shows the game's history and 0 the recent messages. Passing return_window lets
        // the log's back tab lead to the same place.
        log->mode = tab == note_tab::game_log ? 1 : 0;
      }
      g_window_manager.set_window(window_id::game_log);
      return;
    }
  }
  if (clicked(map_button)) {
    // The map opens following the page's party.
    if (auto* map = dynamic_cast<world_map_window*>(g_window_manager.window(window_id::world_map)))
      map->follow_on_entry = current.id;
    g_window_manager.set_window(return_window);
    return;
  }
  // Escape acts on release: up this frame but down in the previous one.
  const bool escape = !g_input_state.is_key_down(key::escape) && g_input_state.previous_keys[key::escape] != 0;
  if (clicked(tabs[static_cast<std::size_t>(note_tab::back)]) || escape) {
    if (return_window == opened_by_dispatcher) {
      if (g_window_manager.dispatch_meta_mission_requests) g_window_manager.dispatch_meta_mission_requests();
    } else {
      g_window_manager.set_window(return_window);
    }
  }
}

}  // namespace hm
