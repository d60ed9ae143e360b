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
# The same picture on an OpenGL ES 2.0 context without half-float vertex data (Mesa then offers no
# ES 3): the half-float texture coordinates are converted to floats as the meshes are uploaded.
zolva_add_player_test(PlayerDrawsHalfFloatMeshesOnAnES2Context DATA ${CMAKE_CURRENT_BINARY_DIR}/MeshFormats/Data FRAMES 3
  ENV MESA_EXTENSION_OVERRIDE=-GL_OES_vertex_half_float
  EXPECT_COUNT "Creating OpenGL ES 2\\.0 graphics device=1" "OpenGLES error=0" "incomplete=0"
    "RayProbe: left square hit at distance 10\\.0=1" "RayProbe: gap missed=1" "RayProbe: right square hit at distance 10\\.0=1"
  PNG_CHECK 282,307=255,64,0 435,307=0,0,255 589,307=128,255,0 512,538=0,191,0 512,420=0,0,255 700,307=0,0,255)
