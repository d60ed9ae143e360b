# Two terrains of one flat data, one behind the other, under flat white ambient light; each has a
# red tree at its front and a green one at its back left (the instance colours times the
# material's (1, 1, 0.5)), a LOD tree at its front right and three at its back right, and a
# billboard-only LOD tree at its left. The front terrain's red tree is within the billboard
# distance and drawn as its mesh; its green one lies beyond it and is a billboard of the dynamic
# mesh; both trees of the far terrain are billboards of their cell's mesh. The billboards take the
# material's colour from the imposter's picture of the prototype. Only the front terrain's front
# LOD tree is near enough for its yellow mesh; the other seven LOD trees show their last LOD, the
# billboard, cyan because they were drawn as one batch of the billboard batch manager (a billboard
# drawn alone would be magenta). The billboard-only tree has an asset and batch of its own and is
# drawn alone, magenta; on the far terrain it is too small for its one LOD and not drawn.
zolva_add_end_to_end_bundle(TerrainTrees TerrainTreesScripts)
set(terrain_trees_points
    "512,100=0,0,255"                     # the sky
    "200,600=204,102,51"                  # the ground between the trees
    "512,460=255,0,0"                     # the near tree's mesh
    "350,376=0,255,128"                   # the front terrain's far tree, a loose billboard
    "512,363=255,0,0"                     # the far terrain's trees, billboards of a cell mesh
    "429,351=0,255,128"
    "865,425=255,255,0"                   # the front terrain's LOD tree, through its own LOD group
    "625,358=0,255,255"                   # the far terrain's, a billboard of the batch
    "592,372=0,255,255"                   # the front terrain's back row, batched billboards
    "672,372=0,255,255"
    "752,372=0,255,255"
    "632,380=204,102,51"                  # ground between them
    "712,380=204,102,51"
    "552,348=0,255,255"                   # the far terrain's back row
    "593,348=0,255,255"
    "633,346=0,255,255"
    "133,396=255,0,255"                   # the billboard-only tree, drawn alone
    "133,430=204,102,51"
    "361,352=0,0,255")                    # its far copy, culled by its LOD
zolva_add_player_test(PlayerDrawsTerrainTrees DATA ${CMAKE_CURRENT_BINARY_DIR}/TerrainTrees/Data FRAMES 2
  PNG_CHECK ${terrain_trees_points}
  EXPECT_COUNT "Unable to find shaders used for the terrain engine=0" "Shader Unsupported=0" "must use the Nature/Soft Occlusion shader=0")
# The camera stays still: after 16 frames the billboards take the imposter's mipmapped picture,
# which shows the same colours. A box dropped onto the near tree rests on its tree collider, whose
# top is 2 units above the ground: at 2.5 by half its size.
zolva_add_player_test(PlayerRestsABoxOnATerrainTree DATA ${CMAKE_CURRENT_BINARY_DIR}/TerrainTrees/Data FRAMES 180
  PNG_CHECK ${terrain_trees_points}
  EXPECT_COUNT "Box: rests at height 2\\.[45][0-9]=1" "Box: rests at height 2\\.4[0-7]=0" "Box: rests at height 2\\.5[3-9]=0")
