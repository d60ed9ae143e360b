# Each shape's particles where it places them. Points are in picture pixels from the top left: one
# unit is 153.6 pixels and the origin is pixel (512, 384), so the top row's systems stand at
# (205, 200), (512, 200) and (819, 200), the bottom row's at (205, 568), (512, 568) and (819, 568).
zolva_add_end_to_end_bundle(ParticleEmitterShapes "")
zolva_add_player_test(PlayerEmitsFromMeshCircleAndEdgeShapes DATA ${CMAKE_CURRENT_BINARY_DIR}/ParticleEmitterShapes/Data
  FRAMES 3
  PNG_CHECK
    "128,123=255,128,0"                    # the quad's four corners
    "281,123=255,128,0"
    "128,276=255,128,0"
    "281,276=255,128,0"
    "205,200=64,64,64"                     # and nothing between them
    "520,123=255,128,0"                    # the top, right and bottom edges and the diagonal
    "589,200=255,128,0"
    "520,276=255,128,0"
    "512,200=255,128,0"
    "435,200=64,64,64"                     # not the left edge
    "480,150=64,64,64"
    "760,140-880,260~255,128,0>=8000"      # the quad's face filled
    "199,534-211,546~255,128,0>=100"       # the upper half disc
    "205,600=64,64,64"
    "613,562-625,574~255,128,0>=20"        # the ring, open in the middle
    "506,670-518,682~255,128,0>=20"
    "512,568=64,64,64"
    "813,562-825,574~255,128,0>=100"       # the line
    "730,568=255,128,0"
    "819,592=64,64,64")
