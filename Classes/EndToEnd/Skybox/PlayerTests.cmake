# A camera at the origin looking along +z with a 100-degree view clears to the scene's six-pass
# sky, one colour per face: +Z (red) fills the centre, +Y (cyan) the top edge, -Y (magenta) the
# bottom, -X (yellow) the left and +X (blue) the right; the centre face's edges lie 322 pixels
# from the centre (x 190 and 834, y 62 and 706), where a direction leaves the face.
zolva_add_end_to_end_bundle(Skybox "")
zolva_add_player_test(PlayerDrawsTheSixSidedSky DATA ${CMAKE_CURRENT_BINARY_DIR}/Skybox/Data FRAMES 2
  PNG_CHECK 512,384=255,0,0 200,384=255,0,0 180,384=255,255,0 20,384=255,255,0 824,384=255,0,0 844,384=0,0,255
            1004,384=0,0,255 512,72=255,0,0 512,52=0,255,255 512,10=0,255,255 512,716=255,0,255 512,758=255,0,255)
