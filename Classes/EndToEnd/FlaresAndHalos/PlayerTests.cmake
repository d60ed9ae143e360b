# Lens flares and halos on screen and off it: the red element of each flare in view sits on its
# source (the lens flare right, the light's flare left), their dim green elements add up to 128
# at the screen centre, so the flare behind the box collider, the one off screen and the light's
# flare behind the camera add nothing; the blue halo peaks at its light's colour times the halo
# strength of 0.5 through the gamma curve, and the halo behind the camera is not drawn.
zolva_add_end_to_end_bundle(FlaresAndHalos "")
zolva_add_player_test(PlayerDrawsFlaresAndHalos DATA ${CMAKE_CURRENT_BINARY_DIR}/FlaresAndHalos/Data FRAMES 3
  PNG_CHECK 712,484=255,0,0 312,484=255,0,0 512,384=0,128,0 305,280=0,0,186,6 512,250=0,0,0 512,600=0,0,0 900,384=0,0,0)
