/*
 * Works out the player's party's daily desertions and training and reports them through an
 * upkeep_voice. desertion_chances_for turns head counts, limits and morale into two chances.
 * check_party_limits draws deserters stack by stack with those chances and builds the report with
 * deserter_sentence. process_training sums every trainer's training_experience over the trainees
 * before any experience is handed out. Texts fall back to the raw UI key when the voice has no
 * translate, and nothing is said when it has no message.
 */
#include "campaign/upkeep/daily_upkeep.h"

#include <algorithm>
#include <array>

#include "campaign/party/campaign_state.h"
#include "engine/core/random.h"
#include "engine/core/text/text_format.h"
#include "script/host/skill_ids.h"

namespace hm {

namespace {

// Experience a day by training skill level 0 to 10; level 0 gives none, so a hero without the
// skill is skipped as a trainer.
constexpr std::array<int, 11> training_table = {0, 4, 10, 16, 23, 30, 38, 46, 55, 65, 80};
constexpr std::uint32_t white = 0xFFFFFFFFu;
// Below this morale members may desert even within the leadership limit, and the evening report
// warns of it.
constexpr float low_morale = 0.2f;

std::string text_of(const upkeep_voice& voice, const char* key) {
  return voice.translate ? std::string(voice.translate(key).view()) : std::string(key);
}

void say(const upkeep_voice& voice, std::string_view text) {
  if (voice.message) voice.message(text, white);
}

}  // namespace

desertion_chances desertion_chances_for(std::int32_t members, std::int32_t companion_limit,
                                        std::int32_t prisoners, std::int32_t prisoner_limit, float morale) {
  desertion_chances c;
  // Example: 30 members against a limit of 20 give (1 - 20/30) x 0.5, about 0.167; requiring
  // members > 0 keeps the division off zero.
  if (members > companion_limit && members > 0)
    c.members = (1.0f - static_cast<float>(companion_limit) / static_cast<float>(members)) * 0.5f;
  if (prisoners > prisoner_limit && prisoners > 0)
    c.prisoners = (1.0f - static_cast<float>(prisoner_limit) / static_cast<float>(prisoners)) * 0.5f;
  // Low morale replaces the member chance: at morale 0.1 the 0.167 above becomes max(0.167, 0.2) x
  // 0.2 = 0.04, and within the limit max(-0.01, 0.2) x 0.2 is also 0.04.
  if (morale < low_morale) c.members = std::max(c.members, 0.3f - morale) * 0.2f;
  return c;
}

std::string deserter_sentence(const std::vector<deserters>& list, const upkeep_voice& voice) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const deserters& d = list[i];
    out += ' ';
    // A hero's name is followed by a space as a count's name is, so that
    // the joining word does not run into it.
    if (d.hero)
      out += d.name + " ";
    else
      out += std::to_string(d.count) + " " + d.name + " ";
    // Counts the entries after this one, so that commas go between entries and the joining word
    // goes before the last. Example: 3 Watchman then 2 Bowman gives " 3 Watchman " + and-text + "
    // 2 Bowman " + have-deserted text.
    const std::size_t following = list.size() - i - 1;
    if (following > 1)
      out += ',';
    else if (following == 1)
      out += text_of(voice, "ui_and_one_space");
  }
  // The singular verb is used only for a single entry whose count is 1.
  const bool one = list.size() == 1 && list.front().count == 1;
  out += text_of(voice, one ? "ui_has_deserted_the_party" : "ui_have_deserted_the_party");
  return out;
}

bool check_party_limits(campaign_state& st, const upkeep_voice& voice, ruv_string& title, ruv_string& report) {
  party* p = st.find_party(st.player_party);
  if (!p) return false;
  std::string text;
  const std::int32_t members = p->count_members();
  const std::int32_t companion_limit = p->get_companion_limit(st);
  const std::int32_t prisoners = p->count_prisoners();
  const std::int32_t prisoner_limit = p->get_prisoner_limit(st);
  const desertion_chances chance = desertion_chances_for(members, companion_limit, prisoners, prisoner_limit, p->morale);
  // The warnings are gathered first, but they reach the caller only when someone deserts;
  // otherwise title and report are left untouched.
  if (members > companion_limit) text += text_of(voice, "ui_number_of_companions_exceeds_leadership_limit");
  if (prisoners > prisoner_limit) text += text_of(voice, "ui_number_of_prisoners_exceeds_prisoner_management_limit");
  if (p->morale < low_morale) text += text_of(voice, "ui_party_morale_is_low");

  // The leader's stack never deserts; the last stacks are looked at first.
  std::vector<deserters> gone;
  for (int i = p->stack_count - 1; i >= 1; --i) {
    const troop_stack& s = p->stacks[static_cast<std::size_t>(i)];
    if (st.is_hero(s.troop)) continue;
    // Prisoner stacks draw with the prisoner chance and all others with the member chance.
    const float c = s.is_prisoners() ? chance.prisoners : chance.members;
    const std::int32_t d = count_draws_below(s.count, c);
    if (d <= 0) continue;
    gone.push_back({s.troop, d, false, std::string(st.world.troop_name(s.troop).view())});
    p->remove_troops_from_stack(i, d, st.seeds_for(p->id), false);
  }
  if (gone.empty()) return false;
  p->mark_changed();
  text += deserter_sentence(gone, voice);
  title = ruv_string(text_of(voice, "ui_weekly_report").c_str());
  report = ruv_string(text.c_str());
  return true;
}

int training_experience(int skill_level) {
  return training_table[static_cast<std::size_t>(std::clamp(skill_level, 0, 10))];
}

void process_training(campaign_state& st, const upkeep_voice& voice) {
  party_pool& pool = st.parties;
  // Every active party is marked changed before the player's party is looked up, so this happens
  // even when that party is missing.
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id))
    if (party* q = pool.find_active(id)) q->changed = 1;
  party* p = st.find_party(st.player_party);
  if (!p) return;
  const int members = p->count_member_stacks();
  const int stacks = std::min(p->stack_count, party_max_stacks);
  std::vector<std::int64_t> value(static_cast<std::size_t>(stacks), 0);
  std::int64_t total = 0;
  // Gains are gathered in value and total before anything is applied, so the total can be
  // announced first. Example: a trainer at skill 3 gives 16, and a lower-level, upgradeable stack
  // of 10 with 2 wounded gets 16 x 8 = 128; a second trainer adds its own share.
  for (int t = 0; t < members; ++t) {
    const int trainer = p->stacks[static_cast<std::size_t>(t)].troop;
    if (!st.is_hero(trainer) || st.is_hero_wounded(trainer)) continue;
    const int x = training_experience(st.world.troop_effective_skill_level(trainer, skill_trainer));
    if (x == 0) continue;
    const int trainer_level = st.world.troop_level(trainer);
    for (int i = 0; i < members; ++i) {
      if (i == t) continue;
      const troop_stack& s = p->stacks[static_cast<std::size_t>(i)];
      // Only troops of a lower level than this trainer gain; a regular troop also needs an
      // upgrade, and only its unwounded men count.
      if (st.world.troop_level(s.troop) >= trainer_level) continue;
      std::int64_t gain = 0;
      if (st.is_hero(s.troop)) {
        if (!st.is_hero_wounded(s.troop)) gain = x;
      } else if (st.world.troop_upgrade(s.troop) != 0) {
        gain = std::int64_t{x} * std::max(s.count - s.wounded, 0);
      }
      value[static_cast<std::size_t>(i)] += gain;
      total += gain;
    }
  }
  if (total != 0) {
    say(voice, text_of(voice, "ui_days_training_is_complete"));
    say(voice, format_text(text_of(voice, "ui_total_experience_gained_through_training_number"), {total}));
  }
  bool ready = false;
  for (int i = 0; i < stacks; ++i) {
    const std::int64_t v = value[static_cast<std::size_t>(i)];
    if (v == 0) continue;
    troop_stack& s = p->stacks[static_cast<std::size_t>(i)];
    // A sum beyond the int range is capped at INT32_MAX.
    const int experience = static_cast<int>(std::min<std::int64_t>(v, INT32_MAX));
    if (st.is_hero(s.troop)) {
      st.world.add_troop_experience(s.troop, experience);
    } else {
      const std::int32_t before = s.ready_to_upgrade;
      p->add_xp_to_stack(st, i, experience);
      // One message covers the whole party once any stack's ready-to-upgrade count rose.
      if (p->stacks[static_cast<std::size_t>(i)].ready_to_upgrade > before) ready = true;
    }
  }
  if (ready) say(voice, text_of(voice, "ui_some_soldiers_are_ready_to_upgrade"));
}

}  // namespace hm
