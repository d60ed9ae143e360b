# Halo centres in screen pixels: red (262, 384), green (512, 384), the culled blue (762, 384) and
# the moving blue (762, 184), then (762, 584). The halo texture's centre carries 249/255 of a
# halo's colour; the green halo has 129/256 of that. Before update 5 the moving halo is high; by
# the shot of frame 12 it is low and the red one is gone with its game object.
zolva_add_end_to_end_bundle(HaloComponents HaloComponentsScripts)
zolva_add_player_test(PlayerDrawsHaloComponents DATA ${CMAKE_CURRENT_BINARY_DIR}/HaloComponents/Data FRAMES 14
  EXPECT_OUTPUT "HaloMover: moved the blue halo at update 5" "HaloMover: switched the red halo off at update 10"
  SHOTS 2 "262,384=249,0,0 512,384=0,126,0 762,184=0,0,249 762,384=0,0,0 762,584=0,0,0"
    12 "262,384=0,0,0 512,384=0,126,0 762,184=0,0,0 762,384=0,0,0 762,584=0,0,249")
