# A sprite renderer whose behaviour reads a text resource and shows the sprite and tint it names:
# the swapped-in white sprite tinted blue, one unit (77 pixels) square at the centre.
zolva_add_end_to_end_bundle(SpriteSwap SpriteSwapScripts)
zolva_add_player_test(PlayerSwapsSpriteFromTextResource DATA ${CMAKE_CURRENT_BINARY_DIR}/SpriteSwap/Data FRAMES 3
  PNG_CHECK 512,384=0,0,255 480,360=0,0,255 440,384=0,0,0 10,10=0,0,0
  EXPECT_COUNT "SpriteSwapper: showing Red=1" "SpriteSwapper: now showing White tinted RGBA\\(0\\.000, 0\\.000, 1\\.000, 1\\.000\\)=1"
  EXPECT_OUTPUT "showing Red.*now showing White")
