# Deferred lights drawn with the built-in light meshes: each lights only the part of the wall inside
# its volume, which the stencil marks, not the screen rectangle around it: the bulb a disc of
# radius 115 pixels round (312, 384) through the icosphere, the spark a small patch round (512, 218)
# through the icosahedron, the spot the square its pyramid cuts from the wall, 230 pixels wide round
# (711, 384). Every mesh is found, so no lighting stage logs one missing. One unit of the wall is
# 66.5 pixels; its origin is pixel (512, 384).
zolva_add_end_to_end_bundle(DeferredLightVolumes "")
zolva_add_player_test(PlayerDrawsDeferredLightsWithTheirMeshes DATA ${CMAKE_CURRENT_BINARY_DIR}/DeferredLightVolumes/Data FRAMES 2
  PNG_CHECK
    "312,384=128,64,255"    # the bulb's disc
    "417,384=128,64,255"    # near its edge
    "402,294=0,0,0"         # outside the disc, inside the square round it
    "512,218=255,128,64"    # the spark
    "572,218=0,0,0"         # beside it
    "711,384=64,255,128"    # the spot's square
    "820,280=64,255,128"    # its corner, outside the cone
    "711,250=0,0,0"         # above the square
    "850,384=0,0,0"         # right of it
    "512,384=0,0,0"         # between the lights
  EXPECT_COUNT "could not be loaded from the resource file=0")
