# A plane on a skinned mesh renderer simulated as cloth with its near edge fixed at y = 2: frame 1
# shows it edge-on (no red below the edge), a late frame shows it hanging below the edge.
zolva_add_end_to_end_bundle(Cloth "")
zolva_add_player_test(PlayerSwingsAClothDown DATA ${CMAKE_CURRENT_BINARY_DIR}/Cloth/Data FRAMES 181
  EXPECT_COUNT "Cannot initialize Cloth=0" "All cloth particles are fixed=0"
  SHOTS 1 "512,256=0,0,0|512,384=0,0,0|300,300=0,0,0"
    180 "512,192=255,0,0|512,384=255,0,0|300,300=255,0,0|512,100=0,0,0|150,300=0,0,0")
