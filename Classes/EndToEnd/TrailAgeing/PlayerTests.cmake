# The shot of frame N shows the trail after N + 1 updates; screen x = 512 + 128 x. Shot 40: the
# object at x 1.1 and its trail back to x -1.9, the older path gone. Shot 65, fifteen updates
# after it stopped at x 2: what is left is the last 1.4 units. Shot 90: nothing.
zolva_add_end_to_end_bundle(TrailAgeing TrailAgeingScripts)
zolva_add_player_test(PlayerAgesATrailAway DATA ${CMAKE_CURRENT_BINARY_DIR}/TrailAgeing/Data FRAMES 92
  EXPECT_COUNT "Runner: stopped at x 2\\.0 at update 50=1"
  SHOTS 40 "192,384=0,0,0 384,384=0,255,0 576,384=0,255,0 717,384=0,0,0"
    65 "512,384=0,0,0 704,384=0,255,0 384,384=0,0,0"
    90 "704,384=0,0,0 755,384=0,0,0 512,384=0,0,0")
