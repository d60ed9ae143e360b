# The bar's renderer finds its two bones in the animator's skeleton by their path hashes; the
# skeleton pose the clip animates skins it. In the shot of frame 1 the tip has turned about 6
# degrees; by frame 40 (two thirds of a second) the upper half points left. Screen pixels from the
# top left: x = 512 + 128 x, y = 384 - 128 (y - 2).
zolva_add_end_to_end_bundle(SkinnedOptimizedRig "")
zolva_add_player_test(PlayerSkinsBonesOfAnOptimizedRig DATA ${CMAKE_CURRENT_BINARY_DIR}/SkinnedOptimizedRig/Data FRAMES 41
  EXPECT_COUNT "Bones do not match bindpose=0" "Bone influences do not match bones=0" "Exception=0"
  SHOTS 1 "512,576=255,255,0 492,192=255,255,0 545,192=64,64,64 320,384=64,64,64"
    40 "512,576=255,255,0 320,384=255,255,0 280,384=255,255,0 512,192=64,64,64 400,300=64,64,64")
