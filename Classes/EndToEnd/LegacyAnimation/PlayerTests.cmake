# A legacy Animation component looping its clip from the first frame: about two loops in 130
# frames at 60 frames a second, each calling the behaviour at a quarter and at half of the loop and
# logging the pose at a quarter, a half and three quarters. Frames 14, 29 and 44 show those clip
# times: the object 8 units a second along x and turning, its quad between red and blue, one of
# its two frames (green, then yellow from half time) and its fader at 1 - t.
zolva_add_end_to_end_bundle(LegacyAnimation LegacyAnimationScripts)
zolva_add_player_test(PlayerLoopsALegacyAnimationClip DATA ${CMAKE_CURRENT_BINARY_DIR}/LegacyAnimation/Data FRAMES 130
  EXPECT_COUNT "EventLogger: beat 7=2" "EventLogger: quarter at 0\\.25 from legacy state set=2"
    "EventLogger: pose at 0\\.25 position -?0\\.0000 -?0\\.0000 angle 45\\.0000=2"
    "EventLogger: pose at 0\\.50 position 2\\.0000 -?0\\.0000 angle 90\\.0000=2"
    "EventLogger: pose at 0\\.75 position -?0\\.0000 -?0\\.0000 angle 135\\.0000=2"
  EXPECT_OUTPUT "quarter.*beat 7.*quarter.*beat 7"
  SHOTS 14 "512,384=191,0,64|512,290=191,0,64|582,454=0,0,0|403,275=0,255,0|621,493=191,191,191"
    29 "666,384=128,0,128|600,320=128,0,128|512,384=255,255,0|819,384=128,128,128"
    44 "512,384=64,0,191|442,454=0,0,0|403,493=255,255,0|621,275=64,64,64")
