# Judges a campaign_sim run reported every hour: the battles on the map lay
# their remains as they end (counted over the run: remains wear away within
# hours, so the ones still on the ground at the end say little), and the
# wounded heal in the hours out of battle, as the game's hourly work heals
# them (a party with the same members and more of them able to fight); and
# no patrol the tool spawned is left on the map out of battle with no man at
# all (it keeps no captives: a party of captives alone cannot fight, heal or
# be beaten, and its enemies would meet it every round; one that lost its
# last man in a battle goes when the battle ends).
/^  party / {
  id = $2
  for (i = 1; i <= NF; i++) if ($i == "men") split($(i + 1), m, "/")
  if (id in members && members[id] == m[2] && m[1] > able[id]) healed++
  if (m[2] == 0 && $3 == "Patrol" && $0 !~ / in_battle / && $0 !~ / with party /) empty++
  members[id] = m[2]; able[id] = m[1]
}
/ encounters, / {
  laid = $0; sub(/.*\(/, "", laid); sub(/ laid\).*/, "", laid); laid += 0
  encounters = $1
}
END {
  printf "%d encounters, %d battle remains laid, %d times a party's wounded healed, %d reports of a patrol with no men\n", encounters, laid, healed, empty
  exit (encounters > 0 && laid > 0 && healed > 0 && empty == 0) ? 0 : 1
}
