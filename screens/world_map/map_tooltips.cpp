/*
 * Builds the lines of world-map tooltips for parties and tracks. party_map_tooltip looks up the
 * party and hands tooltip_builder either both sides of the active battle the party is in or the
 * party alone. The builder appends lines to the map_tooltip it refers to, and reads translations,
 * names and faction colours through the optional callbacks of map_tooltip_texts, falling back to
 * keys or stored names. Track tooltips do not use the builder; skill_range blurs the track's age
 * and party size into ranges that narrow with skill.
 */
#include "screens/world_map/map_tooltips.h"

#include <algorithm>
#include <cmath>

#include "campaign/movement/party_ai.h"
#include "campaign/party/campaign_state.h"
#include "campaign/party/map_event.h"
#include "campaign/party/party.h"
#include "engine/core/saturate.h"
#include "engine/core/text/text_format.h"
#include "screens/world_map/map_labels.h"

namespace hm {

namespace {

constexpr std::uint32_t status_colour = 0xFFC0B0A0u;
constexpr std::uint32_t speed_colour = 0xFFB0A090u;
constexpr std::uint32_t troops_colour = 0xFFC08020u;
constexpr std::uint32_t track_title_colour = 0xFFF0E0D0u;
constexpr std::uint32_t track_line_colour = 0xFFF0F0F0u;
constexpr float track_line_size = 0.025f;
// With this flag bit set, strength_line writes the party's name only.
constexpr std::uint32_t party_flag_name_only = 0x200000u;

// It holds references, so it must not outlive the game state, the texts or the tooltip it fills.
struct tooltip_builder {
  const campaign_state& game;
  const map_tooltip_texts& texts;
  map_tooltip& out;

  void line(std::string text, std::uint32_t colour, float size = map_tooltip_line_size) {
    out.lines.push_back({std::move(text), size, colour});
  }
  // Without a translate callback the key itself is shown.
  std::string tr(const char* key) const { return texts.translate ? texts.translate(key) : std::string(key); }
  std::string name_of(std::int32_t id) const {
    const party* p = game.find_party(id);
    // An unknown id, or no name callback, yields an empty name.
    return p && texts.party_name ? texts.party_name(*p) : std::string();
  }

  // One line per member or prisoner stack: its troop's name with the count,
  // healthy of all when some are wounded, or a hero's health.
  void stacks(const party& p, bool prisoners) {
    for (int i = 0; i < p.stack_count; ++i) {
      const troop_stack& s = p.stacks[static_cast<std::size_t>(i)];
      // Called once for members and once for prisoners; this filter splits the stacks between the
      // two calls.
      if (s.is_prisoners() != prisoners) continue;
      const std::string name(game.world.troop_name(s.troop).view());
      if (game.is_hero(s.troop)) {
        // A hero's hit points as a share of his full health.
        const float full = game.hero_max_health(s.troop);
        // A full health of zero shows 0%; 45 of 60 shows 75%.
        const float share = full > 0.0f ? game.world.troop_health(s.troop) / full : 0.0f;
        line(format_text("%s (%d%%)", {name, truncate_to_int32(std::round(share * 100.0f))}), 0xFFFFFFFFu);
      } else if (s.wounded > 0) {
        // A stack of 10 with 3 wounded reads "(7/10)".
        line(format_text("%s (%d/%d)", {name, s.count - s.wounded, s.count}), 0xFFFFFFFFu);
      } else {
        line(format_text("%s (%d)", {name, s.count}), 0xFFFFFFFFu);
      }
    }
  }

  // The party's own line with its strength.
  void strength_line(const party& p, std::uint32_t colour) {
    const std::string name = texts.party_name ? texts.party_name(p) : std::string(p.name.view());
    if (p.flags & party_flag_name_only) {
      line(name, colour);
      return;
    }
    // Counts a saved game gave without a bound are summed in 64 bits.
    std::int64_t members = 0;
    std::int64_t wounded = 0;
    for (int i = 0; i < p.stack_count; ++i) {
      const troop_stack& s = p.stacks[static_cast<std::size_t>(i)];
      if (s.is_prisoners()) continue;
      members += s.count;
      // A hero counts as one wounded or none, whatever the stack's wounded count says.
      wounded += game.is_hero(s.troop) ? (game.is_hero_wounded(s.troop) ? 1 : 0) : s.wounded;
    }
    const std::int64_t prisoners = p.count_prisoners();
    const std::int64_t healthy = members - wounded;
    // 20 members, 5 wounded and 3 prisoners read "name (15/20 + 3)".
    if (wounded > 0 && prisoners > 0)
      line(format_text("%s (%d/%d + %d)", {name, healthy, members, prisoners}), colour);
    else if (wounded > 0)
      line(format_text("%s (%d/%d)", {name, healthy, members}), colour);
    else if (prisoners > 0)
      line(format_text("%s (%d + %d)", {name, members, prisoners}), colour);
    else
      line(format_text("%s (%d)", {name, members}), colour);
  }

  void status(const party& p) {
    // The translated key is the format string, filled with the target's name (empty when the
    // target is not found).
    const auto with_target = [&](const char* key) { line(format_text(tr(key), {name_of(p.current_target)}), status_colour); };
    switch (p.current_behaviour) {
      case behaviour::hold:
        line(tr("ui_waiting"), status_colour);
        break;
      case behaviour::go_to_party:
        with_target("ui_travelling_to");
        break;
      case behaviour::patrol_point:
        line(tr("ui_patrolling"), status_colour);
        break;
      case behaviour::patrol_party:
        with_target("ui_patrolling_around");
        break;
      case behaviour::attack: {
        const party* t = game.find_party(p.current_target);
        const bool place = t && (t->flags & party_flag_fixed_place);
        // Attacking the player's party or a fixed place reads as travelling to it; any other
        // attack target reads as following.
        with_target(p.id == game.player_party || place ? "ui_travelling_to" : "ui_following");
        break;
      }
      case behaviour::flee:
        with_target("ui_running_from");
        break;
      case behaviour::go_to_point:
        // The party reads as holding only when its position equals the target exactly, compared as
        // floats.
        line(tr(p.position.x == p.current_position_target[0] && p.position.y == p.current_position_target[1]
                    ? "ui_holding"
                    : "ui_travelling"),
             status_colour);
        break;
      case behaviour::in_battle: {
        std::int32_t other = -1;
        if (const map_event* e = game.events.get(p.map_event))
          other = e->side_parties[0] == p.id ? e->side_parties[1] : e->side_parties[0];
        line(format_text(tr("ui_fighting_against"), {name_of(other)}), status_colour);
        break;
      }
      case behaviour::accompany:
        with_target("ui_accompanying");
        break;
      // Any other behaviour adds no status line.
      default:
        break;
    }
  }

  // A party and its attached parties; `single` adds what it is doing and
  // how fast it goes.
  void describe(const party& p, bool first, bool single) {
    const party* player = game.find_party(game.player_party);
    // Without a player party the relation is 0, so colours are neutral.
    const float relation = player ? get_party_relation(game, p, *player) : 0.0f;
    // Only the first party described sets the colours; a battle's other side keeps them.
    if (first) {
      out.text_colour = texts.show_faction_colour && texts.faction_colour ? texts.faction_colour(p.faction)
                                                                         : relation_to_label_colour(relation, true);
      out.background = tooltip_background(relation);
    }
    // What the player's party has not made out (a town far off, a party
    // fading out of sight) is known by its name only: no strength, orders
    // or troops.
    if (p.label_colour_mode == 0) {
      line(texts.party_name ? texts.party_name(p) : std::string(p.name.view()), out.text_colour);
      return;
    }
    std::int32_t ids[128];
    int n = 0;
    game.collect_attached_party_ids(p.id, ids, n);
    for (int i = 0; i < n; ++i) {
      const party* q = game.find_party(ids[i]);
      // Ids that no longer resolve to a party are skipped.
      if (!q) continue;
      strength_line(*q, out.text_colour);
      // The faction line goes only under the described party's own line, not under those attached
      // to it.
      if (q->id == p.id && texts.faction_name)
        line(format_text("(%s)", {texts.faction_name(p.faction)}), out.text_colour);
    }
    // Battle sides are described without status or speed.
    if (single) {
      status(p);
      // The speed goes to the language's text as a number: its own "%.1f"
      // says where it stands and how it is written.
      if (!(p.flags & party_flag_fixed_place) && p.moving)
        line(format_text(tr("ui_speed_equals"), {static_cast<double>(p.base_speed * p.speed_multiplier)}),
             speed_colour);
    }
    line(tr((p.flags & party_flag_fixed_place) ? "ui_defenders" : "ui_troops"), troops_colour);
    stacks(p, false);
    // The prisoners' heading appears only when there are prisoners.
    if (p.count_prisoners() > 0) {
      line(tr("ui_prisoners"), troops_colour);
      stacks(p, true);
    }
  }
};

// ranges of `value` in steps that narrow with the skill: [lo, hi]
void skill_range(int value, int skill, int& lo, int& hi) {
  // value 20 gives a step of 10 at skill 0 (20..29), 6 at skill 2 (18..23) and 1 from skill 5 on
  // (exactly 20).
  const int g = std::clamp(value / 3 + (2 - skill) * 2, 1, 10);
  lo = (value / g) * g;
  hi = lo + g - 1;
}

}  // namespace

std::uint32_t tooltip_background(float relation) {
  // Within ±0.001 the relation counts as neutral.
  if (relation < -0.001f) return 0xFF200000u;
  if (relation > 0.001f) return 0xFF002000u;
  return 0xFF101010u;
}

map_tooltip party_map_tooltip(const campaign_state& game, std::int32_t party_id, const map_tooltip_texts& texts) {
  map_tooltip out;
  const party* p = game.find_party(party_id);
  // An unknown party gives an empty, unplaced tooltip.
  if (!p) return out;
  tooltip_builder b{game, texts, out};
  out.placed = true;
  out.anchor = p->position;
  const map_event* e = game.events.get(p->map_event);
  // Only an event of the battle type whose state is 1 is shown as a battle.
  if (e && e->state == 1 && e->type == map_event_battle) {
    b.line(b.tr("ui_capital_battle"), 0xFFFFFFFFu);
    const party* second = game.find_party(e->side_parties[1]);
    const party* first = game.find_party(e->side_parties[0]);
    // The second side goes first and takes the colours; when it is missing, the first side takes
    // them instead.
    if (second) b.describe(*second, true, false);
    // These lines use whatever colour the first side set, white when neither side exists.
    b.line(" ", out.text_colour);
    b.line(b.tr("ui_capital_versus"), out.text_colour);
    if (first) b.describe(*first, second == nullptr, false);
    return out;
  }
  b.describe(*p, true, true);
  return out;
}

bool track_tells_template(int skill, int value) {
  if (skill < 4) return false;
  // The value is made non-negative before comparing: skill 4 reads values that are 0 mod 7, skill
  // 6 those 0 to 2 mod 7, and from skill 10 the bound caps at 7, so every value is read.
  return ((value % 7) + 7) % 7 < std::min(skill - 3, 7);
}

std::vector<map_tooltip_line> track_tooltip_lines(int age_hours, int troop_count, bool battle_remains, int skill,
                                                  const std::function<std::string(const char* key)>& translate,
                                                  const track_template_clue& clue) {
  const auto tr = [&](const char* key) { return translate ? translate(key) : std::string(key); };
  std::vector<map_tooltip_line> lines;
  lines.push_back({tr(battle_remains ? "ui_battleground" : "ui_tracks"), map_tooltip_line_size, track_title_colour});
  // Skill 0 or 1 gets the title alone.
  if (skill <= 1) return lines;
  int lo = 0;
  int hi = 0;
  skill_range(std::max(age_hours, 0), skill, lo, hi);
  // Age 40 at skill 3 gives step 10 and range 40..49, clamped to 32..32, so it reads "32 hours".
  lo = std::clamp(lo, 1, 32);
  hi = std::clamp(hi, 1, 32);
  std::string age;
  // Anything under 2 hours uses the singular text.
  if (lo == hi)
    age = lo < 2 ? tr("ui_1_hour") : format_text(tr("ui_n_hours"), {lo});
  else
    age = format_text(tr("ui_between_hours"), {lo, hi});
  lines.push_back({age, track_line_size, track_line_colour});
  if (battle_remains) {
    // Battle remains show the exact combatant count, with no size range and no template.
    lines.push_back({format_text(tr("ui_combatants"), {troop_count}), track_line_size, track_line_colour});
    return lines;
  }
  skill_range(std::max(troop_count, 0), skill, lo, hi);
  // Size has only a floor of 1, no upper clamp.
  lo = std::max(lo, 1);
  hi = std::max(hi, 1);
  lines.push_back({lo == hi ? format_text(tr("ui_party_size"), {lo}) : format_text(tr("ui_party_size_between"), {lo, hi}),
                   track_line_size, track_line_colour});
  // A template is named only when the clue has an index and a name and the skill roll passes.
  if (clue.template_index >= 0 && !clue.name.empty() && track_tells_template(skill, clue.value))
    lines.push_back({format_text(tr("ui_tracks_of_party"), {clue.name}), track_line_size, track_line_colour});
  return lines;
}

}  // namespace hm
