# The PositionAsUV1 effect: the plain image's second UVs are 0 everywhere, so it is black; the
# positioned image's run with its vertices' positions, so it shades from black at its lower-left
# corner to yellow at its upper-right one: red grows along x over its 200 pixels, green along y
# over its 100. Points are in picture pixels from the top left (y = 768 - screen y): the images are
# rows 368 to 467, x 100 to 299 and 500 to 699.
zolva_add_end_to_end_bundle(UIPositionAsUV1 "" ZolvaEngineUIAssembly)
add_dependencies(UIPositionAsUV1Bundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerCopiesUIVertexPositionsIntoSecondUVs DATA ${CMAKE_CURRENT_BINARY_DIR}/UIPositionAsUV1/Data FRAMES 3
  PNG_CHECK
    "200,418=0,0,0"         # the plain image: second UVs 0
    "510,458=13,24,0,2"     # the positioned image near its lower-left corner, (10.5, 9.5)
    "600,418=128,126,0,2"   # its middle, (100.5, 49.5)
    "690,378=243,228,0,2"   # near its upper-right corner, (190.5, 89.5)
    "400,418=64,64,64"      # the background between them
  EXPECT_COUNT Exception=0 "was not found=0")
