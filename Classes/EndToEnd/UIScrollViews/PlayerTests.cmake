# The UI library's scroll views dragged by scripted touches (screen y = 768 - touch y), seen in
# picture pixels from the top left: the viewports are rows 168 to 468, the elastic one x 100 to
# 400, the clamped one x 500 to 800, and their content can scroll 150 pixels. On frame 2, before
# any move, the masks clip the last row below the viewports and the scrollbar's handle fills the
# top two thirds of its track (rows 168 to 368). The elastic view is dragged 300 pixels up over
# frames 3 to 7; the drag begins after the first step, so the content is pulled 240 pixels, 90
# beyond its end, which the rubber band shortens to 42.5: on frame 7 the viewport's grey shows
# below the last row (from row 426). Let go, it springs back to the end. The clamped view's same
# drag (frames 12 to 17) stops at the end at once, and its scrollbar's handle comes down to the
# bottom two thirds. The shadowed image's black copy shows 10 pixels right and down, the outlined
# one's red 8 pixels around it, and the raw image's middle half of the texture is half blue, half
# yellow.
zolva_add_end_to_end_bundle(UIScrollViews UIScrollViewsScripts)
add_dependencies(UIScrollViewsBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerDragsUIScrollViews DATA ${CMAKE_CURRENT_BINARY_DIR}/UIScrollViews/Data FRAMES 40
  ARGS --drag 2:250:368:250:68:5 --drag 12:650:368:650:68:5
  SHOTS
    2 "175,460=0,0,255|175,475=64,64,64|175,540=64,64,64|575,540=64,64,64|835,200=255,255,255|835,440=0,0,0"
    7 "175,180=0,0,255|175,410=0,255,255|175,445=128,128,128,2|575,180=255,0,0|835,200=255,255,255"
  PNG_CHECK
    "175,180=0,0,255"          # the elastic view back at its end: the middle row on top
    "175,465=0,255,255"        # and the last row down to the viewport's bottom
    "175,475=64,64,64"         # clipped below it
    "575,160=64,64,64"         # the clamped view's first row clipped above it
    "575,180=0,0,255"
    "725,465=255,0,255"
    "835,200=0,0,0"            # the scrollbar's handle at the bottom
    "835,440=255,255,255"
    "150,638=255,255,255"      # the shadowed image
    "205,693=0,0,0"            # its shadow
    "105,693=64,64,64"         # left of the shadow
    "350,638=255,255,255"      # the outlined image
    "296,638=255,0,0"          # its outline on all four sides
    "404,638=255,0,0"
    "350,584=255,0,0"
    "350,692=255,0,0"
    "288,638=64,64,64"         # beyond the outline
    "520,638=0,0,255"          # the raw image's two halves
    "580,638=255,255,0"
  EXPECT_COUNT "ContentLog: elastic at 150, clamped at 150, content height 450=1"
               Exception=0 "was not found=0" "Internal call .* has no engine function=0")
