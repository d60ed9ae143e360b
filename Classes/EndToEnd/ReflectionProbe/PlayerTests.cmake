# A realtime reflection probe renders its surroundings every frame between the off-screen and
# the on-screen cameras. The quads showing its +Z direction read the red wall in its sharp mip 0
# (left of the centre) and, in mip 5 (right of it), a blur of the wall and the probe's background
# (49, 77, 121), neither colour, at its centre and corners.
zolva_add_end_to_end_bundle(ReflectionProbe "")
zolva_add_player_test(PlayerRendersARealtimeReflectionProbe DATA ${CMAKE_CURRENT_BINARY_DIR}/ReflectionProbe/Data FRAMES 2
  PNG_CHECK 402,384=255,0,0 322,294=255,0,0 622,384=128,40,60,70 532,294=128,40,60,70 712,474=128,40,60,70)
