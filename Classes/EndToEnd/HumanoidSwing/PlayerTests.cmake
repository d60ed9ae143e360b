# A humanoid swings its arm by a looping clip that raises "Left Arm Down-Up" from 0 to 1 at half a
# second and back to 0.5 at the second, closed on its start pose and mirrored. Half-way through a
# cycle the loop pose takes half of start − stop (−0.5) off the value 1: 0.75 of the 60-degree
# limit, a 45-degree turn about z, (0, 0, 0.3827, 0.9239) within the polynomials' last digit, on
# the right arm by the mirror, at frame 30 and again at frame 90 in the second cycle. The left arm
# stays at its reference.
zolva_add_end_to_end_bundle(HumanoidSwing HumanoidSwingScripts)
zolva_add_player_test(PlayerSwingsAMirroredLoopPose DATA ${CMAKE_CURRENT_BINARY_DIR}/HumanoidSwing/Data FRAMES 90
  EXPECT_COUNT
    "SwingProbe: frame [39]0 left arm \\(0\\.0000, 0\\.0000, 0\\.0000, 1\\.0000\\) right arm \\(0\\.0000, 0\\.0000, 0\\.382[78], 0\\.923[89]\\)=2"
    "Exception=0")
