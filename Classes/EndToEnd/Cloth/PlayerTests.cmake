# Two planes on skinned mesh renderers simulated as cloth (96 pixels a unit, the origin at pixel
# (512, 384)). The left one, its near edge fixed at y = 2 around x = -2.5: frame 1 shows it edge-on
# (no red below the edge), a late frame shows it hanging below the edge. The right one falls free
# onto a sphere collider (radius 1 at (2.5, -0.5)) and rests draped over its top, red above the
# sphere's centre, nothing below the sphere.
zolva_add_end_to_end_bundle(Cloth "")
zolva_add_player_test(PlayerSwingsAClothDown DATA ${CMAKE_CURRENT_BINARY_DIR}/Cloth/Data FRAMES 181
  EXPECT_COUNT "Cannot initialize Cloth=0" "All cloth particles are fixed=0"
  SHOTS 1 "272,288=0,0,0|272,384=0,0,0|752,384=0,0,0"
    180 "272,240=255,0,0|272,384=255,0,0|180,300=255,0,0|272,150=0,0,0|752,360=255,0,0|752,600=0,0,0|50,300=0,0,0")
