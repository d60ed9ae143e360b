# Two terrains over a ridge map side by side, seen from before their near edges under flat white
# ambient light: clear colour above the ridges; the flat layer's colour (204, 102, 51) on the left
# halves of both terrains' ground and ridge faces; on the right half of the far terrain, drawn with
# its base map, the checker's mean grey. Their detail layers: yellow-green grass billboards on the
# near-left corner (seen on the far terrain) and magenta stone meshes, vertex-lit, on the near-right
# corner (seen on the near terrain); bare ground where their density is 0. The terrain's shaders
# come with its data.
zolva_add_end_to_end_bundle(Terrain TerrainScripts)
zolva_add_player_test(PlayerDrawsTerrain DATA ${CMAKE_CURRENT_BINARY_DIR}/Terrain/Data FRAMES 2
  PNG_CHECK
    "512,100=0,0,255"                     # above the ridges
    "100,450=204,102,51"                  # the flat layer on the near terrain's ground
    "120,330=204,102,51"                  # and on its ridge's face
    "800,480=204,102,51"                  # the far terrain's bare ground beside the grass
    "640,330=204,102,51"                  # and its ridge's face
    "950,450=128,128,128"                 # the checker's mean in the far terrain's base map, on its ground
    "900,330=128,128,128"                 # and on its ridge's face
    "520,460-745,575~153,255,51>=100"     # the grass tops on the far terrain's corner
    "300,470-500,585~204,0,204>=200"      # the stones on the near terrain's corner
  EXPECT_COUNT "Unable to find shaders used for the terrain engine=0" "Shader Unsupported=0")
# The near terrain's collider holds a box dropped onto its ridge: it rests on the ridge's flat top,
# height 16, by half its size: 16.48 to 16.52.
zolva_add_player_test(PlayerRestsABoxOnTheTerrain DATA ${CMAKE_CURRENT_BINARY_DIR}/Terrain/Data FRAMES 180
  EXPECT_COUNT "Box: rests at height 16\\.[45][0-9]=1" "Box: rests at height 16\\.4[0-7]=0" "Box: rests at height 16\\.5[3-9]=0")
