# Two cameras whose scripts log their camera messages: the depth-0 camera renders first each frame.
zolva_add_end_to_end_bundle(CameraMessages CameraMessageScripts)
set(front_frame "Front OnPreCull.*Front OnPreRender.*Front OnPostRender")
set(back_frame "Back OnPreCull.*Back OnPreRender.*Back OnPostRender")
zolva_add_player_test(PlayerRendersCamerasInDepthOrder DATA ${CMAKE_CURRENT_BINARY_DIR}/CameraMessages/Data FRAMES 2 SCREENSHOT
  EXPECT_COUNT "CameraMessageLogger: Front OnPreCull=2" "CameraMessageLogger: Front OnPreRender=2" "CameraMessageLogger: Front OnPostRender=2"
               "CameraMessageLogger: Back OnPreCull=2" "CameraMessageLogger: Back OnPreRender=2" "CameraMessageLogger: Back OnPostRender=2"
  EXPECT_OUTPUT "${front_frame}.*${back_frame}.*${front_frame}.*${back_frame}")
