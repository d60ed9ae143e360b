# The row's images side by side inside its padding, 20 pixels apart; the banner 150 high. Points
# are in picture pixels from the top left (y = 768 - screen y): the row's images are rows 178 to
# 258, the banner rows 418 to 568.
zolva_add_end_to_end_bundle(UILayouts "")
add_dependencies(UILayoutsBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerLaysOutAHorizontalGroupAndAFittedBanner DATA ${CMAKE_CURRENT_BINARY_DIR}/UILayouts/Data
  FRAMES 3
  PNG_CHECK
    "112,218=255,0,0"       # each image 180 wide from its share's start
    "288,218=255,0,0"
    "300,218=64,64,64"      # the spacing between them
    "312,218=0,255,0"
    "488,218=0,255,0"
    "512,218=0,0,255"
    "688,218=0,0,255"
    "695,218=64,64,64"      # the padding at the row's end
    "200,180=255,0,0"       # 80 high inside the padding
    "200,175=64,64,64"
    "102,420=255,255,255"   # the banner's top corner, 150 above its bottom
    "398,566=255,255,255"
    "250,414=64,64,64")
