# A legacy Animation component looping its clip from the first frame: about two loops in 130
# frames at 60 frames a second, each calling the behaviour at a quarter and at half of the loop.
zolva_add_end_to_end_bundle(LegacyAnimation LegacyAnimationScripts)
zolva_add_player_test(PlayerLoopsALegacyAnimationClip DATA ${CMAKE_CURRENT_BINARY_DIR}/LegacyAnimation/Data FRAMES 130
  EXPECT_COUNT "EventLogger: beat 7=2" "EventLogger: quarter at 0\\.25 from legacy state set=2"
  EXPECT_OUTPUT "quarter.*beat 7.*quarter.*beat 7")
