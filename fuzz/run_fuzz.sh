#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for
# a given time, a few at once, each on a copy of its seed corpus.
#
#   fuzz/run_fuzz.sh [seconds per target (300)] [targets at once (3)] [target...]
#
# Findings of the latest run of a target are kept under
# build/fuzz/findings/<target>/; the summary says how to
# replay each one. Inputs grow up to $HOOFMARCH_FUZZ_MAX_LEN bytes (1 MB).
#
# Each target starts from its kept corpus and from the real files of its
# kind: those of data/ and those the build made ($HOOFMARCH_GENERATED_DIR,
# by default build/game/data: textures, binary resources, scene files).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
parallel=${2:-3}
shift $(( $# > 2 ? 2 : $# )) || true
build=${HOOFMARCH_FUZZ_BUILD_DIR:-$top/build/fuzz}
max_len=${HOOFMARCH_FUZZ_MAX_LEN:-1048576}
generated=${HOOFMARCH_GENERATED_DIR:-$top/build/game/data}

# The real files a target reads, one path a line. A binary resource file, a
# texture or a sound longer than the inputs may grow is still a seed: libFuzzer
# reads its first max_len bytes.
seed_files() {
  local d=$top/data g=$generated
  [ -d "$g" ] || g=
  case $1 in
    bmp) find "$d" $g -iname '*.bmp' ;;
    dds) find $g -iname '*.dds' ;;
    tga) find "$d" $g -iname '*.tga' ;;
    png) find "$d" $g -iname '*.png' ;;
    brf) find $g -iname '*.brf' ;;
    trf) find "$d" -iname '*.trf' ;;
    effect) find "$d" -maxdepth 1 -iname '*.fx' ;;
    font) find "$d/Data" -iname 'font_data.xml' ;;
    skeleton_bodies) find "$d/Data" -iname 'skeleton_bodies.xml' ;;
    sound) find "$d" $g -iname '*.wav' -o -iname '*.ogg' ;;
    tone_list) find "$d/Modules" -iname 'tones.txt' ;;
    module_ini) find "$d/Modules" -maxdepth 2 -iname 'module.ini' -o -maxdepth 2 -iname 'game_variables.txt' ;;
    conversation) find "$d/Modules" -maxdepth 2 -iname 'conversation.txt' ;;
    parties) find "$d/Modules" -maxdepth 2 -iname 'parties.txt' ;;
    map_text) find $g -iname 'map.txt' ;;
    map_source) find "$d/Modules" -maxdepth 2 -iname 'map_source.txt' ;;
    scene_objects) find $g -iname '*.sco' ;;
    scene_object_list) find "$d/Modules" -path '*SceneObj*' -iname '*.txt' ;;
    translations) find "$d" -iname '*.csv' ;;
    script_sources | statement_block)
      find "$d/Modules" -maxdepth 2 -iname 'scripts.txt' -o -maxdepth 2 -iname 'simple_triggers.txt' \
        -o -maxdepth 2 -iname 'triggers.txt' ;;
    recorded_input) find "$d/inputs" -iname '*.txt' ;;
    ruv_config) find "$d" -iname 'ruv_config.txt' ;;
  esac 2>/dev/null
}

# The real files that a target reads behind a first byte choosing its reader,
# with that byte put before them: "<byte> <path>" a line.
chosen_seed_files() {
  local d=$top/data
  case $1 in
    data_files)
      echo "0 $d/Data/item_modifiers.txt"; echo "1 $d/Data/flora_kinds.txt"; echo "2 $d/Data/ground_specs.txt"
      echo "3 $d/Data/skyboxes.txt"; echo "4 $d/Data/mission_types.txt" ;;
    terrain_kinds) echo "0 $d/Data/flora_kinds.txt"; echo "1 $d/Data/ground_specs.txt" ;;
    module_text)
      local m n=0
      for m in "$d"/Modules/*/; do
        for f in scripts strings quick_strings menus map_icons mission_templates meshes particle_systems \
          party_templates presentations scene_props tableau_materials item_kinds1 music triggers actions troops \
          factions scenes quests skills parties skins sounds simple_triggers conversation; do
          echo "$n $m$f.txt"
          n=$((n + 1))
        done
        n=0
      done ;;
  esac
}

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHOOFMARCH_FUZZ=ON -DHOOFMARCH_BUILD_TESTS=OFF -DHOOFMARCH_BUILD_BENCH=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$top"/fuzz/targets/*/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --build "$build" -j "$parallel" --target $(printf 'fuzz_%s ' "${targets[@]}")

# Leaks are findings too: a reader that loses memory on a bad file loses it on
# every bad file a player has.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null

run_one() {
  local t=$1 work="$build/work/$1" found="$build/findings/$1"
  rm -rf "$work" "$found" && mkdir -p "$work/corpus" "$found"
  cp "$top/fuzz/corpus/$t/"* "$work/corpus/" 2>/dev/null || true
  local n=0 byte file
  while read -r file; do
    [ -f "$file" ] && cp "$file" "$work/corpus/real_$((n++))_$(basename "$file")"
  done < <(seed_files "$t")
  while read -r byte file; do
    [ -f "$file" ] && { printf "\\x$(printf %02x "$byte")"; cat "$file"; } >"$work/corpus/real_$((n++))_$(basename "$file")"
  done < <(chosen_seed_files "$t")
  # -rss_limit_mb catches allocations sized by a header. -max_len lets inputs
  # grow as large as the files the readers take (a save of a long campaign
  # runs to hundreds of kilobytes): a seed longer than it would be cut short.
  # The media readers take whole files of hundreds of kilobytes: their inputs
  # are let grow to the full length at once rather than a few bytes at a time,
  # which in a run of minutes never reaches it.
  local len_control=()
  case $t in
    png | dds | tga | bmp | brf | trf | font | effect | sound | skeleton_bodies) len_control=(-len_control=0) ;;
  esac
  "$build/fuzz/fuzz_$t" "$work/corpus" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 \
    "${len_control[@]}" -timeout=10 -artifact_prefix="$found/" -print_final_stats=1 >"$work/log.txt" 2>&1 || true
}

for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
  run_one "$t" &
done
wait

echo "target executions findings"
for t in "${targets[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/work/$t/log.txt" | grep -o '[0-9]*$' || echo "?")
  n=$(find "$build/findings/$t" -type f | wc -l)
  echo "$t ${runs:-?} $n"
  find "$build/findings/$t" -type f | while read -r f; do
    echo "  reproduce: $build/fuzz/fuzz_$t $f"
  done
done
echo "Logs: $build/work/<target>/log.txt. A finding replays in the normal build once copied to fuzz/corpus/<target>/."
