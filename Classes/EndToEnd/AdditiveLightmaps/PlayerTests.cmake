# A scene loaded additively keeps its baked lightmaps: before the load (frame 2) only the first
# scene's quad (x 205 to 358) shows, red from its lightmap 0; after it the second scene's quad (x
# 666 to 819) shows its own green lightmap, which the load appended after the first scene's and
# renumbered, while the first quad keeps the red one. One unit is 76.8 pixels; the origin is pixel
# (512, 384).
zolva_add_end_to_end_bundle(AdditiveLightmaps AdditiveLightmapsScripts)
zolva_add_player_test(PlayerMergesTheLightmapsOfAnAdditiveScene DATA ${CMAKE_CURRENT_BINARY_DIR}/AdditiveLightmaps/Data
  FRAMES 30
  SHOTS 2 "281,384=200,40,40|742,384=64,64,64"
  PNG_CHECK 281,384=200,40,40 207,309=200,40,40 356,458=200,40,40 742,384=40,200,80 668,309=40,200,80 817,458=40,200,80
            512,384=64,64,64 742,300=64,64,64
  EXPECT_OUTPUT "additive load of second started" "Second arrived")
