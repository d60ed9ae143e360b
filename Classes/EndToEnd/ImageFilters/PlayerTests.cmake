# Each filter logs its first call. The opaque square, exchanged to green before the transparent
# one is drawn, and the transparent square, still red, come out at half their colour after the
# copy and the halving; so does the grey background (64).
zolva_add_end_to_end_bundle(ImageFilters ImageFiltersScripts)
zolva_add_player_test(PlayerRunsScriptImageFilters DATA ${CMAKE_CURRENT_BINARY_DIR}/ImageFilters/Data FRAMES 3
  EXPECT_OUTPUT "ImageFilters: swap from 1024x768 into a texture" "ImageFilters: copy from 1024x768 into a texture"
    "ImageFilters: halve from 1024x768 into the screen"
  PNG_CHECK 362,384=0,128,0 270,290=0,128,0 662,384=128,0,0 755,478=128,0,0 512,384=64,64,64 100,100=64,64,64)
