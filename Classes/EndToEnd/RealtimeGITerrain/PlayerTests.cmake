# Realtime GI on a terrain of two chunk systems: each system's albedo is its chunk of the terrain's
# base map, lit by the flat white ambient colour (1 in linear space), so the atlas quad (x 312 to
# 711, y 284 to 483, 50 pixels an atlas texel) shows the orange chunk on its left half and the blue
# chunk on its right half, within RGBM's rounding; the base map blends its two layers near the
# terrain's middle. A system drawing the whole terrain would show blue at the third texel and
# orange at the sixth.
zolva_add_gi_data_writer(WriteGITerrainData ${CMAKE_CURRENT_LIST_DIR}/WriteGITerrainData.cpp)
zolva_add_end_to_end_bundle_with_gi_data(RealtimeGITerrain WriteGITerrainData)
zolva_add_player_test(PlayerLightsTerrainChunksWithRealtimeGI DATA ${CMAKE_CURRENT_BINARY_DIR}/RealtimeGITerrain/Data FRAMES 4
  PNG_CHECK 362,384=203,101,50,4 437,384=203,101,50,4 587,384=50,101,203,4 662,384=50,101,203,4 512,200=0,0,0
  EXPECT_COUNT "Failed opening GI file=0" "Failed loading system data=0" "Error adding system=0" "Failed to update GI systems=0"
               "Unable to find shaders used for the terrain engine=0" "does not have Meta pass=0")
