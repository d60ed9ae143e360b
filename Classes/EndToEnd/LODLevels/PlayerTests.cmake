# A camera backing away 0.4 units an update from a group of three levels of detail; the shot of
# frame N shows it after N + 1 updates. The near (red) square alone at 1.8 and 2.2 units,
# cross-fading into the middle (green) one at 2.6 (weights 0.75 and 0.25) and 3.0 (0.4 and 0.6),
# then the middle one at 6.2, the far (blue) one at 17.4, and at 41.4, beyond the last level,
# nothing. Narrowed to 10 degrees at update 102, the camera sees the group at 42.6 units as large
# as a 60-degree one would at 6.5, so the middle level shows again.
zolva_add_end_to_end_bundle(LODLevels LODLevelsScripts)
zolva_add_player_test(PlayerSwitchesLODLevels DATA ${CMAKE_CURRENT_BINARY_DIR}/LODLevels/Data FRAMES 105
  EXPECT_COUNT "Retreat: frame 100 at distance 41=1" "Retreat: frame 102 narrowed the view to 10 degrees=1"
  SHOTS 1 "512,384=255,0,0" 2 "512,384=255,0,0" 3 "512,384=191,64,0" 4 "512,384=102,153,0" 12 "512,384=0,255,0"
    40 "512,384=0,0,255" 100 "512,384=0,0,0" 103 "512,384=0,255,0")
