# The mesh emitter's three cyan particles sit on the mesh's vertices; the falling orange particle
# rests on the box with its centre half its size (and a little) above the top, at y = -0.245.
# One unit is 76.8 pixels; the origin is pixel (512, 384).
zolva_add_end_to_end_bundle(LegacyMeshEmitter "")
zolva_add_player_test(PlayerEmitsFromMeshVerticesAndCollidesLegacyParticles DATA ${CMAKE_CURRENT_BINARY_DIR}/LegacyMeshEmitter/Data
  FRAMES 60
  PNG_CHECK
    "128,230=0,255,255"     # (-5, 2)
    "281,384=0,255,255"     # (-3, 0)
    "435,230=0,255,255"     # (-1, 2)
    "281,230=64,64,64"      # nothing between the vertices
    "742,403=255,128,0"     # on the box
    "742,430=64,64,64"      # nothing below its top
    "742,100=64,64,64")
