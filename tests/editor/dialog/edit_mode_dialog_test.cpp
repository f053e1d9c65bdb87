// The edit-mode dialog's rules: typed numbers, colour channels, the scene
// list's selection and the help text.
#include "editor/dialog/edit_mode_dialog.h"

#include <gtest/gtest.h>

#include "editor/dialog/quiet_tool_ui.h"
#include "mission/records/mission.h"
#include "module/data/data_files.h"
#include "module/data/flora_kind.h"
#include "module/records/item_kind.h"
#include "module/text/translation_table.h"

namespace hm {
namespace {

TEST(EditModeDialog, InstanceNumbersAreWholeNumbersFrom0To63) {
  struct row {
    const char* text;
    bool accepted;
    std::int32_t value;
  };
  for (const row r : {row{"0", true, 0}, row{"63", true, 63}, row{" 12 ", true, 12}, row{"64", false, 0},
                      row{"-1", false, 0}, row{"", false, 0}, row{"7x", false, 0}, row{"abc", false, 0}}) {
    std::int32_t v = 99;
    EXPECT_EQ(read_instance_number(r.text, v), r.accepted) << r.text;
    if (r.accepted) {
      EXPECT_EQ(v, r.value) << r.text;
    }
  }
}

TEST(EditModeDialog, ColourChannelsAreHeldTo0To255AndTheTextRewritten) {
  struct row {
    const char* typed;
    int value;
    const char* shown;
  };
  for (const row r : {row{"300", 255, "255"}, row{"", 0, "0"}, row{"-5", 0, "0"}, row{"17", 17, "17"}}) {
    std::string text = r.typed;
    EXPECT_EQ(read_colour_channel(text), r.value) << r.typed;
    EXPECT_EQ(text, r.shown) << r.typed;
  }
}

TEST(EditModeDialog, TheSceneListSelectionFollowsTheList) {
  edit_mode_state s;
  s.selection = {1};
  s.selected_instance = 1;
  // 3 joins: it is new, so it becomes the primary.
  apply_scene_list_selection(s, {0, 1, 0, 1});
  EXPECT_EQ(s.selection, (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(s.selected_instance, 3);
  // 3 leaves: nothing new, the last remaining is the primary.
  apply_scene_list_selection(s, {0, 1, 0, 0});
  EXPECT_EQ(s.selection, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(s.selected_instance, 1);
  // A double click with several selected keeps only the primary.
  apply_scene_list_selection(s, {1, 1, 1, 0});
  keep_only_primary(s);
  EXPECT_EQ(s.selection, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(s.selected_instance)}));
  EXPECT_EQ(scene_list_flags(s, 4), (std::vector<std::uint8_t>{0, 0, 1, 0}));
}

TEST(EditModeDialog, TheHelpTextStartsAndEndsAsWrittenWithCrLfLines) {
  const std::string& help = edit_mode_help_text();
  EXPECT_EQ(help.rfind("Common Keys\r\n-----------------\r\n", 0), 0u);
  EXPECT_NE(help.find("object(s) with respect to the \"Up\" axis of the world.\r\n"), std::string::npos);
  const std::string last = "- Create AI Mesh button works only on outdoor scenes.";
  EXPECT_EQ(help.substr(help.size() - last.size()), last);
}

// What the dialog lays out: the labels of its one-line fields.
class drawn_ui final : public test::quiet_tool_ui {
 public:
  std::vector<std::string> field_labels;
  bool edit_field(const char* label, std::string&, std::size_t, bool) override {
    field_labels.emplace_back(label);
    return false;
  }
};

// The two number fields are labelled for what the numbers mean to the class
// shown: the selected instance's, or in add-object mode the class to add.
TEST(EditModeDialog, TheNumberLabelsFollowTheClassShown) {
  mission m;
  m.add_scene_prop_instance(prop_kind_entry, -1, 0, frame::identity());
  m.add_scene_prop_instance(prop_kind_passage, -1, 0, frame::identity());
  m.add_scene_prop_instance(prop_kind_item, -1, 0, frame::identity());
  const auto text = [](const char*) { return std::string("%s"); };
  edit_mode_dialog_actions act;
  act.text = text;
  struct row {
    std::int32_t instance;
    std::uint32_t adding;
    std::int32_t add_class;
    const char* first;
    const char* second;
  };
  for (const row r : {row{0, 0, 0, "Entry No:", "##second"}, row{1, 0, 0, "Entry No:", "Menu Item No:"},
                      row{2, 0, 0, "Var No:", "Var2 No:"}, row{-1, 1, object_class::passage, "Entry No:", "Menu Item No:"},
                      row{2, 1, object_class::plant, "Var No:", "Var2 No:"}}) {
    edit_mode_dialog dialog;
    edit_mode_state s;
    s.edit_sub_mode = edit_sub_mode::objects;
    s.selected_instance = r.instance;
    s.add_object_mode = r.adding;
    s.object_class = r.add_class;
    dialog.refresh_selected_object(m, s, vec3(), text);
    drawn_ui ui;
    dialog.build(ui, m, s, nullptr, act);
    ASSERT_EQ(ui.field_labels.size(), 2u);
    EXPECT_EQ(ui.field_labels[0], r.first) << r.instance << " " << r.add_class;
    EXPECT_EQ(ui.field_labels[1], r.second) << r.instance << " " << r.add_class;
  }
  // Before anything is shown, the dialog's own labels.
  edit_mode_dialog dialog;
  edit_mode_state s;
  s.edit_sub_mode = edit_sub_mode::objects;
  drawn_ui ui;
  dialog.build(ui, m, s, nullptr, act);
  EXPECT_EQ(ui.field_labels, (std::vector<std::string>{"Variation No:", "Variation No2:"}));
}

// Item kinds are listed and named by the name the player reads, the
// language's when it has one.
TEST(EditModeDialog, ItemKindsShowTheirTranslatedNames) {
  const std::vector<item_kind> kept = g_item_kinds;
  g_item_kinds.resize(2);
  g_item_kinds[0].id = "itm_spear";
  g_item_kinds[0].name = "Spear";
  g_item_kinds[1].id = "itm_axe";
  g_item_kinds[1].name = "Axe";
  g_translation_table.set_translation("itm_spear", "Lance");
  std::vector<std::string> listed;
  for (const object_kind_entry& e : object_kind_entries(object_class::item)) listed.push_back(e.text);
  EXPECT_EQ(listed, (std::vector<std::string>{"Lance", "Axe"}));
  scene_prop_instance p;
  p.kind = prop_kind_spawned_item;
  p.id = 0;
  const auto text = [](const char* key) { return std::string(key) == "ui_item_itemname" ? "Item: %s" : "?"; };
  EXPECT_EQ(scene_object_display_name(p, text), "Item: Lance");
  p.id = 2;
  EXPECT_EQ(scene_object_display_name(p, text), "INVALID ITEM");
  g_translation_table.clear();
  g_item_kinds = kept;
}

// A plant is named by the kind it is drawn as: the kind of its name, or the
// first kind when none has that name; without flora kinds it is invalid.
TEST(EditModeDialog, PlantsAreNamedByTheKindTheyAreDrawnAs) {
  const std::vector<flora_kind> kept = g_flora_kinds;
  g_flora_kinds.resize(2);
  g_flora_kinds[0].name = "bush_a";
  g_flora_kinds[1].name = "pine_a";
  const auto text = [](const char* key) { return std::string(key) == "ui_plant_plantname" ? "Plant: %s" : "?"; };
  scene_prop_instance p;
  p.kind = prop_kind_flora;
  struct row {
    const char* name;
    const char* shown;
  };
  for (const row r : {row{"pine_a", "Plant: pine_a"}, row{"pine_z", "Plant: bush_a"}, row{"", "Plant: bush_a"}}) {
    p.name = r.name;
    EXPECT_EQ(scene_object_display_name(p, text), r.shown) << r.name;
  }
  g_flora_kinds.clear();
  p.name = "pine_a";
  EXPECT_EQ(scene_object_display_name(p, text), "INVALID PLANT");
  g_flora_kinds = kept;
}

}  // namespace
}  // namespace hm
