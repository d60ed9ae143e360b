# The scene's navigation data goes into the navigation mesh without a word.
zolva_add_end_to_end_bundle(NavigationData "")
zolva_add_player_test(PlayerLoadsASceneWithNavigationData DATA ${CMAKE_CURRENT_BINARY_DIR}/NavigationData/Data FRAMES 3
  EXPECT_COUNT "NavMesh=0")
