# Realtime GI with an animated emission: before the animation's step (frame 10) the quad shows its
# white albedo times the flat ambient colour (0.8, 0.6, 0.4) in linear space, (154, 81, 34) within
# RGBM's rounding; after it (frame 50) the emission (0.5, 0.5, 0.5), 0.216 in linear space as an
# 8-bit texel, adds to every channel: (209, 136, 89). Outside the quad the camera's black stays.
zolva_add_gi_data_writer(WriteGIEmissionData ${CMAKE_CURRENT_LIST_DIR}/WriteGIEmissionData.cpp)
zolva_add_end_to_end_bundle_with_gi_data(RealtimeGIEmission WriteGIEmissionData)
zolva_add_player_test(PlayerLightsAQuadWithAnimatedRealtimeGIEmission DATA ${CMAKE_CURRENT_BINARY_DIR}/RealtimeGIEmission/Data FRAMES 51
  SHOTS 10 "512,384=154,81,34,4|512,200=0,0,0" 50 "512,384=209,136,89,4|450,322=209,136,89,4|574,446=209,136,89,4|512,200=0,0,0"
  EXPECT_COUNT "Failed opening GI file=0" "Failed loading system data=0" "Error adding system=0" "Failed to update GI systems=0")
