# A terrain over a ridge map seen from its near edge under flat white ambient light: clear colour
# above the ridge, the flat layer's colour (204, 102, 51) on the left half of the ground and of the
# ridge's face; the terrain's shaders come with its data.
zolva_add_end_to_end_bundle(Terrain "")
zolva_add_player_test(PlayerDrawsTerrain DATA ${CMAKE_CURRENT_BINARY_DIR}/Terrain/Data FRAMES 2
  PNG_CHECK
    "512,100=0,0,255"        # above the ridge
    "256,650=204,102,51"     # the flat layer on the ground
    "256,350=204,102,51"     # and on the ridge's face
    "100,700=204,102,51"
  EXPECT_COUNT "Unable to find shaders used for the terrain engine=0" "Shader Unsupported=0")
