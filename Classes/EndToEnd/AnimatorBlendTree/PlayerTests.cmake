# Blend trees over Float parameters at their defaults. The one-dimensional tree blends Left (x = -1,
# red) and Right (x = +1, blue) by Blend: a quarter of the way at 0.25, three quarters at 0.75.
# The freeform cartesian tree of Rest (0, 0; red), East (1, 0; green) and North (0, 1; blue)
# weighs Rest and East half each at (0.5, 0), and 0.4, 0.2 and 0.4 at (0.25, 0.5).
zolva_add_end_to_end_bundle(AnimatorBlendTree AnimatorBlendTreeScripts)
zolva_add_player_test(PlayerBlendsAnimatorBlendTrees DATA ${CMAKE_CURRENT_BINARY_DIR}/AnimatorBlendTree/Data FRAMES 10
  EXPECT_COUNT "LineLow: x -0\\.500 y 0\\.000=1" "LineHigh: x 0\\.500 y 0\\.000=1" "PlaneEast: x 0\\.500 y 0\\.000=1"
    "PlaneInside: x 0\\.200 y 0\\.400=1"
    "Exception=0"
  SHOTS 5 "243,230=191,0,64|781,230=64,0,191|320,538=128,128,0|758,507=102,51,102|512,384=0,0,0|166,230=0,0,0")
