# Blend trees over Float parameters at their defaults. The one-dimensional tree blends Left (x = -1,
# red) and Right (x = +1, blue) by Blend: a quarter of the way at 0.25, three quarters at 0.75.
# The freeform cartesian tree of Rest (0, 0; red), East (1, 0; green) and North (0, 1; blue)
# weighs Rest and East half each at (0.5, 0), and 0.4, 0.2 and 0.4 at (0.25, 0.5); the simple
# directional one over the same children gives Rest 0.5, East and North 0.25 each at (0.25, 0.25);
# the freeform directional one, on the unit circle half-way between East and North, gives Rest
# 0.118 and East and North 0.441 each (worked by hand through its polar bands);
# the direct one weighs Rest, East and North by their parameters 0.5, 1 and 0.5 divided by their
# sum, 2.
zolva_add_end_to_end_bundle(AnimatorBlendTree AnimatorBlendTreeScripts)
zolva_add_player_test(PlayerBlendsAnimatorBlendTrees DATA ${CMAKE_CURRENT_BINARY_DIR}/AnimatorBlendTree/Data FRAMES 10
  EXPECT_COUNT "LineLow: x -0\\.500 y 0\\.000=1" "LineHigh: x 0\\.500 y 0\\.000=1" "PlaneEast: x 0\\.500 y 0\\.000=1"
    "PlaneInside: x 0\\.200 y 0\\.400=1" "Compass: x 0\\.250 y 0\\.250=1" "Mix: x 0\\.500 y 0\\.250=1" "Fan: x 0\\.441 y 0\\.441=1"
    "Exception=0"
  SHOTS 5 "243,230=191,0,64|781,230=64,0,191|320,538=128,128,0|758,507=102,51,102|531,211=128,64,64|550,518=64,128,64|512,384=0,0,0|166,230=0,0,0|85,350=30,112,112|40,384=0,0,0")
