# A particle system that bursts when a tap plays it: before the tap the centre shows only the
# grey background; after it, the burst's ten orange particles of 4 units (307 pixels) cover it.
zolva_add_end_to_end_bundle(ParticleBurst ParticleBurstScripts)
set(particle_burst_data ${CMAKE_CURRENT_BINARY_DIR}/ParticleBurst/Data)
zolva_add_player_test(PlayerDrawsParticleBurstUntapped DATA ${particle_burst_data} FRAMES 6
  PNG_CHECK 512,384=64,64,64 400,300=64,64,64 10,10=64,64,64
  EXPECT_COUNT "TapToPlay: playing Burst=0")
zolva_add_player_test(PlayerDrawsParticleBurstTapped DATA ${particle_burst_data} FRAMES 6 ARGS --tap 2:512:384
  PNG_CHECK 512,384=255,128,0 400,300=255,128,0 620,470=255,128,0 300,384=64,64,64 690,384=64,64,64 10,10=64,64,64
  EXPECT_COUNT "TapToPlay: playing Burst=1")
# Screenshots of chosen frames in one run: frame 1, before the tap, shows the background at the
# centre; the last frame shows the burst. A frame the run never reaches fails the run.
set(frame_shot ${CMAKE_CURRENT_BINARY_DIR}/frame-shot)
zolva_add_player_test(PlayerWritesScreenshotsOfChosenFrames DATA ${particle_burst_data} FRAMES 6
  ARGS --tap 2:512:384 --screenshot 1:${frame_shot}-1.png --screenshot 5:${frame_shot}-5.png
  CHECKS PNG=${frame_shot}-1.png PNG2=${frame_shot}-5.png PNG_SIZE=1024x768
         "PNG_CHECK=$<TARGET_FILE:ScreenshotPixels>|512,384=64,64,64|400,300=64,64,64"
         "PNG2_CHECK=$<TARGET_FILE:ScreenshotPixels>|512,384=255,128,0|400,300=255,128,0|10,10=64,64,64")
zolva_add_player_test(PlayerFailsOnAFrameItNeverDraws DATA ${particle_burst_data} FRAMES 3
  ARGS --screenshot 7:${frame_shot}-7.png
  EXIT 1 EXPECT_OUTPUT "frame 7 was never drawn \\(the run had 3\\)")
zolva_add_player_test(PlayerRefusesABadRandomSeed DATA ${particle_burst_data} FRAMES 1
  ENV ZOLVA_RANDOM_SEED=seven
  EXIT 2 EXPECT_OUTPUT "ZOLVA_RANDOM_SEED needs a whole number")
# A drag needs its five numbers after the frame, over at least one frame.
foreach(bad_drag "10:1:2:3:4" "10:1:2:3:4:0" "10:1:2:3:4:1.5" "-1:1:2:3:4:5" "10:1:2:3:4:5:6")
  string(MAKE_C_IDENTIFIER "${bad_drag}" bad_drag_name)
  zolva_add_player_test(PlayerRefusesABadDrag${bad_drag_name} DATA ${particle_burst_data} FRAMES 1
    ARGS --drag ${bad_drag}
    EXIT 2 EXPECT_OUTPUT "--drag needs FRAME:X1:Y1:X2:Y2:FRAMES")
endforeach()
