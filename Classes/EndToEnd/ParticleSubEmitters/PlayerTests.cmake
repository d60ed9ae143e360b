# Frame 30, half a second in: the rocket at (-3, 2), its smoke from x = -4.8 up to it (the newest
# smoke over the rocket's middle); the splash a unit across where the faller met the floor at
# (2, -1). One unit is 76.8 pixels; the origin is pixel (512, 384).
zolva_add_end_to_end_bundle(ParticleSubEmitters "")
zolva_add_player_test(PlayerSetsOffBirthAndCollisionSubEmitters DATA ${CMAKE_CURRENT_BINARY_DIR}/ParticleSubEmitters/Data
  FRAMES 31
  PNG_CHECK
    "281,212=255,128,0"     # the rocket round its smoke
    "281,230=0,255,255"
    "205,230=0,255,255"     # the smoke along its path
    "150,230=0,255,255"
    "205,215=64,64,64"      # only a smoke particle wide
    "120,230=64,64,64"      # none before the first
    "340,230=64,64,64"      # none ahead of the rocket
    "665,461=255,255,0"     # the splash where the faller hit
    "690,440=255,255,0"
    "665,410=64,64,64"      # nothing above it
    "665,300=64,64,64")     # the faller stopped at the floor
