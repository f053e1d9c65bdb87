#pragma once
// The quest log (window 13): the active or the finished quests in a
// scrolling list, two buttons between the lists, done, and the chosen
// quest's name beside the list with its lines under it: the day it was
// given, the days since, its text and its progression.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/windows/game_window.h"

namespace hm {

class scrollable_container;
class widget;
struct font_details;

inline constexpr int max_quest_rows = 128;

namespace quest_status_bit {
inline constexpr std::uint32_t started = 0x100;
inline constexpr std::uint32_t concluded = 0x200;
}  // namespace quest_status_bit

// The quests a list mode shows, in index order: mode 0 those started and not
// concluded, mode 1 those started and concluded, any other mode none.
std::vector<std::int32_t> quests_of_mode(const std::vector<std::uint32_t>& statuses, std::int32_t mode);
// The list's height for that many rows: 0.04 a row and 0.09, at least 0.56.
float quest_list_height(int rows);
// A row's text: the name, with "(40%)" after it when the quest shows its
// progression.
std::string quest_row_text(std::string_view name, std::uint32_t flags, std::uint32_t status);

// What the lines of a chosen quest are made from.
struct quest_text_facts {
  // The campaign hour the quest was given at; -1 for a quest marked started
  // by module code without ever being given, which has no day to show.
  std::int32_t given_hour = -1;
  // The campaign's day now, counted from 0.
  std::int32_t today = 0;
  std::string description;
  std::uint32_t flags = 0;
  std::uint32_t status = 0;
};
// The chosen quest's lines, top down: "given on" with the day (counted from
// 1, as the map's date counts), the days since, the description, and the
// progression when the quest shows it.
std::vector<std::string> quest_text_lines(const quest_text_facts& f);
// The text in lines no wider than `width` at the text size `size`, broken at
// its spaces and line breaks (a word wider than the width stands alone);
// without a font, the text as one line.
std::vector<std::string> quest_text_in_lines(const font_details* font, std::string_view text, float size, float width);
// Where the lines start: their top, and the left edge and width of the box
// they stand in, the text areas' own.
inline constexpr float quest_text_top = 0.43f;
inline constexpr float quest_text_left = 0.58f;
inline constexpr float quest_text_width = 0.39f;
inline constexpr float quest_text_size = 0.025f;
inline constexpr std::uint32_t quest_text_colour = 0xFFFFFFFFu;

class quests_window final : public top_level_window {
 public:
  void build() override;
  void frame(float seconds) override;
  // The running game's quests of the current mode.
  void collect_quests();
  // Shows the quest of a row: its name in the first text area, its lines
  // in the overlay under it.
  void select_row(int row);

  std::vector<std::int32_t> quest_ids;
  std::vector<widget*> rows;
  widget* name_area = nullptr;
  widget* text_area = nullptr;
  widget* done_button = nullptr;
  widget* active_button = nullptr;
  widget* finished_button = nullptr;
  scrollable_container* list = nullptr;
};

}  // namespace hm
