#!/usr/bin/env bash
# What the running game reaches: builds the game with clang's source-based coverage and with the
# interpreter counting the statements and operations it runs, then plays
#   - the road (a new game of the sample to a battle's result, headless), the pilot's battle to its 300th
#     frame in a window where an OpenGL context can be made offscreen, and every recorded input file under
#     data/inputs/*.txt, headless, on the sample;
#   - each module of the tests' own (tests/modules/<name>/) laid over the sample as the tests lay it, with
#     the set-up its test makes (resource files converted, pictures written), headless: the road, and the
#     recordings its test replays (the table below);
# and prints, folder by folder, the share of functions the program ran, then every opcode of
# script/program/opcodes.h no play ran. Functions never run are listed in <build>/unreached.txt, by file;
# the run count of every opcode in <build>/operations.txt ("<opcode> <name> <runs> <runs on the sample>").
# An opcode never run that tools/reach_never_run.txt names is printed with its reason there; one it does
# not name is marked "(no reason given)".
# A function that only tests call is not reached: this is the program's own view of what is built.
#
#   tools/reach.sh [--build DIR] [--seed N] [--sample-only] [-- extra game arguments]
#
# --sample-only leaves the tests' modules out. Plays run $REACH_JOBS at once (all processors without it);
# each is stopped after $REACH_PLAY_SECONDS seconds (900 without it) by SIGTERM, which still writes its
# counts. Run it from the project's root. Needs clang, llvm-cov and llvm-profdata (Debian: clang, llvm).
set -euo pipefail
top=$(git rev-parse --show-toplevel)
build=${TMPDIR:-/tmp}/hoofmarch-reach seed=3 extra=() sample_only=0
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --sample-only) sample_only=1; shift ;;
    --) shift; extra=("$@"); break ;;
    *) echo "usage: reach.sh [--build DIR] [--seed N] [--sample-only] [-- game arguments]" >&2; exit 2 ;;
  esac
done
for t in clang++ llvm-cov llvm-profdata c++filt python3 timeout; do
  command -v $t >/dev/null || { echo "reach.sh needs $t (apt-get install clang llvm)" >&2; exit 2; }
done
jobs=${REACH_JOBS:-$(nproc)}
limit=${REACH_PLAY_SECONDS:-900}

# The modules of the tests' own and the recordings their tests replay, besides the road every one plays.
# "name:file,file" lays only those files of the folder, as a test that lays only them does; "frames:N"
# plays the road for N frames only, as a test that plays no further does.
overlays=$(cat <<'EOF'
battered_shield          battle_battered_shield
battle_breaking
braced_spears            battle_braced_spear
camp_supplies
chest_and_scene_change
conversation_ops         tavern_talk_to_the_map
emitters                 battle_battered_shield
eye_sparks               village_walk
encounter_talk
falling_remains          battle_battered_shield battle_battered_shield_twice
free_horses              battle_free_horses
full_weapon_slots        village_full_hands
game_start_ops
game_state_ops           lord_talk_with_a_key_held
gloves
horse_archers            battle_dismount_order battle_horse_archers
javelins                 battle_javelin
lane_fog                 village_walk
menu_presentation
mesh_edits
mission_ops              battle_orders
painted_lane
party_world_ops          party_world_menus
presentation_makers      presentation_makers_clicked
quest_progression        village_quests
quiver_refill
script_errors:scripts.txt  frames:60
script_errors:tableau_materials.txt character_and_talk
second_wave
sky_effects
slung_shield             battle_slung_shield
struck_barrel
tableaus                 character_and_talk
EOF
)

flags="-fprofile-instr-generate -fcoverage-mapping"
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DHOOFMARCH_BUILD_TESTS=OFF -DHOOFMARCH_BUILD_BENCH=OFF -DHOOFMARCH_COUNT_OPERATIONS=ON \
    -DCMAKE_CXX_FLAGS="$flags -O1" -DCMAKE_C_FLAGS="$flags -O1" -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
fi
cmake --build "$build" --target hoofmarch trf_to_brf make_scene_objects -j"$jobs" >"$build/reach-build.log" 2>&1 ||
  { echo "build failed: $build/reach-build.log" >&2; exit 1; }
exe=$build/app/hoofmarch
prof=$build/reach-profiles counts=$build/reach-counts runs=$build/reach-runs
rm -rf "$prof" "$counts" "$runs"; mkdir -p "$prof" "$counts/sample" "$counts/modules" "$runs"
: >"$build/reach-inputs.out"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}

# The set-up a module's test makes once its files lie in the module folder $1 of the data folder $2.
set_up_module() {
  local name=$1 module=$2 data=$3 scratch=$2/../../../converted
  local core=("$top"/data/CommonRes/core_shaders.trf "$top"/data/CommonRes/core_textures.trf
              "$top"/data/CommonRes/core_materials.trf)
  case $name in
    falling_remains)
      "$build/tools/trf_to_brf" "$module/Resource" "$module/sample_bodies.trf" ;;
    gloves)
      "$build/tools/trf_to_brf" "$scratch" "${core[@]}" "$top/data/Modules/Sample/Resource/sample_materials.trf" \
        "$module/gloves.trf" && cp "$scratch/gloves.brf" "$module/Resource/" &&
        printf '\nload_mod_resource = gloves\n' >>"$module/module.ini" ;;
    sky_effects)
      "$build/tools/trf_to_brf" "$scratch" "${core[@]}" "$module/sky_effects.trf" &&
        cp "$scratch/sky_effects.brf" "$module/Resource/" &&
        printf '\nload_mod_resource = sky_effects\n' >>"$module/module.ini" &&
        python3 - "$module/Textures" <<'PY'
import os, struct, sys
folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
# The test's two pictures: a 2 x 2 uncompressed picture and two DXT1 blocks, 8 x 4.
tga = bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0,
             0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF])
open(os.path.join(folder, "sky_clouds.tga"), "wb").write(tga)
blocks = bytes([0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0])
head = bytearray(128)
struct.pack_into("<4sIIIIII", head, 0, b"DDS ", 124, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000, 4, 8, 16, 0)
struct.pack_into("<I", head, 28, 1)
struct.pack_into("<II4s", head, 76, 32, 0x4, b"DXT1")
struct.pack_into("<I", head, 108, 0x1000)
open(os.path.join(folder, "flare_glow.dds"), "wb").write(bytes(head) + blocks)
PY
      ;;
    painted_lane)
      "$build/tools/make_scene_objects" "$module/SceneObj/scn_village_lane.txt" "$module/SceneObj/scn_village_lane.sco" \
        "$top/data" >/dev/null ;;
  esac
}

# One play in a fresh copy of the data folder with its own settings and documents folders, so that what
# one play saves (a scene the editor wrote, a game, options) never changes another.
#   play <number> <kind: sample|modules> <overlay or -> <headless|window> <recording or -> [frames]
play() {
  local r=$runs/$1 kind=$2 overlay=$3 how=$4 input=$5 frames=${6:-}
  mkdir -p "$r/home/share" "$r/home/config" "$r/home/docs" && cp -r "$top/data" "$r/data"
  local module=$r/data/Modules/Sample label=${input:--}
  if [ "$overlay" != - ]; then
    local name=${overlay%%:*} files=
    [ "$name" != "$overlay" ] && files=${overlay#*:}
    if [ -n "$files" ]; then
      for f in ${files//,/ }; do cp "$top/tests/modules/$name/$f" "$module/"; done
    else
      cp -r "$top/tests/modules/$name/." "$module/"
    fi
    # The tools are built with coverage too: what they ran is no part of the game's reach.
    LLVM_PROFILE_FILE="$r/set-up-%p.profraw" set_up_module "$name" "$module" "$r/data" ||
      { echo "  $overlay: its set-up failed" >&2; return 0; }
  fi
  local args=(--data "$r/data" --seed "$seed")
  [ "$input" != - ] && args+=(--input "$top/data/inputs/$input.txt")
  [ -n "$frames" ] && args+=(--frames "$frames")
  local status=0
  (
    export HOME=$r/home XDG_DATA_HOME=$r/home/share XDG_CONFIG_HOME=$r/home/config XDG_DOCUMENTS_DIR=$r/home/docs
    export LLVM_PROFILE_FILE="$prof/$1-%p.profraw" HOOFMARCH_OPERATION_COUNTS="$counts/$kind/$1-%p.txt"
    if [ "$how" = window ]; then
      SDL_VIDEODRIVER=offscreen timeout -s TERM "$limit" "$exe" "${args[@]}" --windowed --pilot --battle-frame 300 \
        --screenshot "$build/reach-battle.png" "${extra[@]}"
    else
      timeout -s TERM "$limit" "$exe" "${args[@]}" --headless "${extra[@]}"
    fi
  ) >"$r/out.txt" 2>&1 || status=$?
  {
    echo "== $overlay $how $label"
    cat "$r/out.txt"
  } >>"$build/reach-inputs.out"
  [ $status -ne 0 ] && echo "  $overlay $how $label ended with status $status ($build/reach-inputs.out)"
  rm -rf "$r"
}

plays=()
plays+=("sample - headless -" "sample - window -")
for f in "$top"/data/inputs/*.txt; do
  [ -f "$f" ] && plays+=("sample - headless $(basename "$f" .txt)")
done
if [ $sample_only = 0 ]; then
  while read -r overlay recordings; do
    [ -n "$overlay" ] || continue
    [ -d "$top/tests/modules/${overlay%%:*}" ] || { echo "no module tests/modules/${overlay%%:*}" >&2; exit 1; }
    frames=
    for rec in $recordings; do
      case $rec in frames:*) frames=${rec#frames:} ;; *) plays+=("modules $overlay headless $rec") ;; esac
    done
    plays+=("modules $overlay headless - $frames")
  done <<<"$overlays"
fi
echo "Playing ${#plays[@]} plays, $jobs at once (seed $seed)..."
n=0
for p in "${plays[@]}"; do
  n=$((n + 1))
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  # shellcheck disable=SC2086
  play $n $p &
done
wait
rm -rf "$runs"

llvm-profdata merge -sparse "$prof"/*.profraw -o "$build/reach.profdata"
llvm-cov export "$exe" -instr-profile="$build/reach.profdata" -skip-expansions -summary-only=false \
  >"$build/reach.json" 2>/dev/null
python3 - "$top" "$build" <<'PY'
import json, os, re, subprocess, sys, collections, glob
top, build = sys.argv[1], sys.argv[2]
data = json.load(open(os.path.join(build, "reach.json")))["data"][0]
fun_by_file = collections.defaultdict(list)
for f in data["functions"]:
    path = os.path.normpath(f["filenames"][0])
    if not path.startswith(top + "/"):
        continue
    rel = os.path.relpath(path, top)
    # The counter of the tool's own build writes its file after the coverage profile is written.
    if rel.startswith(("tests/", "build", "bench/", "fuzz/")) or rel == "script/interpreter/operation_counts.cpp":
        continue
    fun_by_file[rel].append((f["name"], f["count"]))
names = sorted({n for fs in fun_by_file.values() for n, _ in fs})
demangled = dict(zip(names, subprocess.run(["c++filt"], input="\n".join(names), capture_output=True,
                                           text=True).stdout.split("\n")))
def folder(rel):
    parts = rel.split("/")
    return "/".join(parts[:2]) if len(parts) > 2 else parts[0]
per = collections.defaultdict(lambda: [0, 0])
unreached = []
for rel, fs in sorted(fun_by_file.items()):
    seen = {}
    for n, c in fs:          # a template or inline function appears once per instance: reached if any ran
        seen[n] = seen.get(n, 0) + c
    for n, c in seen.items():
        per[folder(rel)][1] += 1
        if c > 0:
            per[folder(rel)][0] += 1
        else:
            unreached.append((rel, demangled.get(n, n)))
tot = [sum(v[0] for v in per.values()), sum(v[1] for v in per.values())]
print("%-28s %9s %9s %6s" % ("folder", "reached", "functions", "share"))
for k in sorted(per):
    r, n = per[k]
    print("%-28s %9d %9d %5.0f%%" % (k, r, n, 100.0 * r / n))
print("%-28s %9d %9d %5.0f%%" % ("all", tot[0], tot[1], 100.0 * tot[0] / tot[1]))
with open(os.path.join(build, "unreached.txt"), "w") as out:
    for rel, name in unreached:
        out.write("%s: %s\n" % (rel, name))
print("Functions never run: %s/unreached.txt" % build)

# The opcodes, their names, and how often the plays ran each.
opcodes = [(int(n), name) for name, n in
           re.findall(r"X\((\w+),\s*(\d+)\)", open(os.path.join(top, "script/program/opcodes.h")).read())]
runs = {"sample": collections.Counter(), "modules": collections.Counter()}
for kind in runs:
    for path in glob.glob(os.path.join(build, "reach-counts", kind, "*.txt")):
        for line in open(path):
            number, count = line.split()
            runs[kind][int(number)] += int(count)
reasons = {}
reasons_file = os.path.join(top, "tools", "reach_never_run.txt")
if os.path.exists(reasons_file):
    for line in open(reasons_file):
        m = re.match(r"\s*(\d+)\s+(.*\S)", line)
        if m and not line.lstrip().startswith("#"):
            reasons[int(m.group(1))] = m.group(2)
never = []
with open(os.path.join(build, "operations.txt"), "w") as out:
    for number, name in opcodes:
        total = runs["sample"][number] + runs["modules"][number]
        out.write("%d %s %d %d\n" % (number, name, total, runs["sample"][number]))
        if total == 0:
            never.append((number, name))
only_modules = sum(1 for number, _ in opcodes if runs["sample"][number] == 0 and runs["modules"][number] > 0)
print("Opcodes run: %d of %d (%d only by the tests' modules); run counts: %s/operations.txt"
      % (len(opcodes) - len(never), len(opcodes), only_modules, build))
print("Opcodes never run: %d" % len(never))
for number, name in never:
    print("  %4d %s: %s" % (number, name, reasons.get(number, "(no reason given)")))
PY
