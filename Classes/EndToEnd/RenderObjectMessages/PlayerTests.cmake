# Each camera culls (the quad's "OnWillRenderObject", which tints it: red for the first camera of
# the frame, green for the second), renders ("OnPostRender") and then sends "OnRenderObject", in
# depth order. The left half of the screen shows the quad red, the right half green.
zolva_add_end_to_end_bundle(RenderObjectMessages RenderObjectMessagesScripts)
set(frame_1 "PerCameraTint: OnWillRenderObject 1 of frame 1.*PostRenderLog: Left OnPostRender in frame 1.*RenderObjectLog: OnRenderObject in frame 1.*PerCameraTint: OnWillRenderObject 2 of frame 1.*PostRenderLog: Right OnPostRender in frame 1.*RenderObjectLog: OnRenderObject in frame 1")
set(frame_2 "PerCameraTint: OnWillRenderObject 1 of frame 2.*PostRenderLog: Left OnPostRender in frame 2.*RenderObjectLog: OnRenderObject in frame 2.*PerCameraTint: OnWillRenderObject 2 of frame 2.*PostRenderLog: Right OnPostRender in frame 2.*RenderObjectLog: OnRenderObject in frame 2")
zolva_add_player_test(PlayerSendsRenderObjectMessages DATA ${CMAKE_CURRENT_BINARY_DIR}/RenderObjectMessages/Data FRAMES 4
  EXPECT_COUNT "RenderObjectLog: OnRenderObject in frame 1=2" "PerCameraTint: OnWillRenderObject 3=0" "Exception=0"
  EXPECT_OUTPUT "${frame_1}.*${frame_2}"
  PNG_CHECK 256,384=255,0,0 140,270=255,0,0 768,384=0,255,0 880,500=0,255,0 512,384=64,64,64 100,100=64,64,64)
