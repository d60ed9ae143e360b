# Realtime GI under a sky: the GI runtime draws the scene's six-pass sky into each face of the GI
# environment, looking at the box face that face's pass draws, and reads it back from a float
# target; the faces are red, green, blue, yellow, cyan and magenta, whose mean is 0.5 in every
# channel, so the kit stand-in lights the quad's white albedo to grey (127) within RGBM's rounding.
# A face looking away from its box face, or a read-back that fails, leaves that face black and
# tints or darkens the quad. Outside the quad the camera's black stays.
zolva_add_end_to_end_bundle_with_gi_data(RealtimeGISky WriteGIData)
zolva_add_player_test(PlayerLightsAQuadWithRealtimeGIFromTheSky DATA ${CMAKE_CURRENT_BINARY_DIR}/RealtimeGISky/Data FRAMES 4
  PNG_CHECK 512,384=127,127,127,3 450,322=127,127,127,3 574,446=127,127,127,3 512,200=0,0,0 300,384=0,0,0
  EXPECT_COUNT "OpenGLES error=0" "Failed opening GI file=0" "Failed loading system data=0" "Error adding system=0" "Failed to update GI systems=0")
