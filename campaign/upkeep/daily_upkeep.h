#pragma once
// The player's party's daily upkeep: in the evening troops may desert when
// the party holds more companions or prisoners than its leader can keep or
// its morale is low, and the desertions go into a report for the world map;
// each new morning the healthy heroes train the lower-level members.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ruv_string.h"

namespace hm {

struct campaign_state;

// What the upkeep says to the player: texts by their UI key, and lines for
// the message log.
struct upkeep_voice {
  std::function<ruv_string(const char* ui_key)> translate;
  std::function<void(std::string_view text, std::uint32_t colour)> message;
};

// The chance that a member (cm) and a prisoner (cp) deserts today: half the
// share by which each count exceeds its limit (-0.01 within it), and for a
// morale below 0.2 the member chance max(cm, 0.3 - morale) x 0.2.
struct desertion_chances {
  float members = -0.01f;
  float prisoners = -0.01f;
};
desertion_chances desertion_chances_for(std::int32_t members, std::int32_t companion_limit,
                                        std::int32_t prisoners, std::int32_t prisoner_limit, float morale);

// A troop and how many of it deserted.
struct deserters {
  int troop = -1;
  std::int32_t count = 0;
  bool hero = false;
  std::string name;
};

// The sentence that names the deserters: " <n> <name> " for regular troops,
// " <name> " for a hero, "," between them and the text of "ui_and_one_space"
// before the last, then "has" (one troop alone) or "have deserted the party".
std::string deserter_sentence(const std::vector<deserters>& list, const upkeep_voice& voice);

// The evening's check of the player's party: deserters leave at random
// (never the leader's stack, never a hero). True, with the report's title and
// text, when anyone deserted.
bool check_party_limits(campaign_state& st, const upkeep_voice& voice, ruv_string& title, ruv_string& report);

// Experience a trainer of this training skill level (limited to 10) gives
// each trainee a day.
int training_experience(int skill_level);

// The morning's training of the player's party; its messages go to the log.
void process_training(campaign_state& st, const upkeep_voice& voice);

}  // namespace hm
