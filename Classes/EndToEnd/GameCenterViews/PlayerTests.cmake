# A script opens a Game Center view on each of six consecutive frames: the player presses Return at
# the start of every frame, which closes the view open then, before its successor opens; none is
# told through a presenter that is gone.
zolva_add_end_to_end_bundle(GameCenterViews GameCenterViewScripts)
zolva_add_player_test(PlayerOpensGameCenterViewsOnConsecutiveFrames DATA ${CMAKE_CURRENT_BINARY_DIR}/GameCenterViews/Data FRAMES 20
  ARGS --key 2:return --key 3:return --key 4:return --key 5:return --key 6:return --key 7:return --key 8:return
    --key 9:return --key 10:return
  EXPECT_COUNT "Game Center view: achievements=3" "Game Center view: leaderboard .runs.=3" "GameCenterViewProbe: views closed=1")
