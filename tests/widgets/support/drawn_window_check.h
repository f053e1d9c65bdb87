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
//   it stands in, or smaller than another of its row (side by side, or one
//   above another) by a tenth where its button has room for it at that
//   size; a button's label whose middle stands more than a fifth
//   of the button's height off the middle of the button's look;
// - a box laid over the screen with nothing beneath its controls;
// - a slider, scroll bar, arrow or drop-down list whose look does not cover
//   the control;
// - a line of the message log drawn over a text or a control, or under
//   anything the screen draws after it (what a scroll area shows);
// - a line of the message log whose letters another line's band or a box
//   laid over the screen covers in part.
// And, read off the drawn pixels (check_drawn_pixels):
// - text whose contrast with the ground round its letters is below 3:1 (the
//   relative-luminance ratio of the letters' colour to the ground's);
// - a screen that shows only its buttons' labels where it has text to show;
// - a picture, ground or control drawn black over most of its box (a figure
//   on a black box, a list that is a black slab).
// Each finding is one line that starts with what is wrong (the texts of the
// rule, as below) and names the widget by its kind, place and text.
#include <cstdint>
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
// A button's label drawn smaller than another of its row although its button
// has room for it at that size.
inline constexpr const char* uneven_row = "label smaller than its row's where it has room";
inline constexpr const char* label_off_middle = "label off its button's middle";
inline constexpr const char* no_background = "box laid over the screen without a background";
inline constexpr const char* look_misses = "look does not span the control";
inline constexpr const char* look_shapeless = "look without a shape";
inline constexpr const char* log_over = "message log line over";
inline constexpr const char* log_under = "message log line drawn under";
// A box (another line's band, a box laid over the screen) across part of a
// text's letters: a descender, a line's lower half cut away.
inline constexpr const char* glyphs_covered = "letters partly covered by a box";
inline constexpr const char* draws_nothing = "the screen draws nothing";
inline constexpr const char* low_contrast = "text hard to read against its ground";
inline constexpr const char* only_buttons = "the screen shows only its buttons";
inline constexpr const char* black_box = "box drawn black";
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

// What a player sees drawn, for the eyes that read the pixels: each text
// (a widget's, or a line of the message log in its first five seconds, before
// it has faded to half) not hidden under a box laid over it, and each look (a control's, a label's ground, a picture, a panel).
// Places in the interface's space (x 0..1, y 0..0.75 from the bottom).
struct drawn_item {
  enum kind_t { text, control_label, log_line, look };
  kind_t kind = text;
  std::string what;
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  // A text's own colour (0xAARRGGBB; 0 unknown, as for a widget's text,
  // whose letters may carry colours of their own): whether its letters are
  // lighter or darker than the ground they stand on.
  std::uint32_t colour = 0;
  // A line of the message log: its slot in the log's ring.
  int log_slot = -1;
  // A look whose mesh was given black at every corner: black on purpose.
  bool asked_black = false;
};
std::vector<drawn_item> drawn_items();

// The message log's lines as they stand at a moment: a screen's own text is
// what was said since it opened (or since the mission it reports on began),
// not the lines left standing from before.
struct log_lines_then {
  std::vector<std::string> text;
  std::vector<float> age;
};
log_lines_then log_lines_now();
// `items` without the lines of the log that stood already at `then` (the
// same text in the same slot).
std::vector<drawn_item> said_since(const std::vector<drawn_item>& items, const log_lines_then& then);
// And without those said after `until` either: what was said between the two
// (a mission's own lines, which its debrief reports).
std::vector<drawn_item> said_between(const std::vector<drawn_item>& items, const log_lines_then& then,
                                     const log_lines_then& until);

// The least contrast of a text with its ground a player reads without effort.
inline constexpr float least_text_contrast = 3.0f;
// A look is drawn black when this share of its pixels is black.
inline constexpr float black_share = 0.5f;

// The WCAG relative-luminance contrast ratio of two 0xAARRGGBB colours (1 to 21).
float contrast_ratio(std::uint32_t a, std::uint32_t b);

// The eyes on the drawn pixels: `shown` the frame as the player sees it,
// `bare` the same frame drawn without any text (neither the widgets' nor the
// log's), both `width` x `height`, rows from the top. `has_text`: the screen
// has text to show beyond its buttons' labels.
std::vector<std::string> check_drawn_pixels(const std::vector<drawn_item>& items,
                                            const std::vector<std::uint32_t>& shown,
                                            const std::vector<std::uint32_t>& bare, std::uint32_t width,
                                            std::uint32_t height, bool has_text);

// While it lives, no text of the interface is drawn (the widgets' text
// meshes and the message log's lines): the frame drawn then is the ground
// the texts stand on.
class texts_hidden {
 public:
  texts_hidden();
  ~texts_hidden();
  texts_hidden(const texts_hidden&) = delete;
  texts_hidden& operator=(const texts_hidden&) = delete;

 private:
  struct kept;
  std::vector<kept>* kept_;
};

// The same for one root widget; a root that is not the bottom one is a box
// laid over the screen and needs a background of its own.
std::vector<std::string> check_drawn_root(const widget& root, bool laid_over);

// The window sizes a player's screens are tried at.
struct window_size {
  std::uint32_t width;
  std::uint32_t height;
};
inline constexpr window_size player_window_sizes[] = {{1280, 800}, {1920, 1080}};

// A fault the game still shows, by the screen and the opening words of what
// the eyes find there (the texts of finding::).
struct known_fault {
  const char* screen;
  const char* finding;
};
// Whether `found` on `screen` is one of the known faults.
bool is_known(const std::vector<known_fault>& known, const std::string& screen, const std::string& found);
// The known faults none of `seen` ("screen: finding") shows any more, each as
// a line saying so: a mended fault is taken off its list.
std::vector<std::string> known_faults_gone(const std::vector<known_fault>& known,
                                           const std::vector<std::string>& seen);

}  // namespace hm::test
