/*
 * Keeps one list, HM_SCRIPT_OPCODES, that is expanded twice: below into the opcode:: constants,
 * and in defined_opcodes.cpp into the table of names. Gaps between numbers are numbers no
 * statement or operation uses, and is_defined_opcode treats a gap, or any number under
 * first_operation, as undefined. A name used twice redefines its constant and does not compile; a
 * number used twice compiles, and the later name then wins in the name table. Comments beside
 * entries give operand meanings, with p0, p1, p2 the operands in order.
 */
#pragma once
// Every opcode of the script language by name. The engine, the tools and the
// tests write the name where they mean the operation, so that a search for an
// operation's name finds its handler's registration and every place that
// looks for it; opcode_name (defined_opcodes.h) gives the name of a number.
#include <cstdint>

namespace hm {

// X(name, number) for every statement and operation, by number.
#define HM_SCRIPT_OPCODES(X)                                                                                  \
  /* The block-control statements the executor runs itself. */                                                \
  X(run_script, 1)                                                                                            \
  X(try_end, 3)                                                                                               \
  X(try_begin, 4)                                                                                             \
  X(else_try, 5)                                                                                              \
  X(loop_for_range, 6)                                                                                        \
  X(loop_for_range_down, 7)                                                                                   \
  X(loop_for_parties, 11)                                                                                     \
  X(loop_for_agents, 12)                                                                                      \
  X(loop_for_attached_parties, 15)                                                                            \
  X(fetch_script_param_0, 21)                                                                                 \
  X(fetch_script_param_1, 22)                                                                                 \
  X(fetch_script_param, 23)                                                                                   \
                                                                                                              \
  /* Comparisons (signed 64-bit), then tests and small setters of game, party, troop and quest state. */      \
  X(ge, 30)                                     /* p0 >= p1 */                                                \
  X(eq, 31)                                     /* p0 == p1 */                                                \
  X(gt, 32)                                     /* p0 > p1 */                                                 \
  X(is_between, 33)                             /* p1 <= p0 < p2 */                                           \
  X(player_party_near_target, 36)                                                                             \
  X(context_flag_test, 37)                                                                                    \
  X(player_in_encounter, 39)                                                                                  \
  X(conversation_window_on_top, 42)                                                                           \
  X(conversation_on_map, 44)                                                                                  \
  X(set_player_troop, 47)                                                                                     \
  X(store_last_dialog_option, 50)                                                                             \
  X(set_result_string, 60)                                                                                    \
  X(key_down, 70)                                                                                             \
  X(key_clicked, 71)                                                                                          \
  X(game_control_down, 72)                                                                                    \
  X(game_control_clicked, 73)                                                                                 \
  X(store_mouse_position, 75)                                                                                 \
  X(store_campaign_rate_a, 90)                                                                                \
  X(set_campaign_rate_a, 91)                                                                                  \
  X(store_campaign_rate_b, 92)                                                                                \
  X(set_campaign_rate_b, 93)                                                                                  \
  X(player_party_below_companion_limit, 101)                                                                  \
  X(player_party_below_prisoner_limit, 102)                                                                   \
  X(partner_can_join_as_companions, 103)                                                                      \
  X(partner_can_join_as_prisoners, 104)                                                                       \
  X(player_party_has_companion_room, 105)                                                                     \
  X(player_party_has_prisoner_room, 106)                                                                      \
  X(party_can_join_party, 107)                                                                                \
  X(player_party_has_troop, 110)                                                                              \
  X(party_engaging_target, 130)                                                                               \
  X(party_engaging, 131)                                                                                      \
  X(party_attackable, 132)                                                                                    \
  X(player_has_item, 150)                                                                                     \
  X(troop_has_item_equipped, 151)                                                                             \
  X(troop_is_placed, 152)                                                                                     \
  X(troop_is_cheapest_first_ranged, 153)                                                                      \
  X(troop_is_cheapest_horse, 154)                                                                             \
  X(quest_status_bit_8, 200)                                                                                  \
  X(quest_status_bit_9, 201)                                                                                  \
  X(quest_status_bit_10, 202)                                                                                 \
  X(quest_status_bit_11, 203)                                                                                 \
  X(quest_status_bit_12, 204)                                                                                 \
                                                                                                              \
  /* Object slots: set, get, equal and at-least, each for the eight record kinds. */                          \
  X(troop_set_slot, 500)                                                                                      \
  X(party_set_slot, 501)                                                                                      \
  X(faction_set_slot, 502)                                                                                    \
  X(scene_set_slot, 503)                                                                                      \
  X(party_template_set_slot, 504)                                                                             \
  X(agent_set_slot, 505)                                                                                      \
  X(quest_set_slot, 506)                                                                                      \
  X(item_kind_set_slot, 507)                                                                                  \
  X(troop_get_slot, 520)                                                                                      \
  X(party_get_slot, 521)                                                                                      \
  X(faction_get_slot, 522)                                                                                    \
  X(scene_get_slot, 523)                                                                                      \
  X(party_template_get_slot, 524)                                                                             \
  X(agent_get_slot, 525)                                                                                      \
  X(quest_get_slot, 526)                                                                                      \
  X(item_kind_get_slot, 527)                                                                                  \
  X(troop_slot_eq, 540)                                                                                       \
  X(party_slot_eq, 541)                                                                                       \
  X(faction_slot_eq, 542)                                                                                     \
  X(scene_slot_eq, 543)                                                                                       \
  X(party_template_slot_eq, 544)                                                                              \
  X(agent_slot_eq, 545)                                                                                       \
  X(quest_slot_eq, 546)                                                                                       \
  X(item_kind_slot_eq, 547)                                                                                   \
  X(troop_slot_ge, 560)                                                                                       \
  X(party_slot_ge, 561)                                                                                       \
  X(faction_slot_ge, 562)                                                                                     \
  X(scene_slot_ge, 563)                                                                                       \
  X(party_template_slot_ge, 564)                                                                              \
  X(agent_slot_ge, 565)                                                                                       \
  X(quest_slot_ge, 566)                                                                                       \
  X(item_kind_slot_ge, 567)                                                                                   \
                                                                                                              \
  /* Sound and music, then the position registers. */                                                         \
  X(play_sound, 600)                                                                                          \
  X(play_track, 601)                                                                                          \
  X(queue_track, 602)                                                                                         \
  X(set_music_mask, 603)                                                                                      \
  X(set_music_group, 604)                                                                                     \
  X(stop_sounds, 609)                                                                                         \
  X(position_copy, 700)                                                                                       \
  X(position_set_identity, 701)                                                                               \
  X(position_of_spawn_point, 702)                                                                             \
  X(position_distance, 710)                                                                                   \
  X(position_is_behind, 713)                                                                                  \
  X(position_local_to_global, 715)                                                                            \
  X(position_global_to_local, 716)                                                                            \
  X(position_copy_rotation, 718)                                                                              \
  X(position_copy_origin, 719)                                                                                \
  X(position_move_along_x, 720)                                                                               \
  X(position_move_along_y, 721)                                                                               \
  X(position_move_along_z, 722)                                                                               \
  X(position_rotate_about_s, 723)                                                                             \
  X(position_rotate_about_f, 724)                                                                             \
  X(position_rotate_about_vertical, 725)                                                                      \
  X(position_get_x, 726)                                                                                      \
  X(position_get_y, 727)                                                                                      \
  X(position_get_z, 728)                                                                                      \
  X(position_set_x, 729)                                                                                      \
  X(position_set_y, 730)                                                                                      \
  X(position_set_z, 731)                                                                                      \
  X(position_get_scale_x, 735)                                                                                \
  X(position_get_scale_y, 736)                                                                                \
  X(position_get_scale_z, 737)                                                                                \
  X(position_get_heading, 740)                                                                                \
  X(position_get_origin_length, 741)                                                                          \
  X(position_snap_to_ground, 791)                                                                             \
                                                                                                              \
  /* Presentations and their widgets. */                                                                      \
  X(start_presentation, 900)                                                                                  \
  X(start_presentation_over_mission, 901)                                                                     \
  X(set_presentation_duration, 902)                                                                           \
  X(widget_create_text, 910)                                                                                  \
  X(widget_create_mesh, 911)                                                                                  \
  X(widget_create_text_button, 912)                                                                           \
  X(widget_create_image_button, 913)                                                                          \
  X(widget_create_slider, 914)                                                                                \
  X(widget_create_progress_bar, 915)                                                                          \
  X(widget_create_combobox, 916)                                                                              \
  X(widget_create_text_box, 917)                                                                              \
  X(widget_create_check_box, 918)                                                                             \
  X(widget_set_text, 920)                                                                                     \
  X(widget_set_colour, 921)                                                                                   \
  X(widget_set_alpha, 922)                                                                                    \
  X(widget_set_highlight_colour, 923)                                                                         \
  X(widget_set_highlight_alpha, 924)                                                                          \
  X(widget_set_size, 925)                                                                                     \
  X(widget_set_position, 926)                                                                                 \
  X(widget_set_value, 927)                                                                                    \
  X(widget_set_range, 928)                                                                                    \
  X(widget_set_scroll, 929)                                                                                   \
  X(widget_set_frame, 930)                                                                                    \
  X(widget_set_second_text, 931)                                                                              \
  X(widget_animate_colour, 932)                                                                               \
  X(widget_animate_alpha, 933)                                                                                \
  X(widget_animate_highlight_colour, 934)                                                                     \
  X(widget_animate_highlight_alpha, 935)                                                                      \
  X(widget_animate_size, 936)                                                                                 \
  X(widget_animate_position, 937)                                                                             \
  X(widget_create_tableau_button, 938)                                                                        \
  X(widget_create_tableau_text, 939)                                                                          \
  X(widget_create_medium_button, 940)                                                                         \
                                                                                                              \
  /* Experience, party spawning and mission state. */                                                         \
  X(add_context_menu_entry, 980)                                                                              \
  X(average_difficulty, 990)                                                                                  \
  X(battle_won_after, 1003)                                                                                   \
  X(always_true, 1004)                                                                                        \
  X(teams_left_at_most, 1005)                                                                                 \
  X(player_agent_down, 1006)                                                                                  \
  X(set_start_flag, 1020)                                                                                     \
  X(select_party, 1021)                                                                                       \
  X(set_pending_value, 1025)                                                                                  \
  X(set_wait_kind_0, 1030)                                                                                    \
  X(set_wait_kind_1, 1031)                                                                                    \
  X(add_troop_experience, 1062)                                                                               \
  X(add_player_experience_with_chance, 1063)                                                                  \
  X(add_player_experience_shared, 1064)                                                                       \
  X(party_clear_top_flag_byte, 1070)                                                                          \
  X(set_strength_bounds, 1080)                                                                                \
  X(spawn_party_near, 1100)                                                                                   \
  X(set_spawn_radius, 1103)                                                                                   \
                                                                                                              \
  /* Messages, notes and tableau materials. */                                                                \
  X(display_message, 1105)                                                                                    \
  X(display_message_unlogged, 1106)                                                                           \
  X(set_message_list_flag, 1107)                                                                              \
  X(set_troop_tableau_material, 1108)                                                                         \
  X(set_faction_tableau_material, 1109)                                                                       \
  X(set_party_tableau_material, 1110)                                                                         \
  X(set_quest_tableau_material, 1111)                                                                         \
  X(add_quest_note_from_dialog, 1112)                                                                         \
  X(add_quest_note_from_string, 1113)                                                                         \
  X(add_troop_note_from_dialog, 1114)                                                                         \
  X(add_faction_note_from_dialog, 1115)                                                                       \
  X(add_party_note_from_dialog, 1116)                                                                         \
  X(add_troop_note_from_string, 1117)                                                                         \
  X(add_faction_note_from_string, 1118)                                                                       \
  X(add_party_note_from_string, 1119)                                                                         \
  X(show_notice, 1120)                                                                                        \
  X(show_question, 1121)                                                                                      \
  X(set_message_text, 1122)                                                                                   \
                                                                                                              \
  /* Item-kind factors. */                                                                                    \
  X(reset_item_factors, 1170)                                                                                 \
  X(set_item_factor, 1171)                                                                                    \
  X(set_item_type_factor, 1172)                                                                               \
                                                                                                              \
  /* Party membership. */                                                                                     \
  X(partner_joins_as_companion, 1201)                                                                         \
  X(partner_joins_as_prisoner, 1202)                                                                          \
  X(troop_joins_as_companion, 1203)                                                                           \
  X(troop_joins_as_prisoner, 1204)                                                                            \
  X(troop_leaves, 1210)                                                                                       \
  X(release_prisoners, 1211)                                                                                  \
  X(troops_leave_companions, 1215)                                                                            \
  X(troops_leave_prisoners, 1216)                                                                             \
  X(heal_player_party, 1225)                                                                                  \
                                                                                                              \
  /* Scenes, factions, quests and encounters; merchandise settings. */                                        \
  X(hide_party, 1230)                                                                                         \
  X(show_party, 1231)                                                                                         \
  X(remove_party, 1232)                                                                                       \
  X(create_troop_party, 1233)                                                                                 \
  X(place_troop, 1250)                                                                                        \
  X(unplace_troop, 1251)                                                                                      \
  X(select_scene, 1261)                                                                                       \
  X(clear_scene_entries, 1262)                                                                                \
  X(set_scene_entry_troop, 1263)                                                                              \
  X(set_scene_entry_troops, 1264)                                                                             \
  X(set_scene_entry_troops_in_mission, 1265)                                                                  \
  X(set_faction_relation, 1270)                                                                               \
  X(set_faction_name, 1275)                                                                                   \
  X(set_faction_colour, 1276)                                                                                 \
  X(start_quest, 1280)                                                                                        \
  X(complete_quest, 1281)                                                                                     \
  X(succeed_quest, 1282)                                                                                      \
  X(fail_quest, 1283)                                                                                         \
  X(cancel_quest, 1284)                                                                                       \
  X(set_quest_status_value, 1285)                                                                             \
  X(conclude_quest, 1286)                                                                                     \
  X(update_quest_texts, 1290)                                                                                 \
  X(set_quest_giver_text, 1291)                                                                               \
  X(meet_party, 1300)                                                                                         \
  X(set_game_flag, 1301)                                                                                      \
  X(set_conversation_flag, 1302)                                                                              \
  X(set_encounter_side, 1303)                                                                                 \
  X(set_next_menu, 1304)                                                                                      \
  X(set_meta_mission_flag, 1307)                                                                              \
  X(set_game_party_word, 1320)                                                                                \
  X(set_merchandise_quality, 1490)                                                                            \
  X(set_every_stock_multiplier, 1492)                                                                         \
  X(set_stock_multiplier, 1493)                                                                               \
                                                                                                              \
  /* Troops and their inventories. */                                                                         \
  X(troop_set_skin, 1505)                                                                                     \
  X(troop_store_skin, 1506)                                                                                   \
  X(troop_is_hero, 1507)                                                                                      \
  X(troop_is_wounded, 1508)                                                                                   \
  X(troop_set_keep_face, 1509)                                                                                \
  X(troop_free_inventory_slots, 1510)                                                                         \
  X(troop_sort_inventory, 1511)                                                                               \
  X(troop_add_merchandise, 1512)                                                                              \
  X(troop_store_experience, 1515)                                                                             \
  X(troop_raise_attribute, 1520)                                                                              \
  X(troop_raise_skill, 1521)                                                                                  \
  X(troop_add_proficiency_points, 1522)                                                                       \
  X(troop_raise_proficiency, 1523)                                                                            \
  X(troop_add_weapon_points, 1525)                                                                            \
  X(troop_add_gold, 1528)                                                                                     \
  X(troop_remove_gold, 1529)                                                                                  \
  X(troop_add_item, 1530)                                                                                     \
  X(troop_remove_item, 1531)                                                                                  \
  X(troop_clear_inventory, 1532)                                                                              \
  X(troop_equip, 1533)                                                                                        \
  X(troop_set_ammunition, 1534)                                                                               \
  X(troop_add_items, 1535)                                                                                    \
  X(troop_remove_items, 1536)                                                                                 \
  X(troop_store_remaining_ammunition, 1537)                                                                   \
  X(troop_store_max_ammunition, 1538)                                                                         \
  X(troop_copy_merchandise, 1539)                                                                             \
  X(troop_store_slot_count, 1540)                                                                             \
  X(troop_store_slot_kind, 1541)                                                                              \
  X(troop_store_slot_modifier, 1542)                                                                          \
  X(troop_set_slot_kind, 1543)                                                                                \
  X(troop_set_slot_modifier, 1544)                                                                            \
  X(troop_set_faction, 1550)                                                                                  \
  X(troop_set_hit_points, 1560)                                                                               \
  X(troop_store_upgrade_troop, 1561)                                                                          \
  X(item_store_type, 1570)                                                                                    \
                                                                                                              \
  /* Parties. */                                                                                              \
  X(party_member_count, 1601)                                                                                 \
  X(party_prisoner_count, 1602)                                                                               \
  X(party_set_flags, 1603)                                                                                    \
  X(party_set_text, 1605)                                                                                     \
  X(party_terrain, 1608)                                                                                      \
  X(party_template, 1609)                                                                                     \
  X(party_add_members, 1610)                                                                                  \
  X(party_add_prisoners, 1611)                                                                                \
  X(party_insert_leader_stack, 1612)                                                                          \
  X(party_add_members_to_stacks, 1613)                                                                        \
  X(party_add_prisoners_to_stacks, 1614)                                                                      \
  X(party_remove_members, 1615)                                                                               \
  X(party_remove_prisoners, 1616)                                                                             \
  X(party_clear_stacks, 1617)                                                                                 \
  X(party_add_wounded, 1618)                                                                                  \
  X(party_remove_wounded_members, 1619)                                                                       \
  X(party_set_faction, 1620)                                                                                  \
  X(party_place_near, 1623)                                                                                   \
  X(party_position_to_register, 1625)                                                                         \
  X(party_set_position, 1626)                                                                                 \
  X(map_reachable_point, 1627)                                                                                \
  X(map_terrain_point, 1628)                                                                                  \
  X(map_terrain_point_by_water, 1629)                                                                         \
  X(party_count_troop, 1630)                                                                                  \
  X(party_count_troop_members, 1631)                                                                          \
  X(party_count_troop_prisoners, 1632)                                                                        \
  X(party_free_companion_room, 1633)                                                                          \
  X(party_free_prisoner_room, 1634)                                                                           \
  X(party_set_first_share_clamped, 1639)                                                                      \
  X(party_set_ai_behaviour, 1640)                                                                             \
  X(party_set_ai_target_party, 1641)                                                                          \
  X(party_set_ai_target_position, 1642)                                                                       \
  X(party_set_ai_value, 1643)                                                                                 \
  X(party_set_attack_delay, 1644)                                                                             \
  X(party_set_first_share, 1645)                                                                              \
  X(party_member_stacks, 1650)                                                                                \
  X(party_prisoner_stacks, 1651)                                                                              \
  X(party_stack_troop, 1652)                                                                                  \
  X(party_stack_count, 1653)                                                                                  \
  X(party_stack_wounded, 1654)                                                                                \
  X(party_stack_seed, 1655)                                                                                   \
  X(party_prisoner_stack_troop, 1656)                                                                         \
  X(party_prisoner_stack_count, 1657)                                                                         \
  X(party_prisoner_stack_seed, 1658)                                                                          \
  X(party_attach, 1660)                                                                                       \
  X(party_detach, 1661)                                                                                       \
  X(party_copy_members, 1662)                                                                                 \
  X(party_attach_by_kind, 1663)                                                                               \
  X(party_ai_target_in_mode_8, 1665)                                                                          \
  X(party_leave_battle, 1666)                                                                                 \
  X(party_set_battle_value, 1667)                                                                             \
  X(party_set_name, 1669)                                                                                     \
  X(party_add_xp_to_stack, 1670)                                                                              \
  X(party_second_share, 1671)                                                                                 \
  X(party_set_second_share, 1672)                                                                             \
  X(party_give_xp_and_upgrade, 1673)                                                                          \
  X(party_share_xp, 1674)                                                                                     \
  X(party_add_template_members, 1675)                                                                         \
  X(party_set_map_icon, 1676)                                                                                 \
  X(party_set_second_icon, 1677)                                                                              \
  X(party_add_particle_system, 1678)                                                                          \
  X(party_clear_particle_systems, 1679)                                                                       \
  X(party_battle_opponent, 1680)                                                                              \
  X(party_map_icon, 1681)                                                                                     \
  X(party_skill_level, 1685)                                                                                  \
  X(store_script_step, 1690)                                                                                  \
  X(set_script_step, 1691)                                                                                    \
  X(party_attached_to, 1694)                                                                                  \
  X(party_attached_count, 1695)                                                                               \
  X(party_attached_party, 1696)                                                                               \
  X(party_inflict_casualties, 1697)                                                                           \
  X(party_distribute_members, 1698)                                                                           \
                                                                                                              \
  /* Mission agents. */                                                                                       \
  X(get_player_agent, 1700)                                                                                   \
  X(store_game_query_word_a, 1701)              /* p1 = 0 the first of two game words, else the second */     \
  X(agent_is_alive, 1702)                                                                                     \
  X(agent_is_wounded, 1703)                                                                                   \
  X(agent_is_human, 1704)                                                                                     \
  X(store_game_query_word_b, 1705)              /* the same with two further game words */                    \
  X(agent_is_ally, 1706)                                                                                      \
  X(agent_is_enemy, 1708)                                                                                     \
  X(agent_get_position, 1709)                                                                                 \
  X(agent_get_frame, 1710)                                                                                    \
  X(agent_set_position, 1711)                                                                                 \
  X(agent_get_mount, 1714)                                                                                    \
  X(agent_get_rider, 1715)                                                                                    \
  X(agent_get_origin_word, 1716)                                                                              \
  X(agent_get_read_word, 1717)                                                                                \
  X(agent_get_troop, 1718)                                                                                    \
  X(agent_get_troop_word, 1719)                                                                               \
  X(agent_get_hit_points, 1720)                                                                               \
  X(agent_set_hit_points, 1721)                                                                               \
  X(agent_deliver_blow, 1722)                                                                                 \
  X(agent_get_paired_word, 1723)                                                                              \
  X(agent_get_wielded_item, 1726)                                                                             \
  X(agent_get_ammo, 1727)                                                                                     \
  X(agent_refill_ammo, 1728)                                                                                  \
  X(agent_has_item, 1729)                                                                                     \
  X(agent_set_destination, 1730)                                                                              \
  X(agent_get_destination, 1731)                                                                              \
  X(agent_clear_destination, 1735)                                                                            \
  X(agent_set_speed_limit, 1736)                                                                              \
  X(agent_set_script_word_1, 1737)                                                                            \
  X(agent_get_ai_mode, 1738)                                                                                  \
  X(agent_get_script_value, 1739)                                                                             \
  X(agent_set_animation, 1740)                                                                                \
  X(agent_set_script_word_2, 1741)                                                                            \
  X(agent_set_script_word_3, 1742)                                                                            \
  X(agent_set_animation_progress, 1743)                                                                       \
  X(agent_play_voice, 1750)                                                                                   \
  X(agent_get_team, 1770)                                                                                     \
  X(agent_set_team, 1771)                                                                                     \
  X(agent_get_order_class, 1772)                                                                              \
                                                                                                              \
  /* Teams, their relations and leaders, battle orders; the scene rectangle. */                               \
  X(team_class_is_selected, 1775)                                                                             \
  X(entry_point_position, 1780)                                                                               \
  X(team_get_firing_order, 1784)                                                                              \
  X(team_get_movement_order, 1785)                                                                            \
  X(team_get_riding_order, 1786)                                                                              \
  X(team_get_weapons_order, 1787)                                                                             \
  X(teams_are_enemies, 1788)                                                                                  \
  X(team_give_order, 1790)                                                                                    \
  X(team_set_hold_position, 1791)                                                                             \
  X(team_get_leader, 1792)                                                                                    \
  X(team_set_leader, 1793)                                                                                    \
  X(team_get_hold_position, 1794)                                                                             \
  X(team_select_classes, 1795)                                                                                \
  X(team_set_relation, 1796)                                                                                  \
  X(set_battle_values, 1797)                                                                                  \
                                                                                                              \
  /* The mission's scene: fog, props, values, spawning, lights and particles. */                              \
  X(set_fog_distance, 1798)                                                                                   \
  X(get_scene_boundaries, 1799)                                                                               \
  X(prop_instance_count, 1810)                                                                                \
  X(prop_instance_find, 1811)                                                                                 \
  X(prop_instance_get_frame, 1850)                                                                            \
  X(prop_instance_get_placement_frame, 1851)                                                                  \
  X(prop_instance_get_scale_frame, 1852)                                                                      \
  X(prop_instance_set_frame, 1855)                                                                            \
  X(prop_instance_move, 1860)                                                                                 \
  X(prop_replace_kind, 1890)                                                                                  \
  X(set_mission_value_5, 1906)                                                                                \
  X(start_countdown, 1907)                                                                                    \
  X(set_next_scene, 1910)                                                                                     \
  X(set_next_mission_value, 1911)                                                                             \
  X(set_next_entry, 1912)                                                                                     \
  X(find_last_agent_of_troop, 1920)                                                                           \
  X(add_reinforcements, 1930)                                                                                 \
  X(set_next_mission_flag_1, 1935)                                                                            \
  X(set_next_mission_flag_2, 1936)                                                                            \
  X(set_spawn_flags, 1940)                                                                                    \
  X(clear_spawn_overrides, 1941)                                                                              \
  X(add_spawn_override, 1942)                                                                                 \
  X(set_light_colour, 1950)                                                                                   \
  X(set_light_position, 1955)                                                                                 \
  X(add_scene_light, 1960)                                                                                    \
  X(add_prop_particle_system, 1965)                                                                           \
  X(restart_particle_system, 1968)                                                                            \
  X(add_mission_particle_system, 1969)                                                                        \
  X(prop_instance_store_frame, 1970)                                                                          \
  X(spawn_item, 1971)                                                                                         \
  X(spawn_agent, 1972)                                                                                        \
  X(spawn_horse, 1973)                                                                                        \
  X(check_scene_prop, 1974)                                                                                   \
                                                                                                              \
  /* Building tableaus. */                                                                                    \
  X(tableau_add_mesh_to_object, 1980)                                                                         \
  X(tableau_put_on_item, 1981)                                                                                \
  X(tableau_put_on_scene_prop, 1982)                                                                          \
  X(tableau_put_on_map_icon, 1983)                                                                            \
  X(tableau_set_flag, 1984)                                                                                   \
  X(tableau_set_background, 1985)                                                                             \
  X(tableau_set_background_colour, 1987)                                                                      \
  X(tableau_set_camera_frame, 1988)                                                                           \
  X(tableau_set_camera_projection, 1989)                                                                      \
  X(tableau_add_directional_light, 1990)                                                                      \
  X(tableau_add_point_light, 1991)                                                                            \
  X(tableau_add_mesh, 1992)                                                                                   \
  X(tableau_add_mesh_with_colour, 1993)                                                                       \
  X(tableau_add_map_icon, 1994)                                                                               \
  X(tableau_add_troop, 1995)                                                                                  \
  X(tableau_add_horse, 1996)                                                                                  \
  X(tableau_set_value, 1997)                                                                                  \
  X(tableau_clear_list, 1998)                                                                                 \
  X(tableau_append_to_list, 1999)                                                                             \
  X(tableau_add_mesh_with_scale_register, 2000)                                                               \
                                                                                                              \
  /* The mission camera, game texts and the menu view. */                                                     \
  X(set_camera_mode, 2001)                                                                                    \
  X(get_camera_value_2, 2002)                                                                                 \
  X(set_camera_value_2, 2003)                                                                                 \
  X(animate_camera_value_2, 2004)                                                                             \
  X(get_camera_frame, 2010)                                                                                   \
  X(set_camera_frame, 2011)                                                                                   \
  X(move_camera, 2012)                                                                                        \
  X(get_camera_fov, 2013)                                                                                     \
  X(set_camera_fov, 2014)                                                                                     \
  X(zoom_camera, 2015)                                                                                        \
  X(move_and_zoom_camera, 2016)                                                                               \
  X(camera_follow_agent, 2017)                                                                                \
  X(camera_stop_following, 2018)                                                                              \
  X(set_game_word_1, 2020)                                                                                    \
  X(set_game_word_2, 2021)                                                                                    \
  X(set_script_text, 2022)                                                                                    \
  X(set_menu_mesh, 2031)                                                                                      \
  X(set_menu_tableau, 2032)                                                                                   \
                                                                                                              \
  /* Conversation exit requests (the screen that opens next) and the end of the game. */                      \
  X(exit_to_map, 2040)                          /* back where the conversation or menu came from (the world map) */\
  X(exit_to_inventory, 2041)                                                                                  \
  X(exit_to_trade, 2042)                                                                                      \
  X(exit_to_encounter, 2043)                                                                                  \
  X(exit_to_sell_prisoners, 2044)                                                                             \
  X(exit_to_hire, 2045)                                                                                       \
  X(exit_to_character, 2046)                                                                                  \
  X(exit_to_character_2, 2047)                                                                                \
  X(exit_to_mission, 2048)                                                                                    \
  X(exit_to_conversation, 2049)                                                                               \
  X(exit_to_party, 2050)                                                                                      \
  X(exit_with_troop_code_3, 2051)               /* exit troop, exit code 3 */                                 \
  X(exit_to_world_map, 2052)                    /* the world map */                                           \
  X(exit_to_notes, 2053)                                                                                      \
  X(end_game, 2055)                                                                                           \
  X(exit_to_encounter_party, 2056)                                                                            \
  X(exit_to_factions, 2057)                                                                                   \
  X(exit_to_party_name, 2058)                                                                                 \
  X(jump_to_menu, 2060)                         /* the game menu p0 */                                        \
  X(set_stay_flag, 2061)                                                                                      \
                                                                                                              \
  /* Trigger parameters, arithmetic, fixed point and random numbers. */                                       \
  X(store_trigger_param_1, 2071)                                                                              \
  X(store_trigger_param_2, 2072)                                                                              \
  X(set_trigger_result, 2075)                                                                                 \
  X(val_add, 2105)                              /* p0 += p1 */                                                \
  X(val_sub, 2106)                              /* p0 -= p1 */                                                \
  X(val_mul, 2107)                              /* p0 *= p1 */                                                \
  X(val_div, 2108)                              /* p0 /= p1 */                                                \
  X(val_mod, 2109)                              /* p0 %= p1 */                                                \
  X(val_min, 2110)                              /* p0 = min(p0, p1), 32-bit */                                \
  X(val_max, 2111)                              /* p0 = max(p0, p1), 32-bit */                                \
  X(val_clamp, 2112)                            /* p0 into [p1, p2), 32-bit */                                \
  X(val_abs, 2113)                              /* p0 = |p0| */                                               \
  X(val_or, 2114)                               /* p0 |= p1 */                                                \
  X(val_and, 2115)                              /* p0 &= p1 */                                                \
  X(store_or, 2116)                             /* p0 = p1 | p2 */                                            \
  X(store_and, 2117)                            /* p0 = p1 & p2 */                                            \
  X(store_mod, 2119)                            /* p0 = p1 % p2 */                                            \
  X(store_add, 2120)                            /* p0 = p1 + p2 */                                            \
  X(store_sub, 2121)                            /* p0 = p1 - p2 */                                            \
  X(store_mul, 2122)                            /* p0 = p1 * p2 */                                            \
  X(store_div, 2123)                            /* p0 = p1 / p2 */                                            \
  X(set_fixed_point_multiplier, 2124)                                                                         \
  X(store_sqrt, 2125)                                                                                         \
  X(store_pow, 2126)                                                                                          \
  X(store_sin, 2127)                                                                                          \
  X(store_cos, 2128)                                                                                          \
  X(store_tan, 2129)                                                                                          \
  X(convert_to_fixed_point, 2130)                                                                             \
  X(convert_from_fixed_point, 2131)                                                                           \
  X(assign, 2133)                               /* p0 = p1 */                                                 \
  X(shuffle_range, 2134)                                                                                      \
  X(store_random, 2135)                                                                                       \
  X(store_random_in_range, 2136)                                                                              \
                                                                                                              \
  /* Troop, faction, party and conversation queries. */                                                       \
  X(troop_gold, 2149)                                                                                         \
  X(store_ten, 2154)                            /* always 10 */                                               \
  X(store_ten_2, 2155)                          /* always 10 */                                               \
  X(party_size, 2156)                                                                                         \
  X(party_leading_members, 2157)                                                                              \
  X(answer_zero, 2158)                          /* always 0 */                                                \
  X(answer_zero_2, 2159)                        /* always 0 */                                                \
  X(troop_members_in_party, 2160)                                                                             \
  X(troop_prisoners_in_party, 2161)                                                                           \
  X(troop_item_count, 2165)                                                                                   \
  X(player_item_count, 2167)                                                                                  \
  X(troop_skill_level, 2170)                                                                                  \
  X(troop_level, 2171)                                                                                        \
  X(troop_attribute, 2172)                                                                                    \
  X(troop_faction, 2173)                                                                                      \
  X(troop_health, 2175)                                                                                       \
  X(troop_proficiency, 2176)                                                                                  \
  X(player_party_wounded, 2180)                                                                               \
  X(faction_relation, 2190)                                                                                   \
  X(partner_agent, 2199)                                                                                      \
  X(partner_troop, 2200)                                                                                      \
  X(partner_faction, 2201)                                                                                    \
  X(encountered_party, 2202)                                                                                  \
  X(second_encounter_party, 2203)                                                                             \
  X(party_faction, 2204)                                                                                      \
  X(store_mission_value, 2211)                                                                                \
                                                                                                              \
  /* Random picks, party and quest queries, name texts, mission statistics and timers. */                     \
  X(item_price, 2230)                                                                                         \
  X(join_cost, 2231)                                                                                          \
  X(partner_quest, 2240)                                                                                      \
  X(random_quest, 2250)                                                                                       \
  X(random_upgrade_troop, 2251)                                                                               \
  X(random_upgrade_troop_2, 2252)                                                                             \
  X(random_other_party, 2254)                                                                                 \
  X(two_random_other_parties, 2255)                                                                           \
  X(random_item_of_type_1, 2257)                                                                              \
  X(random_item_of_types_2_to_4, 2258)                                                                        \
  X(random_item_of_types_12_to_14, 2259)                                                                      \
  X(quest_word_3, 2261)                                                                                       \
  X(quest_word_2, 2262)                                                                                       \
  X(quest_word_1, 2263)                                                                                       \
  X(store_game_word_3, 2270)                                                                                  \
  X(hour_of_day, 2271)                                                                                        \
  X(store_game_word_4, 2272)                                                                                  \
  X(is_night, 2273)                                                                                           \
  X(party_distance, 2281)                                                                                     \
  X(party_word_1, 2290)                                                                                       \
  X(party_word_2, 2291)                                                                                       \
  X(party_target_point, 2292)                                                                                 \
  X(party_word_4, 2293)                                                                                       \
  X(party_word_5, 2294)                                                                                       \
  X(party_template_word_1, 2300)                                                                              \
  X(party_template_word_2, 2301)                                                                              \
  X(party_template_word_3, 2302)                                                                              \
  X(count_template_parties, 2310)                                                                             \
  X(random_template_party, 2311)                                                                              \
  X(clear_string_register, 2319)                                                                              \
  X(format_string, 2320)                                                                                      \
  X(format_string_register, 2321)                                                                             \
  X(troop_name_singular, 2322)                                                                                \
  X(troop_name_plural, 2323)                                                                                  \
  X(troop_name_by_count, 2324)                                                                                \
  X(item_name_singular, 2325)                                                                                 \
  X(item_name_plural, 2326)                                                                                   \
  X(item_name_by_count, 2327)                                                                                 \
  X(party_name, 2330)                                                                                         \
  X(agent_name, 2332)                                                                                         \
  X(faction_name, 2335)                                                                                       \
  X(quest_name, 2336)                                                                                         \
  X(date_text, 2340)                                                                                          \
  X(troop_link, 2341)                                                                                         \
  X(party_link, 2342)                                                                                         \
  X(faction_link, 2343)                                                                                       \
  X(quest_link, 2344)                                                                                         \
  X(highest_team_with_members, 2360)                                                                          \
  X(timer_0_seconds, 2370)                                                                                    \
  X(timer_1_seconds, 2371)                                                                                    \
  X(timer_2_seconds, 2372)                                                                                    \
  X(restart_timer_0, 2375)                                                                                    \
  X(restart_timer_1, 2376)                                                                                    \
  X(restart_timer_2, 2377)                                                                                    \
  X(side_strength_1, 2380)                                                                                    \
  X(side_strength_0, 2381)                                                                                    \
  X(no_strength, 2382)                                                                                        \
  X(player_side_strength, 2383)                                                                               \
  X(enemy_side_strength, 2384)                                                                                \
  X(team_strength, 2385)

// Opcodes 1 to 29 are the block-control statements run by the executor itself;
// first_operation to last_operation are operations run through the operation
// table.
namespace opcode {
// Each X(name, number) becomes an inline constexpr uint32_t of that name in opcode::, so handlers
// are registered with opcode::place_troop and the like rather than raw numbers; inline lets every
// file that includes this header share one definition. Living in namespace opcode, the constants
// do not clash with handler functions of the same name, such as remove_party in ops_world.cpp.
#define HM_OPCODE_CONSTANT(name, number) inline constexpr std::uint32_t name = number;
HM_SCRIPT_OPCODES(HM_OPCODE_CONSTANT)
#undef HM_OPCODE_CONSTANT
inline constexpr std::uint32_t first_operation = 30;
// Must be at least the highest number in the list: defined_opcodes.cpp sizes its name table as
// last_operation + 1 and writes table[number] while evaluating a constant, so a higher entry stops
// that file compiling, and is_defined_opcode rejects any number above it. Opcode numbers must also
// fit in 28 bits, since reported_opcode masks the opcode word with 0x0FFFFFFF.
inline constexpr std::uint32_t last_operation = 2385;
}  // namespace opcode

}  // namespace hm
