# Frame 30, half a second in: the stretched particle's head at (-4, 2), its tail 2 units behind;
# the vertical billboard's side the size over the square root of 2 (0.71 units), as its corners
# sit at half the size along the diagonals; the mesh copy a unit across, in the particle's colour.
# One unit is 76.8 pixels; the origin is pixel (512, 384).
zolva_add_end_to_end_bundle(ParticleRenderModes "")
zolva_add_player_test(PlayerDrawsParticlesInEachRenderMode DATA ${CMAKE_CURRENT_BINARY_DIR}/ParticleRenderModes/Data
  FRAMES 31
  PNG_CHECK
    "60,230=255,128,0"      # the stretched particle from its tail
    "200,230=255,128,0"     # to its head
    "215,230=64,64,64"      # and no further
    "128,215=255,128,0"     # half a unit wide
    "128,205=64,64,64"
    "512,230=0,255,255"     # the vertical billboard
    "537,230=0,255,255"
    "545,230=64,64,64"
    "512,263=64,64,64"
    "742,230=255,255,0"     # the mesh copy
    "778,230=255,255,0"
    "784,230=64,64,64")
