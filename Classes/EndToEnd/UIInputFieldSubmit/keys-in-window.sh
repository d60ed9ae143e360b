#!/bin/sh
# Runs the player in a window on this X server for FRAMES frames and, once the window shows and the
# first selected field has opened its keyboard, types "ZOLVA", then Return a second later on the
# server's keyboard, and holds Return again a second after that. Exits with the player's status.
# Usage: keys-in-window.sh PLAYER DATA FRAMES
set -u
"$1" --frames "$3" --data "$2" &
player=$!
# Keys go to the focused window, as a user's do.
timeout 60 xdotool search --sync --name '^Zolva$' windowfocus --sync
sleep 2
xdotool type --delay 50 ZOLVA
# Text that arrives in the frame the keyboard closes never reaches the field: Return waits.
sleep 1
xdotool key Return
sleep 1
xdotool keydown Return
sleep 0.3
xdotool keyup Return
wait "$player"
