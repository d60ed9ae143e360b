# A script opens a Game Center view on each of six consecutive frames: each view closes in the
# turn its successor opens, and none is told through a presenter that is gone.
zolva_add_end_to_end_bundle(GameCenterViews GameCenterViewScripts)
zolva_add_player_test(PlayerOpensGameCenterViewsOnConsecutiveFrames DATA ${CMAKE_CURRENT_BINARY_DIR}/GameCenterViews/Data FRAMES 20
  EXPECT_COUNT "Game Center view: achievements=3" "Game Center view: leaderboard .runs.=3" "GameCenterViewProbe: views closed=1")
