# A line from x = -3 to 3 at y = 1 whose colour runs from red to blue (half of each at its middle),
# and the green trail a behaviour leaves moving an object from x = -3 to 2 at y = -1: the trail
# lies along the path behind the object and not past where it stopped.
zolva_add_end_to_end_bundle(LinesAndTrails LinesAndTrailsScripts)
zolva_add_player_test(PlayerDrawsLinesAndTrails DATA ${CMAKE_CURRENT_BINARY_DIR}/LinesAndTrails/Data FRAMES 61
  EXPECT_COUNT "Mover: stopped at x 2\\.0=1"
  PNG_CHECK "512,256=128,0,128" "512,200=0,0,0" "300,512=0,255,0" "700,512=0,255,0" "800,512=0,0,0" "512,450=0,0,0")
