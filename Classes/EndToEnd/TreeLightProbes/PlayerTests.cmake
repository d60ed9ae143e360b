# Trees lit by the probes baked for them: the terrain's LOD trees take the probe set the GI scene
# mapping names for the terrain, tree instance i its probe i, so the left tree shows probe 0's red
# and the right one probe 1's green (a constant term of 0.3, converted to gamma); the ground
# between them keeps its own colour under the sky. Without the set's range the trees would blend
# the probes' cells, of which there are none, and show black.
zolva_add_end_to_end_bundle(TreeLightProbes "")
zolva_add_player_test(PlayerLightsTerrainTreesByTheirProbes DATA ${CMAKE_CURRENT_BINARY_DIR}/TreeLightProbes/Data FRAMES 2
  PNG_CHECK 260,380=163,0,0,3 150,480=163,0,0,3 760,380=0,163,0,3 880,300=0,163,0,3 512,600=204,102,51 512,100=0,0,255
  EXPECT_COUNT "Unable to find shaders used for the terrain engine=0" "Failed opening GI file=0")
