# A bar skinned to two bones: one behaviour turns the tip bone until the bar's upper half points
# left, another raises the blend-shape weight that widens its far end. At frame 1 the bar stands
# upright with its end still narrow.
zolva_add_end_to_end_bundle(SkinnedBend SkinnedBendScripts)
zolva_add_player_test(PlayerSkinsTurnedBones DATA ${CMAKE_CURRENT_BINARY_DIR}/SkinnedBend/Data FRAMES 41
  EXPECT_COUNT "BoneTurner Tip: turned 90 degrees=1" "ShapeWidener Bar: blend shape weight 100=1"
  SHOTS 1 "512,192=255,255,0|512,512=255,255,0|320,384=64,64,64|435,141=64,64,64"
    40 "512,512=255,255,0|320,384=255,255,0|269,282=255,255,0|512,192=64,64,64|320,282=64,64,64|269,200=64,64,64")
