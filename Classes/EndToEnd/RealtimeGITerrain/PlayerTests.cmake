# Realtime GI on a terrain of two chunk systems: each system's albedo is its chunk of the terrain's
# base map, lit by the flat white ambient colour (1 in linear space), so the atlas quad (x 312 to
# 711, y 284 to 483, 50 pixels an atlas texel) shows the orange chunk on its left half and the blue
# chunk on its right half, within RGBM's rounding; the base map blends its two layers near the
# terrain's middle. A system drawing the whole terrain would show blue at the third texel and
# orange at the sixth.
zolva_add_end_to_end_bundle(RealtimeGITerrain "")
add_executable(WriteGITerrainData ${CMAKE_CURRENT_LIST_DIR}/WriteGITerrainData.cpp)
target_link_libraries(WriteGITerrainData PRIVATE Lighting)
zolva_apply_warnings(WriteGITerrainData)
set(realtime_gi_terrain_data ${CMAKE_CURRENT_BINARY_DIR}/RealtimeGITerrain/Data)
set(realtime_gi_terrain_stamp ${CMAKE_CURRENT_BINARY_DIR}/RealtimeGITerrain/gi-data.stamp)
add_custom_command(
  OUTPUT ${realtime_gi_terrain_stamp}
  COMMAND ${ZOLVA_TOOL_LAUNCHER} $<TARGET_FILE:WriteGITerrainData> ${realtime_gi_terrain_data}
  COMMAND ${CMAKE_COMMAND} -E touch ${realtime_gi_terrain_stamp}
  DEPENDS WriteGITerrainData ${realtime_gi_terrain_data}/mainData
  COMMENT "Writing the realtime GI terrain bundle's GI data"
  VERBATIM)
add_custom_target(RealtimeGITerrainData ALL DEPENDS ${realtime_gi_terrain_stamp})
add_dependencies(RealtimeGITerrainData RealtimeGITerrainBundle)
zolva_add_player_test(PlayerLightsTerrainChunksWithRealtimeGI DATA ${realtime_gi_terrain_data} FRAMES 4
  PNG_CHECK 362,384=203,101,50,4 437,384=203,101,50,4 587,384=50,101,203,4 662,384=50,101,203,4 512,200=0,0,0
  EXPECT_COUNT "Failed opening GI file=0" "Failed loading system data=0" "Error adding system=0" "Failed to update GI systems=0"
               "Unable to find shaders used for the terrain engine=0" "does not have Meta pass=0")
