# The nod of HumanoidNod on an animator without a transform hierarchy: retargeting writes the
# output skeleton pose, the write-back makes it global and the exposed head takes it. Relative to
# the figure (at x = 2k/60 by root motion, as there) the head stands at its reference height 1.7
# less the mass centre 0.95428, (0, 0.7457, 0), in every frame, turned about z as the nodding head
# is; its marker shows at the same pixels as HumanoidNod's.
zolva_add_end_to_end_bundle(HumanoidNodOptimized HumanoidNodOptimizedScripts)
zolva_add_player_test(PlayerNodsAnOptimizedHumanoid DATA ${CMAKE_CURRENT_BINARY_DIR}/HumanoidNodOptimized/Data FRAMES 70
  EXPECT_COUNT "ExposedNodProbe: frame 10 x 0\\.3333 head at \\(0\\.0000, 0\\.7457, 0\\.0000\\) turned \\(0\\.0000, 0\\.0000, 0\\.058[12], 0\\.998[34]\\)=1"
    "ExposedNodProbe: frame 40 x 1\\.3333 head at \\(0\\.0000, 0\\.7457, 0\\.0000\\) turned \\(0\\.0000, 0\\.0000, 0\\.230[67], 0\\.973[01]\\)=1"
    "ExposedNodProbe: frame 70 x 2\\.0000 head at \\(0\\.0000, 0\\.7457, 0\\.0000\\) turned \\(0\\.0000, 0\\.0000, 0\\.342[01], 0\\.939[67]\\)=1"
    "Exception=0"
  SHOTS 9 "485,214=255,255,0|364,267=64,64,64" 69 "364,267=255,255,0|485,214=64,64,64")
