# Realtime GI: the scene's GI data, written beside its bundle by the tests' GI data writer, loads
# with the first scene; the GI kit stand-in lights the quad's system with its white albedo times
# the flat ambient colour (0.8, 0.6, 0.4) in linear space, RGBM-encoded into the published atlas
# texture, and the quad shows that texture's rectangle decoded: (154, 81, 34) within RGBM's
# rounding (its outer quarter-texel blends into the atlas's unlit black). Outside the quad the
# camera's black stays.
zolva_add_end_to_end_bundle(RealtimeGI "")
add_executable(WriteGIData ${CMAKE_CURRENT_LIST_DIR}/WriteGIData.cpp)
target_link_libraries(WriteGIData PRIVATE Lighting)
zolva_apply_warnings(WriteGIData)
set(realtime_gi_data ${CMAKE_CURRENT_BINARY_DIR}/RealtimeGI/Data)
set(realtime_gi_stamp ${CMAKE_CURRENT_BINARY_DIR}/RealtimeGI/gi-data.stamp)
add_custom_command(
  OUTPUT ${realtime_gi_stamp}
  COMMAND ${ZOLVA_TOOL_LAUNCHER} $<TARGET_FILE:WriteGIData> ${realtime_gi_data}
  COMMAND ${CMAKE_COMMAND} -E touch ${realtime_gi_stamp}
  DEPENDS WriteGIData ${realtime_gi_data}/mainData
  COMMENT "Writing the realtime GI bundle's GI data"
  VERBATIM)
add_custom_target(RealtimeGIData ALL DEPENDS ${realtime_gi_stamp})
add_dependencies(RealtimeGIData RealtimeGIBundle)
zolva_add_player_test(PlayerLightsAQuadWithRealtimeGI DATA ${realtime_gi_data} FRAMES 4
  PNG_CHECK 512,384=154,81,34,4 450,322=154,81,34,4 574,446=154,81,34,4 512,200=0,0,0 300,384=0,0,0
  EXPECT_COUNT "Failed opening GI file=0" "Failed loading system data=0" "Error adding system=0" "Failed to update GI systems=0")
