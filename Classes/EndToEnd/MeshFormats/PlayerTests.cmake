# A strip mesh and a quad mesh drawn through their triangle forms, with texture coordinates stored
# as 16-bit floats shown as red and green: the strip's two squares in their colours and nothing
# in the degenerate join between them, the quad whole below; the strip's mesh collider, cooked
# from the same strip, is hit by rays at both squares and missed at the gap.
zolva_add_end_to_end_bundle(MeshFormats MeshFormatsScripts)
zolva_add_player_test(PlayerDrawsStripsAndHalfFloatMeshes DATA ${CMAKE_CURRENT_BINARY_DIR}/MeshFormats/Data FRAMES 3
  EXPECT_COUNT "RayProbe: left square hit at distance 10\\.0=1" "RayProbe: gap missed=1" "RayProbe: right square hit at distance 10\\.0=1"
  PNG_CHECK 282,307=255,64,0 435,307=0,0,255 589,307=128,255,0 512,538=0,191,0 512,420=0,0,255 700,307=0,0,255)
# With the engine's "-no-extensions" switch the device answers no extension query, so it has no
# half-float vertex data: the meshes' 16-bit texture coordinates are converted to 32-bit floats
# when they are uploaded, and the picture and the rays come out the same.
zolva_add_player_test(PlayerConvertsHalfFloatMeshesForTheDevice DATA ${CMAKE_CURRENT_BINARY_DIR}/MeshFormats/Data FRAMES 3
  ARGS -no-extensions
  EXPECT_COUNT "RayProbe: left square hit at distance 10\\.0=1" "RayProbe: gap missed=1" "RayProbe: right square hit at distance 10\\.0=1"
  PNG_CHECK 282,307=255,64,0 435,307=0,0,255 589,307=128,255,0 512,538=0,191,0 512,420=0,0,255 700,307=0,0,255)
