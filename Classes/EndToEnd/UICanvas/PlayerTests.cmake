# An overlay canvas whose behaviour answers the will-render event: a red quad and a yellow label
# laid out with the built-in font, both drawn with the default UI materials over the camera's
# grey. Points are in picture pixels from the top left (x = screen x, y = 768 - screen y).
zolva_add_end_to_end_bundle(UICanvas UICanvasScripts)
zolva_add_player_test(PlayerDrawsAnOverlayCanvas DATA ${CMAKE_CURRENT_BINARY_DIR}/UICanvas/Data FRAMES 3
  PNG_CHECK
    "200,618=255,0,0"          # inside the quad
    "102,666=255,0,0"          # near its lower-left corner
    "298,570=255,0,0"          # near its upper-right corner
    "96,618=64,64,64"          # left of it
    "200,564=64,64,64"         # above it
    "400,348-799,467~255,255,0>=150"   # the label's glyphs, inside its rectangle
    "402,350=64,64,64"         # the label's corners stay clear: the text is centred
    "797,465=64,64,64"
    "600,300=64,64,64"         # above the label
  EXPECT_COUNT "CanvasPainter: quad of 4 vertices, label of 24 vertices=1" "was not found=0" "Internal call .* has no engine function=0")
