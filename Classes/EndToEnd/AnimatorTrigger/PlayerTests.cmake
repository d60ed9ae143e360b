# Two animators' controller goes from Idle (the body at x = -2, red) to Moved on the trigger Go,
# set on both in frame 20's Update with an unknown trigger, over a fixed 0.25 s: 15 frames at 60 a
# second. The mover's body reaches x = +2 and turns blue, at -2 + 4k/15 in frame 20 + k, blue once
# Moved weighs more (k = 8); the twin's override controller plays Raised instead, its body rising
# to y = 1 at k/15. A behaviour on each state logs its enters and exits. The Moved clip's event
# half a second in reaches the mover in frame 50. Screenshots count frames from 0: shots 9, 24 and
# 39 are the scripts' frames 10, 25 (k = 5) and 40.
zolva_add_end_to_end_bundle(AnimatorTrigger AnimatorTriggerScripts)
zolva_add_player_test(PlayerMovesAnAnimatorOnATrigger DATA ${CMAKE_CURRENT_BINARY_DIR}/AnimatorTrigger/Data FRAMES 60
  EXPECT_COUNT "Mover: frame [0-9]+ x -2\\.000 y 0\\.000 Red=20" "Mover: frame 20 x -2\\.000 y 0\\.000 Red=1"
    "Mover: frame 21 x -1\\.733 y 0\\.000 Red=1" "Mover: frame 27 x -0\\.133 y 0\\.000 Red=1"
    "Mover: frame 28 x 0\\.133 y 0\\.000 Blue=1" "Mover: frame 34 x 1\\.733 y 0\\.000 Blue=1"
    "Mover: frame [0-9]+ x 2\\.000 y 0\\.000 Blue=26" "Mover: frame 35 x 2\\.000 y 0\\.000 Blue=1"
    "Twin: frame [0-9]+ x -2\\.000 y 0\\.000 Red=20" "Twin: frame 21 x -2\\.000 y 0\\.067 Red=1"
    "Twin: frame 27 x -2\\.000 y 0\\.467 Red=1" "Twin: frame 28 x -2\\.000 y 0\\.533 Blue=1"
    "Twin: frame [0-9]+ x -2\\.000 y 1\\.000 Blue=26"
    "Mover: entered Base\\.Idle in frame 1=1" "Mover: entered Base\\.Moved in frame 20=1" "Mover: exited Base\\.Idle in frame 35=1"
    "Twin: entered Base\\.Idle in frame 1=1" "Twin: entered Base\\.Moved in frame 20=1" "Twin: exited Base\\.Idle in frame 35=1"
    "ed Base\\.[A-Za-z]+ in frame=6" "another state=0" "Mover: reached in frame 50=1" "Exception=0"
  EXPECT_OUTPUT "frame 20 x -2\\.000.*frame 21 x -1\\.733.*frame 35 x 2\\.000" "frame 49 x 2\\.000.*reached in frame 50.*frame 50 x"
    "Mover: entered Base\\.Moved in frame 20.*Mover: exited Base\\.Idle in frame 35"
  SHOTS 9 "358,230=255,0,0|358,538=255,0,0|666,230=0,0,0|512,384=0,0,0"
    24 "461,230=255,0,0|358,512=255,0,0|358,230=0,0,0|512,384=0,0,0"
    39 "666,230=0,0,255|358,461=0,0,255|358,230=0,0,0|358,538=0,0,0|512,384=0,0,0")
