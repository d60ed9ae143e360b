# An animator loads with its avatar and controller: its probe names the controller and sets
# triggers by name (an unknown one, a bool and a float among them) without an exception.
zolva_add_end_to_end_bundle(AnimatorAssets AnimatorAssetsScripts)
zolva_add_player_test(PlayerBindsAnAnimatorsAvatarAndController DATA ${CMAKE_CURRENT_BINARY_DIR}/AnimatorAssets/Data FRAMES 3
  EXPECT_COUNT "RigProbe: controller Hero=1" "RigProbe: hash of Go 602716148=1" "RigProbe: triggers done=1" "Exception=0"
  EXPECT_OUTPUT "controller Hero.*hash of Go.*triggers done")
