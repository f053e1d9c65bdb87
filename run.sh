#!/usr/bin/env bash
# Builds the game and runs it from its data folder.
#
#   ./run.sh [arguments for hoofmarch]
#
# With a display the game opens its window. Without one (no DISPLAY or
# WAYLAND_DISPLAY) the game plays itself: offscreen through OpenGL a new game
# of the sample module into the first battle of its menu, writing a picture of
# the battle's 300th frame to build/game/battle_frame.png; then headless the
# whole campaign road (the battle, the world map, the looter band, a save and
# a load, the journey on), printing its lines; then offscreen once more to the
# world map, writing a picture of its 120th frame to build/game/map_frame.png.
# Without an OpenGL context offscreen only the headless run is made. These
# runs save into build/game/documents, not the player's documents folder.
#
# It builds in the folder ./test.sh builds in, with the same settings, so
# whichever of the two runs second compiles only what the first did not.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh"
build=${HOOFMARCH_BUILD_DIR:-$top/build/game}
"$top/scripts/configure.sh" "$build"
# The game and the module makers' tools (build/game/tools/: make_module,
# module_check, play_conversation, battle_sim, render_scene, make_terrain,
# make_map, campaign_sim, make_sample_art).
cmake --build "$build" --target hoofmarch make_module module_check play_conversation battle_sim render_scene \
  make_terrain brf_list make_map campaign_sim make_sample_art -j "$(nproc)"

data="$top/data"
exe="$build/app/hoofmarch"
settings="${XDG_DATA_HOME:-$HOME/.local/share}/Hoofmarch"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe" --data "$data" "$@"
fi

# The runs without a person save their games here, away from the player's.
export XDG_DOCUMENTS_DIR="$build/documents"
mkdir -p "$XDG_DOCUMENTS_DIR"
shot="$build/battle_frame.png"
map_shot="$build/map_frame.png"
echo "No display: playing the sample's first battle offscreen and picturing its 300th frame."
rm -f "$shot" "$map_shot"
offscreen=1
if SDL_VIDEODRIVER=offscreen "$exe" --data "$data" --windowed --pilot --seed 3 --battle-frame 300 \
    --screenshot "$shot" "$@"; then
  echo "The battle's picture: $shot"
else
  echo "No OpenGL context offscreen: no picture of the battle or of the map."
  offscreen=0
fi
echo "Playing the campaign road headless: the new character, the battle, the world map, the looter band, a save, a load..."
"$exe" --data "$data" --headless --seed 3 "$@"
cp "$settings/ruv_log.txt" "$build/road_log.txt"
grep -E "^(Starting the game|Answering|The character is made|The face is done|Game menu [0-9]+:|Taking the game menu|Mission over|Travelling|The meeting|Nobody met|Saving the game|Save and exit|Load a saved|Loading slot|Loaded from|The road is done)" \
  "$build/road_log.txt" || true
if [ "$offscreen" = 1 ]; then
  echo "Playing to the world map offscreen and picturing its 120th frame (software drawing: a few minutes)..."
  if SDL_VIDEODRIVER=offscreen "$exe" --data "$data" --windowed --pilot --seed 3 --map-frame 120 \
      --screenshot "$map_shot" "$@"; then
    echo "The world map's picture: $map_shot"
  fi
fi
echo "Done. Log of the road: $build/road_log.txt  Saves: $XDG_DOCUMENTS_DIR/  Settings (ruv_config.txt, options.dat): $settings/"
