#pragma once
// Looks at the widgets of the open screen as they are drawn, the way a player
// sees them, and reports what a player would find wrong:
// - a control or text drawn at no size;
// - text running outside its box, off the screen or against its edge;
// - two texts drawn over each other, a text drawn under or over a button (or
//   another control) that is not its own, a label (or any text but a
//   control's) across another label's ground;
// - text too small to read: a line of letters (from the top of the tallest
//   to the foot of the deepest) less than 9 pixels tall on a screen 800
//   pixels high, and as much of the screen's height on any other; and a
//   button's label drawn far smaller than the labels of the row of buttons
//   it stands in;
// - a box laid over the screen with nothing beneath its controls;
// - a slider, scroll bar, arrow or drop-down list whose look does not cover
//   the control;
// - a line of the message log drawn over a text or a control, or under
//   anything the screen draws after it (what a scroll area shows).
// Each finding is one line that starts with what is wrong (the texts of the
// rule, as below) and names the widget by its kind, place and text.
#include <string>
#include <vector>

namespace hm {
class widget;
}

namespace hm::test {

// The opening words of each kind of finding.
namespace finding {
inline constexpr const char* no_size = "drawn at no size";
inline constexpr const char* outside_box = "text outside its box";
inline constexpr const char* off_screen = "text off the screen";
inline constexpr const char* against_edge = "text against the screen's edge";
inline constexpr const char* texts_overlap = "texts drawn over each other";
// Followed by the control's kind: "text drawn under a button".
inline constexpr const char* text_under = "text drawn under a";
inline constexpr const char* text_over = "text drawn over a";
// A text (not a control's) across another label's ground, either way up.
inline constexpr const char* label_over_label = "label drawn over a label";
inline constexpr const char* too_small = "text too small to read";
inline constexpr const char* smaller_than_row = "label far smaller than its row's";
inline constexpr const char* no_background = "box laid over the screen without a background";
inline constexpr const char* look_misses = "look does not span the control";
inline constexpr const char* look_shapeless = "look without a shape";
inline constexpr const char* log_over = "message log line over";
inline constexpr const char* log_under = "message log line drawn under";
inline constexpr const char* draws_nothing = "the screen draws nothing";
}  // namespace finding

// The least height of a line of a text's letters that a player reads
// without effort: 9 pixels of a screen 800 pixels high, in the interface's
// units (its height is 0.75).
inline constexpr float least_letter_height = 9.0f / 800.0f * 0.75f;
// A button's label drawn at less than this share of the largest label of
// its row of buttons stands out as too small beside them.
inline constexpr float least_share_of_row = 0.6f;

// Everything found on the UI manager's root widgets as they stand now (the
// caller has let them update once, so that scroll areas placed their
// content), and on the message log's lines. Hidden widgets and what a
// scroll area cuts away are not drawn, so they are not looked at.
std::vector<std::string> check_drawn_screen();

// The same for one root widget; a root that is not the bottom one is a box
// laid over the screen and needs a background of its own.
std::vector<std::string> check_drawn_root(const widget& root, bool laid_over);

}  // namespace hm::test
