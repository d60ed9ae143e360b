# A camera with a GUI layer draws a red GUI texture and a white GUI text over its image, in which
# a text mesh stands in the world. Points are in picture pixels from the top left.
zolva_add_end_to_end_bundle(LegacyGUI "")
zolva_add_player_test(PlayerDrawsLegacyGUIAndTextMesh DATA ${CMAKE_CURRENT_BINARY_DIR}/LegacyGUI/Data FRAMES 3
  PNG_CHECK
    "256,384=255,0,0"            # the GUI texture's centre
    "208,336=255,0,0"            # inside its inset's corners
    "304,432=255,0,0"
    "204,384=64,64,64"           # left of the inset, the camera's grey
    "256,438=64,64,64"           # below it
    "512,192-640,216~255,255,255>=20"   # the GUI text's glyphs, hanging from (512, 192)
    "500,200=64,64,64"           # left of the text
    "589,499-760,580~255,255,255>=20"   # the text mesh's glyphs, hanging from (589, 499)
    "580,540=64,64,64"           # left of the text mesh
  EXPECT_COUNT "was not found=0" "could not be loaded=0" "Internal call .* has no engine function=0")
