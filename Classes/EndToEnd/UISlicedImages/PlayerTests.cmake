# The sliced frames keep their 8-pixel corners and stretch their edges (the hollow one shows the
# grey through its middle), the tiled image repeats its 16-pixel sprite from its left edge, and
# the selected button shows its highlighted sprite, the frame, instead of the halves. Points are
# in picture pixels from the top left (y = 768 - screen y): "Sliced" is x 50 to 350 and "Hollow"
# x 400 to 700, both rows 168 to 318; "Tiled" x 50 to 150 and "Swap" x 400 to 464, rows 404 to 468.
zolva_add_end_to_end_bundle(UISlicedImages "")
add_dependencies(UISlicedImagesBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerDrawsSlicedAndTiledImages DATA ${CMAKE_CURRENT_BINARY_DIR}/UISlicedImages/Data FRAMES 4
  PNG_CHECK
    "53,171=255,0,0"        # Sliced: a corner, 8 pixels square
    "60,171=0,255,0"        # then the top edge
    "200,171=0,255,0"
    "53,243=0,255,0"        # the left edge
    "346,315=255,0,0"       # the opposite corner
    "200,243=0,0,255"       # the centre
    "403,171=255,0,0"       # Hollow: corners and edges
    "550,171=0,255,0"
    "550,243=64,64,64"      # but no centre
    "54,436=255,255,0"      # Tiled: yellow, magenta, yellow every 8 pixels
    "62,436=255,0,255"
    "70,436=255,255,0"
    "148,436=255,255,0"     # the last tile cut at the right edge
    "403,407=255,0,0"       # Swap: the frame sprite's corner and centre
    "432,436=0,0,255"
  EXPECT_COUNT Exception=0 "was not found=0")
