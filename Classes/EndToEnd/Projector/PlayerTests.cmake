# The slide covers x = -1 to 3 and y = -2 to 2 of the wall: red left of x = 1, blue right of it;
# the wall is grey-green around it, and the quad on the ignored layer stays wall-coloured where it
# covers the slide's top-left corner. One unit is 76.8 pixels; the origin is pixel (512, 384).
zolva_add_end_to_end_bundle(Projector "")
zolva_add_player_test(PlayerProjectsASlideOntoAWall DATA ${CMAKE_CURRENT_BINARY_DIR}/Projector/Data
  FRAMES 3
  PNG_CHECK
    "450,500=255,0,0"       # the slide's left half
    "580,300=255,0,0"
    "600,300=0,0,255"       # its right half
    "735,530=0,0,255"
    "420,384=64,128,64"     # the wall left of the slide
    "760,384=64,128,64"     # and right of it
    "600,560=64,128,64"     # and below it
    "455,260=64,128,64"     # the ignored quad over the slide's corner
    "100,100=64,64,64")
