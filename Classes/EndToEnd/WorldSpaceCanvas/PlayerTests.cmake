# Screen pixels from the top left (x = 512 + world x, y = 384 - world y). The canvas's batches
# reach the camera as intermediate renderers sorted by their order on the canvas, so the red quad
# covers the blue one where they overlap; the green mesh in front of the canvas hides the red quad
# behind it through the depth test.
zolva_add_end_to_end_bundle(WorldSpaceCanvas WorldSpaceCanvasScripts)
zolva_add_player_test(PlayerDrawsAWorldSpaceCanvas DATA ${CMAKE_CURRENT_BINARY_DIR}/WorldSpaceCanvas/Data FRAMES 3
  PNG_CHECK
    "380,460=0,0,255"        # blue alone
    "500,400=255,0,0"        # the overlap: red over blue
    "700,250=255,0,0"        # red alone
    "737,384=0,255,0"        # the green mesh in front of the red quad
    "314,286=0,0,255"        # near the blue quad's corners
    "610,482=0,0,255"
    "760,236=255,0,0"        # near the red quad's upper-right corner
    "310,384=64,64,64"       # left of the canvas's quads
    "700,470=64,64,64"       # below the red quad, right of the blue one
    "100,100=64,64,64")
