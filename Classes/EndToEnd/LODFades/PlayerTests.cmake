# The shot of frame N shows the camera after N + 1 updates. The groups' centres are 0.5 units
# either side of the middle: 128, 64, 38 and 21 pixels at sizes 1.5, 3, 5 and 9. Left, the
# percentage variant (half blue added): red at 0.75, green at 0.5, then blue in full and nothing.
# Right, each timed fade starts on the switching update with the old level at 0.9999 and moves by
# 1/30 an update: ten updates in, two thirds of the old colour and a third of the new; 30 updates
# in, the new level alone; past the last level blue fades to nothing. The group below the middle
# (at 512, 512 by size 9) is past its last level until it is scaled at update 100, then green.
zolva_add_end_to_end_bundle(LODFades LODFadesScripts)
zolva_add_player_test(PlayerFadesLODsByPercentageAndOverTime DATA ${CMAKE_CURRENT_BINARY_DIR}/LODFades/Data FRAMES 130
  EXPECT_OUTPUT "ZoomOut: update 10 size 3" "ZoomOut: update 50 size 5" "ZoomOut: update 90 size 9"
    "ZoomOut: update 100 grew the group"
  SHOTS 5 "384,384=191,0,128 640,384=255,0,0"
    9 "448,384=0,128,128 576,384=255,0,0"
    19 "448,384=0,128,128 576,384=170,85,0"
    45 "448,384=0,128,128 576,384=0,255,0"
    49 "474,384=0,0,255 550,384=0,255,0"
    59 "474,384=0,0,255 550,384=0,170,85"
    89 "491,384=0,0,0 533,384=0,0,255"
    99 "491,384=0,0,0 533,384=0,0,170 512,512=0,0,0"
    125 "491,384=0,0,0 533,384=0,0,0 512,384=0,0,0 512,512=0,255,0")
