# The skinned bar of SkinnedBend without its blend shape, on the OpenGL ES 3 device with GPU
# skinning asked for: the device deforms it by transform feedback. At frame 1 it stands upright;
# at frame 40 its upper half points left, its end as narrow as the rest.
zolva_add_end_to_end_bundle(GPUSkinning GPUSkinningScripts)
zolva_add_player_test(PlayerSkinsBonesOnTheDevice DATA ${CMAKE_CURRENT_BINARY_DIR}/GPUSkinning/Data FRAMES 41
  EXPECT_COUNT "BoneTurner Tip: turned 90 degrees=1" "Creating OpenGL ES 3.2 graphics device=1"
  SHOTS 1 "512,192=255,255,0|512,512=255,255,0|320,384=64,64,64|435,141=64,64,64"
    40 "512,512=255,255,0|320,384=255,255,0|270,384=255,255,0|512,192=64,64,64|269,282=64,64,64|600,384=64,64,64")
