# Judges a year of campaign_sim --memory: new battles (not parties joining
# one) still start in its last fortnight, the player's party is drawn into
# battles of its own again and again (each one ended before the next could
# start), and the resident memory after the first month grows by less than
# 1 MB.
/^hour [0-9.]+: battle of/ { last = $2 + 0 }
/^hour [0-9.]+: battle of 0 and / { player_battles++ }
/ tracks, resident / {
  hour = $2 + 0; mb = $6 + 0
  if (hour >= 720 && base == 0) base = mb
  if (base > 0 && mb > top) top = mb
}
END {
  printf "last battle begun at hour %.2f, %d battles of the player's party, resident %.1f to %.1f MB\n", last, player_battles, base, top
  exit (last > 8400 && player_battles >= 10 && base > 0 && top - base < 1.0) ? 0 : 1
}
