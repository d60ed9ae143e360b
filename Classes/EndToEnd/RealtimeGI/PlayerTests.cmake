# Realtime GI: the scene's GI data, written beside its bundle by the tests' GI data writer, loads
# with the first scene; the GI kit stand-in lights the quad's system with its white albedo times
# the flat ambient colour (0.8, 0.6, 0.4) in linear space, RGBM-encoded into the published atlas
# texture, and the quad shows that texture's rectangle decoded: (154, 81, 34) within RGBM's
# rounding (its outer quarter-texel blends into the atlas's unlit black). Outside the quad the
# camera's black stays.
zolva_add_gi_data_writer(WriteGIData ${CMAKE_CURRENT_LIST_DIR}/WriteGIData.cpp)
zolva_add_end_to_end_bundle_with_gi_data(RealtimeGI WriteGIData)
zolva_add_player_test(PlayerLightsAQuadWithRealtimeGI DATA ${CMAKE_CURRENT_BINARY_DIR}/RealtimeGI/Data FRAMES 4
  PNG_CHECK 512,384=154,81,34,4 450,322=154,81,34,4 574,446=154,81,34,4 512,200=0,0,0 300,384=0,0,0
  EXPECT_COUNT "Failed opening GI file=0" "Failed loading system data=0" "Error adding system=0" "Failed to update GI systems=0")
