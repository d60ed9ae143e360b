# A directional zone of strength 0.5 along +z bends two trees: the one with a wind asset is
# calm at the first frame (its wind enabled, red, at strength 0) and at the zone's strength
# (green 128) once its quarter-second transitions have ended; the one without an asset shows
# the zone's "_Wind" (blue 128) from the first frame.
zolva_add_end_to_end_bundle(TreeWind "")
zolva_add_player_test(PlayerBendsTreesInAWindZone DATA ${CMAKE_CURRENT_BINARY_DIR}/TreeWind/Data FRAMES 91
  SHOTS
    0 "262,384=255,0,0|762,384=0,0,128|512,384=64,64,64"
    90 "262,384=255,128,0|762,384=0,0,128|512,384=64,64,64")
