# The quad is lit by the probes where it is: dim red near its start at x = -4 on frame 1, brighter
# at x = 0 on frame 60 (the probe lighting is converted to gamma, so the red grows faster than the
# weight). One unit is 76.8 pixels; the origin is pixel (512, 384).
zolva_add_end_to_end_bundle(LightProbes LightProbesScripts)
zolva_add_player_test(PlayerLightsAMovingObjectByLightProbes DATA ${CMAKE_CURRENT_BINARY_DIR}/LightProbes/Data
  FRAMES 61
  SHOTS 1 "212,384=61,0,0,8|512,384=64,64,64" 60 "512,384=165,0,0,8|212,384=64,64,64")
