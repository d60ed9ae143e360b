# Two animators walk by their clip's root motion, one unit a second along x; the giant, scaled by
# 2, twice as far. At 60 frames a second the walker is at k/60 after frame k, the giant at k/30,
# on through the clip's loop at frame 60.
zolva_add_end_to_end_bundle(AnimatorRootMotion AnimatorRootMotionScripts)
zolva_add_player_test(PlayerMovesAnimatorsByRootMotion DATA ${CMAKE_CURRENT_BINARY_DIR}/AnimatorRootMotion/Data FRAMES 90
  EXPECT_COUNT "Walker: frame [0-9]+ x=90" "Giant: frame [0-9]+ x=90"
    "Walker: frame 1 x 0\\.017 y 0\\.000=1" "Giant: frame 1 x 0\\.033 y 0\\.000=1"
    "Walker: frame 30 x 0\\.500 y 0\\.000=1" "Giant: frame 30 x 1\\.000 y 0\\.000=1"
    "Walker: frame 61 x 1\\.017 y 0\\.000=1" "Giant: frame 61 x 2\\.033 y 0\\.000=1"
    "Walker: frame 90 x 1\\.500 y 0\\.000=1" "Giant: frame 90 x 3\\.000 y 0\\.000=1"
    "Exception=0")
