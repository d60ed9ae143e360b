# The prewarmed trail is whole on the first frame; the dying particle's spark is cyan where it
# died once it is gone. One unit is 76.8 pixels; the origin is pixel (512, 384).
zolva_add_end_to_end_bundle(ParticleLifecycle "")
zolva_add_player_test(PlayerPrewarmsAndSetsOffSubEmittersOnDeath DATA ${CMAKE_CURRENT_BINARY_DIR}/ParticleLifecycle/Data
  FRAMES 30
  SHOTS 1 "281,230=255,128,0|435,230=255,128,0|550,230=64,64,64|665,538=255,128,0"
  PNG_CHECK
    "281,230=255,128,0"     # the trail near its emitter, x = -3
    "435,230=255,128,0"     # and near its end, x = -1
    "550,230=64,64,64"      # nothing past x = 0.5
    "665,538=0,255,255"     # the spark where the dying particle was, (2, -2)
    "665,600=64,64,64")
