# The trail grows from (-4, 0) along +x at 2 units a second. Frame 8 shows it a quarter of a unit
# long; the camera looks away from frame 10 (the trail is culled from frame 11) and back on frame
# 40, where the fast-forwarded trail is already 1.2 units long and stays. One unit is 76.8 pixels;
# the origin is pixel (512, 384).
zolva_add_end_to_end_bundle(ParticleCulling ParticleCullingScripts)
set(trail_grown "205,384=255,128,0|266,384=255,128,0|174,384=64,64,64|335,384=64,64,64")
zolva_add_player_test(PlayerCullsAndResumesAParticleSystem DATA ${CMAKE_CURRENT_BINARY_DIR}/ParticleCulling/Data
  FRAMES 42
  SHOTS 8 "205,384=255,128,0|266,384=64,64,64" 40 "${trail_grown}" 41 "${trail_grown}"
  EXPECT_OUTPUT "Trail visible at frame 1[^0-9].*Trail invisible at frame 11[^0-9].*Trail visible at frame 40[^0-9]"
  EXPECT_COUNT "Trail visible at frame=2")
