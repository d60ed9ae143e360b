# A humanoid figure nods its head through the muscle "Head Nod Down-Up", raised from 0 to 1 over
# the clip's second, on a limit of 40 degrees about the head's z axis: at frame k (the state's time
# k/60) the head's local rotation is the turn about z by 40·min(k/60, 1) degrees, (0, 0, 0.0581,
# 0.9983) at frame 10, (0, 0, 0.2306, 0.9730) at 40 and (0, 0, 0.3420, 0.9397) at 70, within the
# polynomials' last digit. The hips sit at their reference position (0, 1, 0) less the mass centre
# of the mapped bones, (0, 0.95428, 0) with the default masses, in every frame. The marker 0.6 above
# the head is at (-0.070, 1.342) from the figure in frame 10, (485, 214) on the screen of the camera
# the figure carries, and at (-0.386, 1.205) in frame 70, (364, 267). The clip's root moves one unit along x over
# its second; by the human scale of 2 and root motion the figure stands at x = 2k/60 at frame k
# (0.3333, 1.3333, and 2 from the clip's end). "OnAnimatorIK" reaches the probe for the one layer,
# after this frame's pose was written to the bones.
zolva_add_end_to_end_bundle(HumanoidNod HumanoidNodScripts)
zolva_add_player_test(PlayerNodsAHumanoidHead DATA ${CMAKE_CURRENT_BINARY_DIR}/HumanoidNod/Data FRAMES 70
  EXPECT_COUNT "NodProbe: frame 10 x 0\\.3333 head \\(0\\.0000, 0\\.0000, 0\\.058[12], 0\\.998[34]\\)=1"
    "NodProbe: frame 40 x 1\\.3333 head \\(0\\.0000, 0\\.0000, 0\\.230[67], 0\\.973[01]\\)=1"
    "NodProbe: frame 70 x 2\\.0000 head \\(0\\.0000, 0\\.0000, 0\\.342[01], 0\\.939[67]\\)=1"
    "hips \\(0\\.0000, 0\\.0457, 0\\.0000\\)=3" "NodProbe: frame 10 OnAnimatorIK layer 0 head z 0\\.058[12]=1" "OnAnimatorIK layer [1-9]=0"
    "Exception=0"
  SHOTS 9 "485,214=255,255,0|364,267=64,64,64" 69 "364,267=255,255,0|485,214=64,64,64")
