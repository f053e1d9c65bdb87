#pragma once
// Looks at the widgets of the open screen as they are drawn, the way a player
// sees them, and reports what a player would find wrong: a control or text
// drawn at no size, text running outside its box or off the screen, two texts
// drawn over each other, a box laid over the screen with nothing beneath its
// controls, and a slider, scroll bar, arrow or drop-down list whose look does
// not cover the control, and a line of the message log drawn over a text or
// a control. Each finding is one line naming the widget by its kind, place
// and text.
#include <string>
#include <vector>

namespace hm {
class widget;
}

namespace hm::test {

// Everything found on the UI manager's root widgets as they stand now (the
// caller has let them update once, so that scroll areas placed their
// content). Hidden widgets and what a scroll area cuts away are not drawn,
// so they are not looked at.
std::vector<std::string> check_drawn_screen();

// The same for one root widget; a root that is not the bottom one is a box
// laid over the screen and needs a background of its own.
std::vector<std::string> check_drawn_root(const widget& root, bool laid_over);

}  // namespace hm::test
