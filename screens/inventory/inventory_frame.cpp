// The inventory window's frame: picking items up and dropping them, the
// rules that refuse a drop, the running total of a trade and the Leave with
// its payment and questions.
#include <algorithm>
#include <string>

#include "engine/app/input_state.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/text/text_format.h"
#include "engine/settings/ruv_config.h"
#include "module/loading/game.h"
#include "module/text/translation_table.h"
#include "module/troops/troop_equipment.h"
#include "script/hooks/game_hooks.h"
#include "script/hooks/shared_routines.h"
#include "screens/inventory/inventory_window.h"
#include "screens/inventory/item_details.h"
#include "screens/inventory/trade_prices.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/tableau/item_preview.h"
#include "widgets/widget/container.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"
#include "platform/input/key_codes.h"

namespace hm {

namespace key = platform::key;

namespace {


// The colour of a refusal message depends on whose equipment panel refused the drop. The notice
// colour is used for the reclaim and return messages.
constexpr std::uint32_t player_refusal_colour = 0xFFFFDDBBu;
constexpr std::uint32_t other_refusal_colour = 0xFFFF7700u;
constexpr std::uint32_t notice_colour = 0xFFFFFFFFu;

// Troop flags that keep another troop's equipment as the player left it.
constexpr std::uint64_t keeps_own_equipment = 0x10 | 0x1000;
// Gold that Ctrl+X adds to the player in frame when cheat mode is on in the config.
constexpr int cheat_gold = 1000;

// The translated text of a key, copied into a std::string so that format_text and the message
// queue can take it.
std::string tr(const char* key) { return std::string(g_translation_table.get_string_by_id(key).view()); }

// Uses the translation of the troop's id when the id is non-empty and has one; otherwise uses the
// troop's own name. An empty id is never looked up.
ruv_string troop_shown_name(const troop& t) {
  const ruv_string* s = t.id.empty() ? nullptr : g_translation_table.find_translation(t.id.view());
  return s ? *s : t.name;
}

std::string money(std::int32_t amount) { return std::string(get_money_text(amount).view()); }

// Ctrl or Alt on either side. handle_slots reads this once per frame and turns a click into a
// quick transfer while either key is held.
bool modifier_key_held() {
  return g_input_state.is_key_down(key::left_control) || g_input_state.is_key_down(key::right_control) ||
         g_input_state.is_key_down(key::left_alt) || g_input_state.is_key_down(key::right_alt);
}

// True only in the frame the key goes up: it was down in the previous key state and is up now. A
// held Escape therefore asks for the Leave once, not every frame.
bool key_released(int code) { return g_input_state.keys[code] == 0 && g_input_state.previous_keys[code] != 0; }

// Returns -1 for an item whose kind is not found. -1 matches no item_type constant, so every type
// test made on that item fails.
int item_type_of(const item& it) {
  const item_kind* k = it.get_kind();
  return k ? k->type() : -1;
}

// Whether the type belongs in the equipment slot at all (a refusal then
// means the troop may not use it).
bool type_fits_slot(int type, int index) {
  // Slots 0-3 take any weapon type; the switch covers the armour slots. For example, a bow refused
  // on slot 2 fits the slot, so refuse_drop reports unmet requirements. A bow refused on the head
  // slot does not fit, so no message is shown.
  if (index >= 0 && index <= 3)
    return type == item_type::one_handed || type == item_type::two_handed || type == item_type::polearm ||
           type == item_type::bow || type == item_type::crossbow || type == item_type::thrown ||
           type == item_type::pistol || type == item_type::musket;
  switch (index) {
    case equipment_slot::head:
      return type == item_type::head_armor;
    case equipment_slot::body:
      return type == item_type::body_armor;
    case equipment_slot::foot:
      return type == item_type::foot_armor;
    case equipment_slot::hand:
      return type == item_type::hand_armor;
    default:
      return false;
  }
}

// Sides 0 and 2 belong to the player, and 1 and 3 to the other troop. click_slot uses this to tell
// whether an ammunition merge stays with one owner.
bool is_player_side(int side) {
  return side == inventory_side::player_inventory || side == inventory_side::player_equipment;
}

// A name that finds no sound (a negative id) plays nothing. Otherwise the sound plays with the
// flat flag at the origin vector.
void play_named_sound(const char* name) {
  const int id = g_sound_manager.find_sound(name);
  const sound_random_scope kept;
  if (id >= 0) g_sound_manager.play_sound(id, sound_flag::flat, vec3());
}

}  // namespace

// --- prices and the total ---------------------------------------------------------------------------

std::int32_t inventory_window::get_item_price(const item& it, int side) const {
  // The value-only price is used when value_prices is set or in the exchange, no_horses and
  // equipment modes. The third argument is true for every side except the other inventory. The
  // last argument is true only in trade mode.
  const bool value_only = value_prices || mode == inventory_mode::exchange || mode == inventory_mode::no_horses ||
                          mode == inventory_mode::equipment;
  return get_item_trade_price(it, other_troop, side != inventory_side::other_inventory, value_only,
                              mode == inventory_mode::trade);
}

// The total always changes, even with no text widget. The text shows who owes what. For example,
// -150 gives the payment text with money(150), +80 gives the receive text with money(80), and 0
// gives the no-cost text.
void inventory_window::add_to_total(std::int32_t amount) {
  total += amount;
  if (!total_text) return;
  if (total < 0)
    total_text->set_text(ruv_string(format_text(tr("ui_notification_payment_value"), {money(-total)})));
  else if (total > 0)
    total_text->set_text(ruv_string(format_text(tr("ui_notification_payment_receive_value"), {money(total)})));
  else
    total_text->set_text(ruv_string(tr("ui_no_cost")));
}

// --- drop rules ---------------------------------------------------------------------------------------

bool inventory_window::can_drop_item(const item& it, int side, int index) const {
  const int type = item_type_of(it);
  // The player's inventory takes anything. The other inventory refuses only horses, and only in
  // no_horses mode. An equipment slot needs its side's troop to exist and accept the item at that
  // index. In addition, the goods slot never takes a horse in trade or equipment mode, even when
  // the troop's own check accepts it.
  switch (side) {
    case inventory_side::player_inventory:
      return true;
    case inventory_side::other_inventory:
      return !(mode == inventory_mode::no_horses && type == item_type::horse);
    default: {
      const troop* t = side_troop(side);
      if (!t || !t->can_equip_item(it, index)) return false;
      if (type == item_type::horse && index == equipment_slot::goods &&
          (mode == inventory_mode::trade || mode == inventory_mode::equipment))
        return false;
      return true;
    }
  }
}

bool inventory_window::check_reclaim_return(const item& slot, int side, int index) const {
  // Only an untraded, non-empty goods slot in trade mode can be refused. The check looks at the
  // clicked slot's item, not at the dragged one.
  if (mode != inventory_mode::trade || slot.kind < 0) return false;
  if (test_slot_flags(side, index, slot_state::traded) || item_type_of(slot) != item_type::goods) return false;
  // True when any of the first count slots of side s holds an item of the same kind whose traded
  // bit is set.
  auto traded_of_kind = [&](int s, int count) {
    for (int k = 0; k < count; ++k) {
      const item* it = slot_item(s, k);
      if (it && it->kind == slot.kind && test_slot_flags(s, k, slot_state::traded)) return true;
    }
    return false;
  };
  // A slot in the other inventory is checked against the other inventory only. A player slot is
  // checked against both the player's inventory and all of the player's equipment slots. For
  // example, once some grain has been sold in this visit, clicking untraded grain in the
  // merchant's inventory is refused while the sold grain lies there. The message is queued on the
  // global UI manager, although this method is const.
  if (side == inventory_side::other_inventory) {
    if (!traded_of_kind(inventory_side::other_inventory, inventory_slot_count(inventory_side::other_inventory)))
      return false;
    g_ui_manager.pending_messages.push(ruv_string(tr("ui_reclaim_your_sold_goods")), notice_colour);
    return true;
  }
  if (!traded_of_kind(inventory_side::player_inventory, inventory_slot_count(inventory_side::player_inventory)) &&
      !traded_of_kind(inventory_side::player_equipment, equipment_slot::count))
    return false;
  g_ui_manager.pending_messages.push(ruv_string(tr("ui_return_your_bought_goods")), notice_colour);
  return true;
}

void inventory_window::refuse_drop(int side, int index) {
  // A refused drop on an inventory side shows no message.
  if (side != inventory_side::player_equipment && side != inventory_side::other_equipment) return;
  const bool player = side == inventory_side::player_equipment;
  const std::uint32_t colour = player ? player_refusal_colour : other_refusal_colour;
  ruv_string other_name;
  // The other troop's name is read before the side is known, but it is used only for the other
  // panel's message.
  if (const troop* o = side_troop(inventory_side::other_equipment)) other_name = troop_shown_name(*o);
  const int type = item_type_of(dragged_item);
  const char* player_key = nullptr;
  // A horse refused in the horse slot gets the riding skill message. An item whose type belongs in
  // the slot gets the requirements message. Any other refusal is a wrong-slot drop and stays
  // silent on both panels.
  if (index == equipment_slot::horse && type == item_type::horse)
    player_key = "ui_notification_riding_skill_not_enough";
  else if (type_fits_slot(type, index))
    player_key = "ui_notification_requirements_not_met";
  else
    return;
  // On the other troop's panel the text always names that troop, whichever key was chosen for the
  // player.
  if (player)
    g_ui_manager.pending_messages.push(ruv_string(tr(player_key)), colour);
  else
    g_ui_manager.pending_messages.push(
        ruv_string(format_text(tr("ui_troop_cant_use_item"), {std::string(other_name.view())})), colour);
}

// --- one click ----------------------------------------------------------------------------------------

void inventory_window::click_slot(int side, int index) {
  item* slot = slot_item(side, index);
  // Nothing happens on a missing slot, on a refused drop, or on a click with nothing dragged over
  // an empty slot. These exits and the reclaim check come before any state changes.
  if (!slot) return;
  if (dragging) {
    if (!can_drop_item(dragged_item, side, index)) {
      refuse_drop(side, index);
      return;
    }
  } else if (slot->kind < 0) {
    return;
  }
  if (mode == inventory_mode::trade && check_reclaim_return(*slot, side, index)) return;

  // Ammunition poured from the cursor into a bag of the same kind. Between
  // the two sides of a trade that would hand over shots without a price, so
  // there the bags are swapped (and traded) instead.
  const bool same_owner = is_player_side(side) == is_player_side(dragged_source_side);
  if (dragging && slot->kind == dragged_item.kind && item_type_of(*slot) == item_type::bullets &&
      dragged_item.used_shots() != 0 && slot->used_shots() != 0 && (mode != inventory_mode::trade || same_owner)) {
    g_ui_manager.play_click();
    // The number of shots moved is the slot's used count, capped by the room left in the dragged
    // bag. For example, with the slot at 10 used and the dragged bag at 25 of 30 used, n = min(10,
    // 5) = 5. The slot drops to 5 used, the dragged bag consumes 5 more and is left with nothing.
    const int n = std::min(slot->used_shots(), dragged_item.get_max_ammo() - dragged_item.used_shots());
    // Writes the new used count into the low byte of word and keeps every other bit of word.
    slot->word = (slot->word & ~0xFFu) | static_cast<std::uint32_t>(slot->used_shots() - n);
    dragged_item.consume_ammo(n);
    mark_slot_dirty(side, index);
    // An emptied bag leaves the cursor. Otherwise the remainder stays dragged.
    if (dragged_item.get_remaining_ammo() <= 0) {
      dragging = 0;
      dragged_item = item{};
    }
    return;
  }

  g_ui_manager.play_click();
  // The slot's item, traded bit and price are saved before the slot is cleared. They become the
  // dragged item afterwards, which turns a drop onto a full slot into a swap.
  const item old = *slot;
  const bool old_traded = test_slot_flags(side, index, slot_state::traded);
  const std::int32_t old_price = slot_price(side, index);
  // Kind -1 marks an empty slot. Every other step treats a negative kind as empty.
  slot->kind = -1;
  slot->word = 0;
  mark_slot_dirty(side, index);

  if (dragging) {
    bool traded = dragged_was_traded;
    // Outside a trade crossing, the dragged item keeps its traded bit and recorded price in its
    // new slot.
    std::int32_t price = dragged_was_traded ? dragged_price : no_trade_price;
    // True when exactly one of the source and target sides is the other inventory. A move between
    // the player's inventory and the player's equipment never crosses.
    const bool crosses = (dragged_source_side == inventory_side::other_inventory) !=
                         (side == inventory_side::other_inventory);
    if (mode == inventory_mode::trade && crosses) {
      // A traded item goes back at its recorded price, and its traded bit clears. A fresh item is
      // priced from its source side, and its traded bit sets. For example, buying a sword priced
      // 200 subtracts 200 and records 200 in the slot. Dropping it back on the merchant adds the
      // recorded 200, so the total returns to 0.
      const std::int32_t p = dragged_was_traded ? dragged_price : get_item_price(dragged_item, dragged_source_side);
      traded = !dragged_was_traded;
      price = traded ? p : no_trade_price;
      const bool sold = side == inventory_side::other_inventory;
      add_to_total(sold ? p : -p);
      // The script receives the item's kind, plus 1 when this move undoes a trade made in this
      // visit.
      call_game_script(sold ? game_hook_code::game_event_sell_item : game_hook_code::game_event_buy_item,
                       dragged_item.kind, dragged_was_traded ? 1 : 0);
    }
    set_slot_flags(side, index, slot_state::traded, traded);
    set_slot_price(side, index, price);
    *slot = dragged_item;
    mark_slot_dirty(side, index);
    dragging = 0;
    dragged_item = item{};
  } else {
    // A pick-up with nothing dragged leaves an empty slot with its traded bit cleared and the
    // no-trade price.
    set_slot_flags(side, index, slot_state::traded, false);
    set_slot_price(side, index, no_trade_price);
  }

  // The former occupant goes on the cursor with its traded bit, price and source slot. The source
  // slot lets handle_slots ignore a release over the same slot.
  if (old.kind >= 0) {
    dragged_item = old;
    dragged_was_traded = old_traded;
    dragged_price = old_price;
    dragged_source_side = side;
    dragged_source_index = index;
    dragging = 1;
    if (drag_picture) {
      // The picture of the picked-up item is drawn at twice its mesh scale. Its owner is chosen
      // from the side and the traded bit.
      std::unique_ptr<mesh> m = make_item_mesh(old, inventory_slot_size, owner_for_slot(side, old_traded));
      if (m) m->scale_uniform(2.0f);
      drag_picture->set_mesh_slot(slot_background, std::move(m));
    }
  }
}

// Drops what hangs on the cursor into the first free slot of the opposite
// inventory; with no free slot there it stays on the cursor.
void inventory_window::quick_transfer(int side) {
  if (!dragging) return;
  // Sides 0 and 1 swap with each other, but only when both inventories are shown. From the
  // equipment panels, only the other troop's panel sends items, and always to the player's
  // inventory.
  int target_side = -1;
  if (side <= inventory_side::other_inventory) {
    if (inventory_side_count != 2) return;
    target_side = 1 - side;
  } else {
    if (equipment_side_count != 2 || side != inventory_side::other_equipment) return;
    target_side = inventory_side::player_inventory;
  }
  const troop* t = side_troop(target_side);
  // A free slot beyond the shown slot count counts as no free slot. The drop itself goes through
  // click_slot, with every drop rule and all trade bookkeeping.
  int free = t ? t->find_free_inventory_slot() : -1;
  if (free >= inventory_slot_count(target_side)) free = -1;
  if (free < 0) return;
  click_slot(target_side, free);
}

void inventory_window::slot_clicked(int side, int index, bool quick) {
  int target = index;
  // A drop on the other inventory goes to its first free shown slot instead of the clicked one, so
  // it never swaps. Only when that inventory is full does the clicked slot take the drop.
  if (side == inventory_side::other_inventory && dragging) {
    if (const troop* t = side_troop(side)) {
      const int free = t->find_free_inventory_slot();
      if (free >= 0 && free < inventory_slot_count(side)) target = free;
    }
  }
  click_slot(side, target);
  show_item_details(side, target);
  // When the click left something on the cursor (a pick-up or a swap) and a modifier key is held,
  // that item is sent across at once.
  if (quick && dragging) quick_transfer(side);
}

void inventory_window::show_item_details(int side, int index) {
  const item* it = slot_item(side, index);
  // A slot whose item was just taken away (picked up, sent across by a
  // quick transfer) shows no details: those standing would tell of an item
  // no longer there.
  if (!it || it->kind < 0) {
    g_ui_manager.reset_overlay_texts(nullptr, true);
    return;
  }
  inv_slot_widget* w = nullptr;
  // Sides 0 and 1 index the grid widgets. Sides 2 and 3 index the equipment panels 0 and 1.
  if (side <= 1)
    w = inventory_slot_widgets[side][index];
  else
    w = equipment_slot_widgets[side - 2][index];
  if (!w) return;
  item_details_price p;
  p.other_side = side == inventory_side::other_inventory;
  p.traded = test_slot_flags(side, index, slot_state::traded);
  p.recorded_price = slot_price(side, index);
  // Only an untraded item is priced anew. A traded one shows the price it was traded at. Both
  // equipment sides are priced as side 0.
  if (!p.traded) p.price = get_item_price(*it, p.other_side ? 1 : 0);
  // The text starts half a slot (0.088 / 2) right of and below the widget's position.
  make_item_details_text(*it, {w->absolute_position.x + 0.044f, w->absolute_position.y + 0.044f}, p);
}

// --- the frame ----------------------------------------------------------------------------------------

void inventory_window::handle_slots() {
  const bool quick = modifier_key_held();
  auto handle = [&](inv_slot_widget* w, int side, int index) {
    if (!w) return;
    // Details show on entering a slot only while nothing is dragged.
    if (w->take_event(ui_event::leave)) g_ui_manager.reset_overlay_texts(nullptr, true);
    if (w->take_event(ui_event::enter) && !dragging) show_item_details(side, index);
    // The release is taken before the click so both events are consumed. A release over the slot
    // the item came from does nothing, so the press that picked the item up does not drop it
    // straight back.
    const bool released = w->take_event(ui_event::release);
    if (w->take_event(ui_event::clicked))
      slot_clicked(side, index, quick);
    else if (released && dragging && (side != dragged_source_side || index != dragged_source_index))
      slot_clicked(side, index, quick);  // the button let go over another slot: a drag ends there
    // Events left unhandled are dropped so they don't act in a later frame.
    w->clear_events();
  };
  for (int s = 0; s < inventory_side_count; ++s) {
    const int n = inventory_slot_count(s);
    for (int k = 0; k < n; ++k) handle(inventory_slot_widgets[s][k], s, k);
  }
  for (int p = 0; p < equipment_side_count; ++p)
    for (int k = 0; k < equipment_slot::count; ++k) handle(equipment_slot_widgets[p][k], p + 2, k);
  // While an item is dragged the overlay is cleared every frame, so no details stand over the
  // cursor.
  if (dragging) g_ui_manager.reset_overlay_texts(nullptr, true);
}

void inventory_window::scroll_with_wheel() {
  if (g_ui_manager.wheel == 0) return;
  // Uses scroll area 1 when the pointer is in the left half (x < 0.5) and two inventory sides
  // show; otherwise uses area 0. Only that area's scroll bar 1 is moved.
  const int which = (g_ui_manager.mouse_position.x < 0.5f && inventory_side_count == 2) ? 1 : 0;
  scrollable_container* area = scroll_areas[static_cast<std::size_t>(which)];
  if (scrollbar* bar = area ? area->scroll_bars[1] : nullptr) scroll_by_wheel(*bar, static_cast<float>(g_ui_manager.wheel));
}

void inventory_window::frame(float /*seconds*/) {
  // Messages are flushed and answers taken even while the message box is on top. An answer given
  // there is acted on in this window's next frame.
  g_ui_manager.flush_pending_messages();
  take_answers();
  if (g_window_manager.top() != this) return;
  scroll_with_wheel();

  if ((g_input_state.is_key_down(key::left_control) || g_input_state.is_key_down(key::right_control)) &&
      g_input_state.is_key_clicked(key::x) && g_ruv_config.cheat_mode != 0) {
    if (troop* p = side_troop(inventory_side::player_inventory)) {
      p->add_gold(cheat_gold);
      tell_player_money(true, cheat_gold);
      update_gold_text(inventory_side::player_inventory);
    }
  }

  for (int i = 0; i < 2; ++i) {
    widget* picture = character_pictures[static_cast<std::size_t>(i)];
    if (picture && picture->take_event(ui_event::clicked)) {
      // Each click moves that picture to the next of four views, wrapping from 3 to 0.
      character_views[static_cast<std::size_t>(i)] = (character_views[static_cast<std::size_t>(i)] + 1) % 4;
      redraw_character_pictures();
    }
  }

  handle_slots();

  const bool leave_clicked = leave_button && leave_button->take_event(ui_event::clicked);
  // Escape leaves only when nothing is owed either way, so a pending trade needs the Leave button.
  // Neither way leaves while an item is dragged.
  const bool escape = key_released(key::escape) && total == 0;
  if ((leave_clicked || escape) && !dragging) request_leave();
  // The Leave may have opened a question or another window, so the refresh runs only while this
  // window is still on top.
  if (g_window_manager.top() == this) refresh();
}

// --- leaving ------------------------------------------------------------------------------------------

void inventory_window::ask(const ruv_string& text, const char* first_key, const char* second_key,
                           std::int32_t* answer, std::int32_t box_mode) {
  auto* box = dynamic_cast<message_box_window*>(g_window_manager.window(window_id::message_box));
  // Without a message box nothing is asked, and the answer field keeps its value.
  if (!box) return;
  *answer = -1;
  // The answer is set to -1 so that take_answers waits until the box writes 0 or 1 through
  // answer_target.
  box->mode = box_mode;
  box->title = ruv_string();
  box->text = text;
  box->first_answer = ruv_string(tr(first_key));
  box->second_answer = ruv_string(tr(second_key));
  box->answer_target = answer;
  box->result_text = nullptr;
  box->has_text_field = false;
  g_window_manager.push_window(window_id::message_box);
}

// Every Leave starts at the first step, the food slot.
void inventory_window::request_leave() { continue_leave(leave_step::food_slot); }

void inventory_window::continue_leave(leave_step from) {
  troop* player = side_troop(inventory_side::player_inventory);
  troop* other = side_troop(inventory_side::other_inventory);
  // A horse in the player's goods slot stops the Leave with the slaughter question. The answer
  // resumes it through take_answers.
  if (from <= leave_step::food_slot && player) {
    const item& food = player->equipment[equipment_slot::goods];
    if (item_type_of(food) == item_type::horse) {
      const item_kind* k = food.get_kind();
      const ruv_string* t = g_translation_table.find_translation(k->id.view());
      const std::string name(t ? t->view() : k->name.view());
      ask(ruv_string(format_text(tr("ui_question_slaughter_food_and_eat"), {name})), "ui_yes", "ui_no",
          &slaughter_answer, 1);
      return;
    }
  }
  if (from <= leave_step::payment) {
    if (total < 0) {
      // If the player cannot pay, the total text shows the sum due and the Leave stops with no
      // question. The window stays open, and the trade is unchanged.
      if (!player || !other || player->gold < -total) {
        if (total_text)
          total_text->set_text(ruv_string(format_text(tr("ui_you_dont_have_value"), {money(-total)})));
        return;
      }
      // The money moves and the total returns to 0 in one step, so that no
      // later Leave of this visit can pay it again.
      const std::int32_t due = -total;
      player->take_money(due);
      tell_player_money(false, due);
      other->add_gold(due);
      // Adding the amount paid brings the total from -due to exactly 0.
      add_to_total(due);
    } else if (total > 0) {
      // A merchant short of gold stops the Leave with a question that shows the total and the
      // merchant's gold.
      if (!player || !other || other->gold < total) {
        ruv_string name;
        if (other) name = troop_shown_name(*other);
        ask(ruv_string(format_text(tr("ui_merchant_cant_afford_value"),
                                   {std::string(name.view()), money(total), money(other ? other->gold : 0)})),
            "ui_merchant_think_of_something_else", "ui_merchant_pay_whatever", &merchant_answer, 2);
        return;
      }
      const std::int32_t due = total;
      player->add_gold(due);
      tell_player_money(true, due);
      other->take_money(due);
      // Subtracting the amount received brings the total from +due to exactly 0.
      add_to_total(-due);
    }
    update_gold_text(inventory_side::player_inventory);
    // The dump side has no gold text to update.
    if (!is_dump(inventory_side::other_inventory)) update_gold_text(inventory_side::other_inventory);
  }
  if (from <= leave_step::dump && is_dump(inventory_side::other_inventory)) {
    // Counts the non-empty slots among the dump's nine. For example, 3 items ask with the plural
    // key and 3, while 1 item uses the singular key.
    int dumped = 0;
    for (int k = 0; k < dump_slot_count; ++k)
      if (const item* it = slot_item(inventory_side::other_inventory, k); it && it->kind >= 0) ++dumped;
    if (dumped > 0) {
      const char* key = dumped == 1 ? "ui_dumping_value_item" : "ui_dumping_value_items";
      ask(ruv_string(format_text(tr(key), {dumped})), "ui_yes", "ui_no", &dump_answer, 2);
      return;
    }
  }
  leave_window();
}

void inventory_window::take_answers() {
  // Each answer is -1 until the box writes one, with 0 for the first button and 1 for the second.
  // Each handled answer is reset to -1 so it acts once. At most one answer is handled per call.
  if (slaughter_answer == 0) {
    slaughter_answer = -1;
    if (troop* player = side_troop(inventory_side::player_inventory)) {
      // "Yes" replaces the goods slot with the slaughtered-horse item, with word 0. The Leave is
      // not resumed, so the next Leave starts again from the food slot.
      player->equipment[equipment_slot::goods] = item{slaughtered_horse_kind, 0};
      mark_slot_dirty(inventory_side::player_equipment, equipment_slot::goods);
      play_named_sound("snd_metal_hit_low_armor_high_damage");
      play_named_sound("snd_neigh");
    }
    refresh();
    return;
  }
  // "No" keeps the horse and resumes the Leave at the payment.
  if (slaughter_answer == 1) {
    slaughter_answer = -1;
    continue_leave(leave_step::payment);
    return;
  }
  // The merchant's whole gold goes to the player, and the total is set to 0 whatever was owed. The
  // Leave then skips the payment and resumes at the dump. The total is zeroed even when either
  // troop is missing.
  if (merchant_answer == 1) {
    // The merchant pays what it has and the trade stands.
    merchant_answer = -1;
    troop* player = side_troop(inventory_side::player_inventory);
    troop* other = side_troop(inventory_side::other_inventory);
    if (player && other) {
      player->add_gold(other->gold);
      tell_player_money(true, other->gold);
      other->gold = 0;
    }
    add_to_total(-total);
    update_gold_text(inventory_side::player_inventory);
    update_gold_text(inventory_side::other_inventory);
    continue_leave(leave_step::dump);
    return;
  }
  if (merchant_answer == 0) {
    // "Think of something else": back to the trade, the total as it was.
    merchant_answer = -1;
    return;
  }
  // "Yes" lets the dump's items go and leaves. "No" keeps the window open.
  if (dump_answer == 0) {
    dump_answer = -1;
    continue_leave(leave_step::away);
    return;
  }
  if (dump_answer == 1) dump_answer = -1;
}

void inventory_window::leave_window() {
  g_ui_manager.reset_overlay_texts(nullptr, true);
  // In equipment mode, an other troop above 2 is auto-equipped when it leaves. Only a troop with
  // both bits of keeps_own_equipment set is spared; a troop with just one of them is re-equipped.
  if (mode == inventory_mode::equipment && other_troop > 2 && g_game) {
    if (const troop* o = g_game->find_troop(other_troop); o && (o->flags & keeps_own_equipment) != keeps_own_equipment)
      auto_equip(*g_game, other_troop, false, false);
  }
  // Returns to the opener's window. The dispatcher value instead runs the meta mission's
  // dispatcher callback when one is set, and otherwise opens nothing.
  if (return_window != inventory_return_through_dispatcher) {
    g_window_manager.set_window(return_window);
  } else if (g_window_manager.dispatch_meta_mission_requests) {
    g_window_manager.dispatch_meta_mission_requests();
  }
}

}  // namespace hm
