# Realtime GI lighting light probes: the probe set's data, written beside the bundle by the tests'
# GI data writer, loads with the first scene; the GI kit stand-in writes the trilight
# environment's mean linear colour as the constant terms of each of the set's probes, and the quad
# in their cell (x 704 to 857, y 307 to 460) shows the same colour as the quad among the baked
# probes that hold that colour (x 166 to 319). The background stays grey around and between them.
zolva_add_gi_data_writer(WriteGIProbeData ${CMAKE_CURRENT_LIST_DIR}/WriteGIProbeData.cpp)
zolva_add_end_to_end_bundle_with_gi_data(RealtimeGIProbes WriteGIProbeData)
zolva_add_player_test(PlayerLightsLightProbesWithRealtimeGI DATA ${CMAKE_CURRENT_BINARY_DIR}/RealtimeGIProbes/Data FRAMES 4
  PNG_CHECK 781,384=154,87,48,3 706,309=154,87,48,3 855,458=154,87,48,3 243,384=154,87,48,3 168,458=154,87,48,3
            512,384=64,64,64 700,384=64,64,64 781,300=64,64,64
  EXPECT_COUNT "Failed opening GI file=0" "Error adding probe=0" "Failed to update light probes=0")
