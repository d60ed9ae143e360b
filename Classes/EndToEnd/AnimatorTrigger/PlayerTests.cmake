# An animator's controller goes from Idle (its body at x = -2) to Moved (x = +2) on the trigger Go,
# set in frame 20's Update with an unknown trigger, over a fixed 0.25 s: 15 frames at 60 a second,
# the body at -2 + 4k/15 in frame 20 + k. The Moved clip's event half a second in reaches the script
# in frame 50.
zolva_add_end_to_end_bundle(AnimatorTrigger AnimatorTriggerScripts)
zolva_add_player_test(PlayerMovesAnAnimatorOnATrigger DATA ${CMAKE_CURRENT_BINARY_DIR}/AnimatorTrigger/Data FRAMES 60
  EXPECT_COUNT "Mover: frame [0-9]+ x -2\\.000=20" "Mover: frame 20 x -2\\.000=1" "Mover: frame 21 x -1\\.733=1"
    "Mover: frame 27 x -0\\.133=1" "Mover: frame 28 x 0\\.133=1" "Mover: frame 34 x 1\\.733=1" "Mover: frame [0-9]+ x 2\\.000=26"
    "Mover: frame 35 x 2\\.000=1" "Mover: reached in frame 50=1"
    "Exception=0"
  EXPECT_OUTPUT "frame 20 x -2\\.000.*frame 21 x -1\\.733.*frame 35 x 2\\.000" "frame 49 x 2\\.000.*reached in frame 50.*frame 50 x")
