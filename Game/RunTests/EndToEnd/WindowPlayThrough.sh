#!/usr/bin/env bash
# The game played in a real window (run under xvfb-run with a 1280x1024 screen): every alert,
# sheet, advertisement and loading state is seen on the window, read back from the X server, and
# answered by clicks made with xdotool. Each step waits for the player's log to say the screen it
# needs is there, so a loaded machine only makes the run slower.
# Usage: WindowPlayThrough.sh PLAYER DATA STORE_SCRIPT WINDOWSHOT SCREENSHOTPIXELS OUT_DIR
set -euo pipefail
player=$1 data=$2 store=$3 windowshot=$4 pixels=$5 out=$6
mkdir -p "$out"
home=$(mktemp -d)
log=$out/player.log
pid=
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$home"
}
trap finish EXIT
fail() {
  echo "play-through: $*" >&2
  tail -40 "$log" >&2
  exit 1
}

# Starts the player on a first start, waits for the store's products and finds its window.
launch() {
  rm -rf "$home"/*
  env -u LANGUAGE LANG=en XDG_DATA_HOME="$home" SDL_AUDIODRIVER=dummy ZOLVA_RANDOM_SEED=20261218 \
    ZOLVA_STORE_SCRIPT="$store" "$player" --data "$data" >"$log" 2>&1 &
  pid=$!
  wait_for "ShopListener: loading hidden"
  window=$(xdotool search --sync --name '^Zolva$' | head -1)
  sleep 2
}
quit() {
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

# Waits until the log holds PATTERN (an extended regular expression) N times (1 by default).
wait_for() {
  local pattern=$1 count=${2:-1}
  for _ in $(seq 1 600); do
    [ "$(grep -cE -- "$pattern" "$log" || true)" -ge "$count" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the player ended while waiting for: $pattern"
    sleep 0.1
  done
  fail "never logged: $pattern"
}
# The window's points are the game's headless pixels times 600/768. The pointer comes from the
# screen's far corner (the server is 1280x1024), so that the window always sees it arrive.
click() {
  xdotool mousemove --sync 1279 1023 mousemove --sync --window "$window" "$1" "$2" click 1
  sleep "${3:-1.5}"
}
# A swipe to the left across the shop's strip, in steps a few frames apart.
swipe() {
  xdotool mousemove --sync 1279 1023 mousemove --sync --window "$window" 390 369 mousedown 1
  for x in 350 310 270 230 190 160; do
    sleep 0.03
    xdotool mousemove --sync --window "$window" "$x" 369
  done
  xdotool mouseup 1
  sleep 1.5
}
# Reads the window and checks its pixels (ScreenshotPixels' checks, in window points).
shot() {
  local name=$1
  shift
  "$windowshot" "$window" "$out/$name.png" || fail "the window could not be read for $name"
  "$pixels" "$out/$name.png" "$@" || fail "the $name screen is not as expected"
}

launch
# The shop, its second animal's purchase failing: the alert is on the window until its Close
# button is clicked.
click 144 686
swipe
click 300 512 0.5
wait_for 'Alert "Failed": "Sorry, your transcation failed, try again."'
sleep 0.5
shot failed-alert "150,482=35,125,238,30" "160,300-440,320~20,20,24>=150"
click 300 482
wait_for 'Alert "Failed" closed with \[Close\]'
# The shop's CLOSE button stands clear above the banner at the window's bottom: neither its face
# nor its lip reaches the rows just above the banner.
wait_for "Ads: banner [0-9]+ loaded"
shot failed-alert-gone "185,450=25,30,63,6" "417,450=25,30,63,6" "300,160=25,30,63,6" \
  "180,655-420,730~229,76,89>=10000" "180,742-420,749~229,76,89<=0" "180,742-420,749~179,59,71<=0" "300,775=230,233,238,8"

# A run from the shop: CLOSE, GO, the tutorial away, one jump and a fall. At its end the
# interstitial covers the game until its cross is clicked.
click 300 712
click 300 686
click 300 547
click 300 400 0.2
wait_for "Ads: show interstitial"
sleep 0.5
shot interstitial "8,390=23,27,46,10" "258,265-340,312~255,184,0>=1000"
click 551 49
wait_for "Ads: interstitial [0-9]+ closed"

# The Game Center view from RANK, closed with Done.
sleep 1
click 484 736 0.5
wait_for 'Game Center view: leaderboard'
sleep 0.5
shot game-center "150,466=35,125,238,30" "160,310-440,340~20,20,24>=100"
click 300 466
sleep 0.5
shot game-center-gone "160,310-440,340~20,20,24<=0"

# MORE, then SHARE: the share sheet waits for Copy, and the "Completed" alert that follows for
# its Close button; the overlay's CLOSE goes back to the game over.
click 300 634
click 300 400 0.5
wait_for 'Share sheet for'
sleep 0.5
shot share-sheet "110,466=35,125,238,30" "340,466=35,125,238,30" "160,310-440,340~20,20,24>=100"
click 418 466
wait_for 'Alert "Completed": "Share succeed!"'
sleep 0.5
shot share-alert "150,466=35,125,238,30" "160,310-440,340~20,20,24>=100"
click 300 466
wait_for 'Alert "Completed" closed with \[Close\]'
click 300 666

# WATCH A VIDEO: the rewarded video's placeholder counts down, then the reward box stands there.
click 491 337 0.5
wait_for "Ads: show video placement"
sleep 0.5
shot video "8,390=23,27,46,10" "258,265-340,312~255,184,0>=1000"
wait_for "Ads: video ended"
sleep 1
shot reward-box "273,437=217,51,64,10"

quit

# Again from the start: the settings' RESTORE PURCHASES brings back an animal, and the
# "Congratulation" alert stays until its OK button is clicked; the settings' CLOSE goes home.
launch
click 456 686
click 300 509 0.5
wait_for 'Alert "Congratulation": "Restore Transaction suceed"'
sleep 0.5
shot restore-alert "150,466=35,125,238,30" "160,310-440,340~20,20,24>=100"
click 300 466
wait_for 'Alert "Congratulation" closed with \[OK\]'
sleep 0.5
shot restore-alert-gone "160,310-440,340~20,20,24<=0"
click 300 666

# The shop's third animal's purchase never answers, and the loading indicator shades the shop
# with its spinner turning on its plate.
click 144 686
swipe
swipe
click 300 512 1
shot loading "300,400=31,33,46,8" "211,211=134,134,141,8"
quit
echo "play-through: every alert, advertisement and view was seen and answered by clicks"
