# The mesh emitter's three cyan particles sit on the mesh's vertices, the interpolating one's
# magenta particles fill the triangle between its vertices and nothing beside it; the falling
# orange particle rests on the box with its centre half its size (and a little) above the top, at
# y = -0.245; the hit, first on frame 39 and then every frame as the animator's force presses it
# into the box, is told to the emitter's object first, then to the box's.
# One unit is 76.8 pixels; the origin is pixel (512, 384).
zolva_add_end_to_end_bundle(LegacyMeshEmitter LegacyMeshEmitterScripts)
zolva_add_player_test(PlayerEmitsFromMeshVerticesAndCollidesLegacyParticles DATA ${CMAKE_CURRENT_BINARY_DIR}/LegacyMeshEmitter/Data
  FRAMES 60
  PNG_CHECK
    "128,230=0,255,255"     # (-5, 2)
    "281,384=0,255,255"     # (-3, 0)
    "435,230=0,255,255"     # (-1, 2)
    "281,230=64,64,64"      # nothing between the vertices
    "260,560-300,600~255,0,255>=300"   # the triangle (-5, -2), (-3, -4), (-1, -2) filled
    "150,650=64,64,64"      # and nothing beside its lower edges
    "412,650=64,64,64"
    "742,403=255,128,0"     # on the box
    "742,430=64,64,64"      # nothing below its top
    "742,100=64,64,64"
  EXPECT_COUNT "CollisionLog: Rain collided with Block=22" "CollisionLog: Block collided with Rain=22" Exception=0
  EXPECT_OUTPUT "CollisionLog: Rain collided with Block at frame 39[^0-9].*CollisionLog: Block collided with Rain at frame 39[^0-9]")
