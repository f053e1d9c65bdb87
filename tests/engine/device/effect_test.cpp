// The effect and the device hooks of the game: the effect file parses and
// compiles, technique records fall back through their variants, and a full
// device life (init, restore, lost device, reset, restore, delete) remakes
// every render target and technique record and leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/device/device_resources.h"
#include "engine/device/effect.h"
#include "engine/resource/material.h"
#include "engine/support/resource_test_helpers.h"
#include "engine/settings/ruv_config.h"
#include "platform/fs.h"
#include "platform/gpu/image_file.h"
#include "platform/gpu/null_device.h"

using namespace hm;
namespace gpu = hm::platform::gpu;

namespace {

// HOOFMARCH_DATA_DIR is a compile-time macro, so the engine's effect file is found wherever the
// build places the data.
const std::string effect_path = std::string(HOOFMARCH_DATA_DIR) + "/hoofmarch.fx";

// Builds a 16x16 null device with the given control, so a test can set failure flags and read
// counters on the device it gets. The result code of create_device is not checked here.
std::unique_ptr<gpu::device> null_device(std::shared_ptr<gpu::null_gpu_control> control) {
  gpu::null_system system(gpu::default_null_config(), std::move(control));
  gpu::present_parameters p;
  p.back_buffer_width = p.back_buffer_height = 16;
  std::unique_ptr<gpu::device> device;
  system.create_device(0, gpu::device_type::hal, nullptr, gpu::vertex_processing::hardware, p, device);
  return device;
}

// An effect with the techniques the test names, each one pass.
std::string effect_with(std::initializer_list<const char*> techniques) {
  // Each technique gets one pass drawn with programs v and f. For example, {"t", "t_SHDW"} makes
  // two techniques that share the same two programs.
  std::string s = "@vertex v\nvoid main() {}\n@fragment f\nvoid main() {}\n";
  for (const char* t : techniques) s += std::string("@technique ") + t + "\n@pass vertex=v fragment=f\n";
  return s;
}

// Each variant that the effect lacks falls back down a chain. Vendor falls back to shadowed, then
// to plain. Shadowed and preshaded fall back to plain.
TEST(TechniqueRecords, VariantsFallBackThroughTheirChain) {
  auto control = std::make_shared<gpu::null_gpu_control>();
  auto device = null_device(control);
  struct row {
    std::initializer_list<const char*> techniques;
    const char* shadowed;
    const char* vendor;
    const char* preshaded;
  };
  // Row three shows the chain: t_SHDWNVIDIA fills only the vendor slot, while shadowed finds no
  // t_SHDW and takes "t". In row two the vendor slot has no vendor variant and takes t_SHDW.
  const row rows[] = {
      {{"t"}, "t", "t", "t"},
      {{"t", "t_SHDW"}, "t_SHDW", "t_SHDW", "t"},
      {{"t", "t_SHDWNVIDIA"}, "t", "t_SHDWNVIDIA", "t"},
      {{"t", "t_SHDW", "t_SHDWNVIDIA", "t_PRESHADED"}, "t_SHDW", "t_SHDWNVIDIA", "t_PRESHADED"},
  };
  for (const row& r : rows) {
    std::unique_ptr<gpu::effect> made;
    std::string errors;
    ASSERT_EQ(device->create_effect(effect_with(r.techniques), made, errors), gpu::result::ok) << errors;
    // engine_effect takes the made effect by move; the records below look techniques up through
    // it.
    engine_effect effect(std::move(made));
    technique_record record;
    record.name = "t";
    // find_technique starts from record.name and fills the plain, shadowed, vendor_shadowed and
    // preshaded handles.
    record.find_technique(effect);
    EXPECT_EQ(effect.get().technique_name(record.plain), "t");
    EXPECT_EQ(effect.get().technique_name(record.shadowed), r.shadowed);
    EXPECT_EQ(effect.get().technique_name(record.vendor_shadowed), r.vendor);
    EXPECT_EQ(effect.get().technique_name(record.preshaded), r.preshaded);
  }
  std::unique_ptr<gpu::effect> made;
  std::string errors;
  ASSERT_EQ(device->create_effect(effect_with({"other"}), made, errors), gpu::result::ok);
  engine_effect effect(std::move(made));
  technique_record missing;
  missing.name = "t";
  // With no technique of the plain name, find_technique is fatal. fatal_message catches it and
  // returns the text.
  EXPECT_EQ(test::fatal_message([&] { missing.find_technique(effect); }), "Unable to get technique with name t");
}

TEST(EffectFile, ParserNamesTheFaultyLine) {
  struct row {
    const char* text;
    const char* error;
  };
  // Errors found while reading carry a 1-based "line N:" prefix. The missing-program error is
  // reported against the technique instead, since it is found only when the pass's program names
  // are looked up.
  const row rows[] = {
      {"@parameter float4 a = 1 2 3 4 5\n", "line 1: too many values for a"},
      {"@parameter float2x2 a\n", "line 1: bad parameter: @parameter float2x2 a"},
      {"@sampler s 9\n", "line 1: bad texture unit: 9"},
      {"@pass vertex=v fragment=f\n", "line 1: @pass outside a technique"},
      {"@technique t\n@pass vertex=v fragment=f\n@state z_func sometimes\n", "line 3: bad state value: sometimes"},
      {"@technique t\n@pass vertex=v fragment=f\n@state glow 1\n", "line 3: bad state: @state glow 1"},
      {"@vertex v\nx\n@technique t\n@pass vertex=v fragment=f\n", "technique t: no fragment program \"f\""},
      {"@technique t\n@technique t\n", "line 2: technique given twice: t"},
      {"stray text\n", "line 1: text outside a program: stray text"},
      {"@include other.fx\n", "line 1: unknown directive @include"},
  };
  for (const row& r : rows) {
    gpu::effect_source source;
    std::string error;
    // parse_effect_source returns false and fills error; streaming the text names the row that
    // failed.
    EXPECT_FALSE(gpu::parse_effect_source(r.text, source, error)) << r.text;
    EXPECT_EQ(error, r.error);
  }
}

TEST(EffectFile, ParametersStatesAndPassesOfAParsedEffect) {
  auto control = std::make_shared<gpu::null_gpu_control>();
  auto device = null_device(control);
  // The comment line is skipped. colour gives 2 of its 4 values, bones is an array of two 4x4
  // matrices, tex is a sampler on unit 3, and technique t has two passes with different states.
  const std::string text =
      "# comment\n@parameter float4 colour = 1 0.5\n@parameter float4x4[2] bones\n@sampler tex 3\n"
      "@vertex v\nvoid main() {}\n@fragment f\nvoid main() {}\n"
      "@technique t\n@pass vertex=v fragment=f\n@state alpha_blend_enable true\n@state src_blend src_alpha\n"
      "@pass vertex=v fragment=f\n@state depth_bias 0.5\n";
  std::unique_ptr<gpu::effect> e;
  std::string errors;
  ASSERT_EQ(device->create_effect(text, e, errors), gpu::result::ok) << errors;
  std::vector<float> values;
  auto colour = e->get_parameter_by_name("colour");
  ASSERT_EQ(e->get_floats(colour, values), gpu::result::ok);
  // Values left out of a parameter's initialiser read back as zeros: "1 0.5" becomes {1, 0.5, 0,
  // 0}.
  EXPECT_EQ(values, (std::vector<float>{1.0f, 0.5f, 0.0f, 0.0f}));
  const float m[16] = {1, 2, 3, 4};
  // Only the first 4 of the 16 floats are non-zero; set_matrix on the array writes its first
  // element.
  EXPECT_EQ(e->set_matrix(e->get_parameter_by_name("bones"), m), gpu::result::ok);
  e->get_floats(e->get_parameter_by_name("bones"), values);
  // get_floats returns the whole array: 2 matrices of 16 floats each, 32 in all, with values[3]
  // from m[3].
  EXPECT_EQ(values.size(), 32u);
  EXPECT_EQ(values[3], 4.0f);
  // A sampler is not a float parameter, so set_float refuses it rather than writing.
  EXPECT_EQ(e->set_float(e->get_parameter_by_name("tex"), 1.0f), gpu::result::invalid_call);
  EXPECT_EQ(e->get_parameter_by_name("nothing"), nullptr);

  ASSERT_EQ(e->set_technique(e->get_technique_by_name("t")), gpu::result::ok);
  std::uint32_t passes = 0;
  // begin reports how many passes the chosen technique has; passes are numbered from 0.
  ASSERT_EQ(e->begin(passes), gpu::result::ok);
  EXPECT_EQ(passes, 2u);
  // With two passes, index 2 is out of range and is refused before any state is sent.
  EXPECT_EQ(e->begin_pass(2), gpu::result::invalid_call);
  // begin_pass applies the pass's @state lines to the device, which the render-state reads below
  // confirm.
  ASSERT_EQ(e->begin_pass(0), gpu::result::ok);
  EXPECT_EQ(device->get_render_state(gpu::render_state::alpha_blend_enable), 1u);
  EXPECT_EQ(device->get_render_state(gpu::render_state::src_blend), gpu::state_value(gpu::blend::src_alpha));
  EXPECT_EQ(e->end(), gpu::result::invalid_call);  // a pass is still open
  EXPECT_EQ(e->end_pass(), gpu::result::ok);
  ASSERT_EQ(e->begin_pass(1), gpu::result::ok);
  // depth_bias is a float state carried in the 32-bit state word as its bit pattern, hence the
  // bit_cast of 0.5f.
  EXPECT_EQ(device->get_render_state(gpu::render_state::depth_bias), std::bit_cast<std::uint32_t>(0.5f));
  e->end_pass();
  EXPECT_EQ(e->end(), gpu::result::ok);
}

TEST(EffectFile, TheEngineEffectHasEveryCoreTechnique) {
  auto control = std::make_shared<gpu::null_gpu_control>();
  auto device = null_device(control);
  resource_manager m;
  std::string errors;
  // load_effect_file returns null on failure and leaves the compiler's messages in errors, which
  // are streamed if the assert fails.
  auto effect = load_effect_file(*device, m, effect_path, errors);
  ASSERT_NE(effect, nullptr) << errors;
  // Every core technique name must resolve in the engine's own effect file; streaming t names the
  // missing one.
  for (const char* t : {"def_shader", "skin_shader", "font_shader", "shadowmap_shader", "shadow_shader",
                        "render_to_depth", "render_to_depth_skin", "render_character_shadow",
                        "render_character_shadow_with_skin"})
    EXPECT_NE(effect->get_technique_by_name(t), nullptr) << t;
  EXPECT_NE(effect->get().get_parameter_by_name("matWorldViewProj"), nullptr);
  EXPECT_NE(effect->get().get_parameter_by_name("diffuse_texture"), nullptr);
  // The shadow lookups step by these, set whenever the effect is made.
  EXPECT_NE(effect->get().get_parameter_by_name("fShadowMapSize"), nullptr);
  EXPECT_NE(effect->get().get_parameter_by_name("fShadowMapNextPixel"), nullptr);
}

// A module with an effect source of its own plays with it; any other with the
// game's, from the working folder.
TEST(EffectFile, AModuleFolderWithItsOwnEffectUsesIt) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "hoofmarch_effect_choice";
  // Cleared first, so that leftovers from an earlier run cannot make the Plain folder hold an
  // effect.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "Own");
  std::filesystem::create_directories(folder / "Plain");
  // The temporary stream is closed at the end of the statement, so the file is on disk before
  // effect_file_path looks for it.
  std::ofstream(folder / "Own" / "hoofmarch.fx") << effect_with({"def_shader"});
  const std::string own = (folder / "Own").string() + "/";
  EXPECT_EQ(effect_file_path(own), own + "hoofmarch.fx");
  // A folder without its own effect file, and an empty prefix, both give the bare name, which is
  // relative to the working folder.
  EXPECT_EQ(effect_file_path((folder / "Plain").string() + "/"), "hoofmarch.fx");
  EXPECT_EQ(effect_file_path(""), "hoofmarch.fx");
  std::filesystem::remove_all(folder);
}

// The game's device hooks over a small set of core resources.
class DeviceLife : public testing::Test {
 protected:
  void SetUp() override {
    // g_ruv_config is global; it is saved here and restored in TearDown, so a test's settings do
    // not reach the next test.
    saved = g_ruv_config;
    g_ruv_config.use_pixel_shaders = g_ruv_config.use_vertex_shaders = 1;
    g_ruv_config.texture_detail = 100;
    device = null_device(control);
    r.manager = &manager;
    r.effect_path = effect_path;
    // Serves file reads from the files map. A path not in the map gives nullopt, which is how
    // tests make a file missing.
    r.hooks.read_file = [this](const std::string& path) {
      return files.count(path) ? std::optional<std::string>(files[path]) : std::nullopt;
    };
    // A 1x1 opaque white a8r8g8b8 image, written as DDS bytes, gives the default material a
    // texture that loads without disk access.
    gpu::image white;
    white.fmt = gpu::format::a8r8g8b8;
    white.width = white.height = 1;
    white.levels.push_back({255, 255, 255, 255});
    const auto bytes = gpu::write_dds(white);
    files["Textures\\white.dds"] = std::string(bytes.begin(), bytes.end());
    test::add_texture(manager, "white.dds");
    // Seven shaders carry the effect flag and a technique name, which is why init makes 7
    // technique records. def_shader_ffp has neither; it is the default when the shader path is
    // off.
    const std::uint32_t effect = shader::flag_effect;
    test::add_shader(manager, "def_shader", effect, {}, "def_shader");
    test::add_shader(manager, "def_shader_ffp");
    test::add_shader(manager, "skin_shader", effect | shader::flag_skinned, {}, "skin_shader");
    test::add_shader(manager, "shadowmap_shader", effect, {}, "shadowmap_shader");
    test::add_shader(manager, "render_to_depth_shader", effect, {}, "render_to_depth");
    test::add_shader(manager, "render_to_depth_skin_shader", effect, {}, "render_to_depth_skin");
    test::add_shader(manager, "render_character_shadow", effect, {}, "render_character_shadow");
    test::add_shader(manager, "render_character_shadow_with_skin", effect, {}, "render_character_shadow_with_skin");
    material* def = test::add_material(manager, "default", "def_shader");
    def->textures[0] = manager.get_texture(ruv_string("white"));
  }
  void TearDown() override {
    // The manager is declared before r and so outlives it. Its hooks are cleared first so that
    // nothing reaches into r after r is destroyed.
    manager.set_device_hooks(nullptr);
    g_ruv_config = saved;
  }

  std::shared_ptr<gpu::null_gpu_control> control = std::make_shared<gpu::null_gpu_control>();
  std::unique_ptr<gpu::device> device;
  resource_manager manager;
  device_resources r;
  std::map<std::string, std::string> files;
  ruv_config saved;
};

TEST_F(DeviceLife, ResetCycleRemakesTargetsAndTechniqueRecords) {
  // init returns 0 on success. It loads the file textures, and with both shader settings on it
  // builds one technique record per effect shader.
  ASSERT_EQ(init_device_resources(r, *device), 0);
  EXPECT_TRUE(manager.pixel_shaders_in_use());
  EXPECT_TRUE(manager.get_texture(ruv_string("white"))->loaded);
  EXPECT_EQ(manager.technique_records.size(), 7u);
  // restore compiles the effect, resolves every technique record, and raises device_generation
  // from 0 to 1.
  ASSERT_EQ(restore_device_resources(r), 0);
  ASSERT_NE(r.effect, nullptr);
  EXPECT_EQ(r.device_generation, 1u);
  EXPECT_EQ(r.render_to_depth_shader, manager.get_shader(ruv_string("render_to_depth_shader")));
  for (technique_record* t : manager.technique_records) EXPECT_EQ(t->resolved, 1) << t->name.c_str();
  technique_record* def = manager.find_technique_record(ruv_string("def_shader"));
  EXPECT_EQ(r.effect->get().technique_name(def->shadowed), "def_shader_SHDW");
  // The engine's effect has no preshaded variant of def_shader, so that slot falls back to the
  // plain technique.
  EXPECT_EQ(r.effect->get().technique_name(def->preshaded), "def_shader");

  // The renderer takes two shadow targets from the pools.
  texture* depth = manager.get_render_target(2048, 2048, gpu::format::d24s8, 0);
  material* shadow = manager.get_render_target_material(2048, 2048, gpu::format::r32f, 0);
  EXPECT_EQ(control->live_targets, 2u);

  // Two cycles show that invalidate and restore can repeat. device_generation goes 2 and then 3,
  // one step per restore.
  for (int cycle = 0; cycle < 2; ++cycle) {
    // invalidate drops the effect, releases every pooled target and marks each record unresolved.
    // It must come before device->reset, which refuses while targets live.
    invalidate_device_resources(r);
    EXPECT_EQ(r.effect, nullptr);
    EXPECT_EQ(control->live_targets, 0u);
    for (technique_record* t : manager.technique_records) EXPECT_EQ(t->resolved, 0);
    gpu::present_parameters p;
    p.back_buffer_width = p.back_buffer_height = 32;
    ASSERT_EQ(device->reset(p), gpu::result::ok) << "the reset refuses while targets live";
    ASSERT_EQ(restore_device_resources(r), 0);
    // The depth target gets a new depth surface and the shadow material a new top frame on the
    // reset device.
    EXPECT_EQ(depth->surface_word, 1);
    EXPECT_NE(depth->depth_surface, nullptr);
    EXPECT_NE(texture_frame(*shadow->textures[0], 0), nullptr);
    EXPECT_EQ(control->live_targets, 2u);
    for (technique_record* t : manager.technique_records) EXPECT_EQ(t->resolved, 1);
    EXPECT_EQ(r.device_generation, 2u + cycle);
  }
  // The file texture stays through resets and goes with the device objects.
  EXPECT_TRUE(manager.get_texture(ruv_string("white"))->loaded);
  // Device objects are released by invalidate and delete_device_resources; only then is the file
  // texture unloaded and the device's outstanding count back to 0.
  invalidate_device_resources(r);
  delete_device_resources(r);
  EXPECT_FALSE(manager.get_texture(ruv_string("white"))->loaded);
  EXPECT_EQ(device->outstanding_resources(), 0u);
}

// Deleting the device resources without an invalidate first (the order of a
// tool that ends) leaves nothing of the device behind: the effect, the render
// targets and the device itself are let go of, so the global object's
// destructor never reaches into a device destroyed before it.
TEST_F(DeviceLife, DeleteLetsGoOfEverythingTheDeviceMade) {
  ASSERT_EQ(init_device_resources(r, *device), 0);
  ASSERT_EQ(restore_device_resources(r), 0);
  ASSERT_NE(r.effect, nullptr);
  // Taken from the pool so that a render target is live when delete runs.
  manager.get_render_target_material(256, 256, gpu::format::r32f, 0);
  EXPECT_GT(device->outstanding_resources(), 0u);
  delete_device_resources(r);
  EXPECT_EQ(r.effect, nullptr);
  // hooks.device() is null after delete, and so are the resolved shader pointers, so no later call
  // reaches the old device.
  EXPECT_EQ(r.hooks.device(), nullptr);
  EXPECT_EQ(r.render_to_depth_shader, nullptr);
  EXPECT_EQ(r.render_character_shadow_with_skin, nullptr);
  EXPECT_EQ(control->live_targets, 0u);
  EXPECT_EQ(device->outstanding_resources(), 0u);
}

TEST_F(DeviceLife, AnEffectThatDoesNotCompileIsFatal) {
  init_device_resources(r, *device);
  // Makes the next effect compile on this device fail. The second case fails because read_file
  // finds no such path in the map. Both end in the same fatal message.
  control->fail_next_effect = true;
  EXPECT_EQ(test::fatal_message([&] { restore_device_resources(r); }), "Unable to compile the effect file.");
  r.effect_path = "no_such_effect.fx";
  EXPECT_EQ(test::fatal_message([&] { restore_device_resources(r); }), "Unable to compile the effect file.");
}

// A device able to take the shader path with "use_vertex_shaders" off draws
// without it: no technique records, the fixed-function default, and the
// effect file is never loaded.
TEST_F(DeviceLife, WithoutVertexShadersNoTechniqueRecordsNoEffectAndTheFixedFunctionDefault) {
  g_ruv_config.use_vertex_shaders = 0;
  init_device_resources(r, *device);
  EXPECT_FALSE(manager.pixel_shaders_in_use());
  EXPECT_TRUE(manager.technique_records.empty());
  // With the shader path off, init points the default material at the fixed-function shader.
  EXPECT_EQ(manager.get_material(ruv_string("default"))->shader_ptr, manager.get_shader(ruv_string("def_shader_ffp")));
  restore_device_resources(r);
  // restore compiles no effect when the shader path is off.
  EXPECT_EQ(r.effect, nullptr);
  invalidate_device_resources(r);
  delete_device_resources(r);
  EXPECT_EQ(device->outstanding_resources(), 0u);
}

// "use_pixel_shaders" does not choose the path: the device and
// "use_vertex_shaders" do. Off, it only takes away the shaders that ask for
// a pixel program of their own (the requirement bit).
TEST_F(DeviceLife, PixelShadersOffKeepsTheShaderPathButNotTheShadersThatRequireThem) {
  g_ruv_config.use_pixel_shaders = 0;
  // The technique name is def_shader, but the requirement bit set below is what decides
  // is_supported.
  shader* needing = test::add_shader(manager, "needs_pixel_programs", shader::flag_effect, {}, "def_shader");
  needing->requirements = shader::requires_pixel_shader;
  ASSERT_EQ(init_device_resources(r, *device), 0);
  EXPECT_TRUE(manager.pixel_shaders_in_use());
  // The default material keeps def_shader, so the shader path stays on with use_pixel_shaders at
  // 0.
  EXPECT_EQ(manager.get_material(ruv_string("default"))->shader_ptr, manager.get_shader(ruv_string("def_shader")));
  EXPECT_TRUE(r.hooks.is_supported(*manager.get_shader(ruv_string("def_shader"))));
  EXPECT_FALSE(r.hooks.is_supported(*needing));
  ASSERT_EQ(restore_device_resources(r), 0);
  EXPECT_NE(r.effect, nullptr);
  invalidate_device_resources(r);
  delete_device_resources(r);
  EXPECT_EQ(device->outstanding_resources(), 0u);
}

// The shader path needs version 2.0 shaders of both kinds, 16 streams with
// offsets and use_vertex_shaders on; a device short of any draws without it.
TEST(ShaderPath, EveryConditionIsNeeded) {
  gpu::device_caps full;
  // The caps sit exactly at the minimums: versions 0x200, 16 streams, stream offsets. The second
  // argument is the use_vertex_shaders setting.
  full.vertex_shader_version = full.pixel_shader_version = 0x200;
  full.max_streams = 16;
  full.stream_offsets = true;
  EXPECT_TRUE(shader_path_supported(full, 1));
  EXPECT_FALSE(shader_path_supported(full, 0));
  struct row {
    std::uint32_t vs, ps, streams;
    bool offsets;
    bool expected;
  };
  // The first row is above every minimum and passes, so larger values count too. Each other row
  // lowers one condition by a step and fails.
  const row rows[] = {{0x300, 0x300, 32, true, true}, {0x1FF, 0x200, 16, true, false},
                      {0x200, 0x104, 16, true, false}, {0x200, 0x200, 15, true, false},
                      {0x200, 0x200, 16, false, false}};
  for (const row& r : rows) {
    gpu::device_caps caps = full;
    caps.vertex_shader_version = r.vs;
    caps.pixel_shader_version = r.ps;
    caps.max_streams = r.streams;
    caps.stream_offsets = r.offsets;
    // Versions are printed in hex so that a failure reads as 1FF or 104.
    EXPECT_EQ(shader_path_supported(caps, 1), r.expected) << std::hex << r.vs << " " << r.ps << " " << r.streams;
  }
}

TEST_F(DeviceLife, WithoutVertexShadersTheFixedFunctionPathIsUsed) {
  // The device has pixel shaders 2.0; the setting alone turns the path off.
  g_ruv_config.use_vertex_shaders = 0;
  // The device is left as it is; only the setting differs, and delete follows init directly with
  // no restore.
  init_device_resources(r, *device);
  EXPECT_FALSE(manager.pixel_shaders_in_use());
  EXPECT_TRUE(manager.technique_records.empty());
  EXPECT_EQ(manager.get_material(ruv_string("default"))->shader_ptr, manager.get_shader(ruv_string("def_shader_ffp")));
  delete_device_resources(r);
}

TEST_F(DeviceLife, PixelProgramShadersCompileTheirFileOnce) {
  init_device_resources(r, *device);
  // A device whose pixel shaders are too old for the effect but where the
  // setting is on: fixed-function shaders with a pixel program are usable.
  r.hooks.caps.pixel_shaders_in_use = false;
  shader* water = test::add_shader(manager, "water", shader::flag_assembled_pixel_shader, {}, "water.psh");
  // water.psh is not yet in the files map, so the read finds nothing and the failure is fatal.
  EXPECT_EQ(test::fatal_message([&] { r.hooks.create_shader_device_objects(*water); }),
            "Failed to assemble shader water from file");
  files["water.psh"] = "void main() { hm_frag_color = v_color; }";
  r.hooks.create_shader_device_objects(*water);
  EXPECT_NE(water->pixel_shader, nullptr);
  EXPECT_TRUE(water->device_objects_created);
  // A second call reuses the compiled program; pixel_shader keeps the same pointer.
  void* first = water->pixel_shader;
  r.hooks.create_shader_device_objects(*water);
  EXPECT_EQ(water->pixel_shader, first);
  // Not usable (pixel shaders in use and no effect flag): nothing is compiled.
  shader* other = test::add_shader(manager, "other", shader::flag_assembled_pixel_shader, {}, "missing.psh");
  // With pixel shaders in use and no effect flag, other is not usable, so missing.psh is never
  // read and no fatal occurs.
  r.hooks.caps.pixel_shaders_in_use = true;
  r.hooks.create_shader_device_objects(*other);
  EXPECT_EQ(other->pixel_shader, nullptr);
  delete_device_resources(r);
  // delete_device_resources frees the compiled pixel program and nulls the pointer, bringing the
  // outstanding count to 0.
  EXPECT_EQ(water->pixel_shader, nullptr);
  EXPECT_EQ(device->outstanding_resources(), 0u);
}

}  // namespace
