# Particles fall onto a collision plane (left) and onto a box collider (right) and rest there:
# orange where they rest, grey below. One unit is 76.8 pixels; y = 0 is pixel row 384.
zolva_add_end_to_end_bundle(ParticleCollision "")
zolva_add_player_test(PlayerRestsParticlesOnPlanesAndColliders DATA ${CMAKE_CURRENT_BINARY_DIR}/ParticleCollision/Data
  FRAMES 40
  PNG_CHECK
    "281,461=255,128,0"     # on the plane, centre (-3, -1)
    "281,538=64,64,64"      # nothing below the plane
    "742,422=255,128,0"     # on the box, centre (3, -0.5)
    "742,538=64,64,64"      # nothing below the box's top
    "512,100=64,64,64")
