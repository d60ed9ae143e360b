# Frame 2: the pie's bottom-left quarter and the bar's left half are white, and "ToggleA" shows
# its red checkmark. A tap on "ToggleB" (frame 4) turns it on and, through their group, "ToggleA"
# off, and frame 23 shows the checkmarks swapped (they do not fade, for exact pixels). Taps on the
# box collider (frame 12) and the 2D box (frame 16) reach their event triggers through the
# camera's physics raycasters; one on nothing (frame 20) reaches none. Points are in picture pixels
# from the top left: the pie x 100 to 250, rows 68 to 218; the bar x 300 to 500, rows 118 to 218;
# the toggles x 600 to 660 and 700 to 760, rows 258 to 318.
zolva_add_end_to_end_bundle(UIImagesAndRaycasters UIImagesAndRaycastersScripts)
add_dependencies(UIImagesAndRaycastersBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerDrawsFilledImagesAndRaycastsColliders DATA ${CMAKE_CURRENT_BINARY_DIR}/UIImagesAndRaycasters/Data
  FRAMES 24 ARGS --tap 4:730:288 --tap 12:742:538 --tap 16:282:538 --tap 20:512:700
  SHOTS 2 "137,180=255,255,255|137,105=64,64,64|212,180=64,64,64|212,105=64,64,64|350,168=255,255,255|450,168=64,64,64|630,288=255,0,0|730,288=255,255,255"
        23 "630,288=255,255,255|730,288=255,0,0|605,263=255,255,255|705,263=255,255,255"
  EXPECT_COUNT "ClickLog: Box clicked=1" "ClickLog: Flat clicked=1" "ClickLog: [A-Za-z]+ clicked=2" Exception=0
  EXPECT_OUTPUT "ClickLog: Box clicked at frame 14.*ClickLog: Flat clicked at frame 18")
