# A humanoid figure under three layers. The base plays a clip that raises the left arm, mirrored:
# the right upper arm turns its whole 60 degrees about z, (0, 0, 0.5, 0.866), the left one stays.
# The override layer at weight 0.5 plays a nod that also drops the right arm, through a body mask
# of the nod alone: the arm stays raised and the head nods half the clip's value. The additive
# layer adds a tilt from 0 to 1 over a second. At frame k (clip time t = min(k/60, 1)) the head's
# rotation is normalise(0, tan(7.5·t°), tan(10·t°), 1): (0, 0.0436, 0.0291, 0.9986) at frame 10 and
# (0, 0.2551, 0.1679, 0.9522) at 70, within the polynomials' last digit. The hips sit at their
# reference (0, 1, 0) less the mass centre with the arm raised, (-0.0095, 0.9707, 0). On screen the
# head's marker is at (502, 104) in frame 10 and (442, 117) in frame 70; the right hand's at
# (727, 245), never where the lowered hand would hold it (823, 411). "OnAnimatorIK" reaches the
# humanoid for its IK-pass layers 0 and 2, in order, and never the generic box. The box's clip moves
# its body bone and its motion one unit along x over a second; the body is its root-motion bone, so
# the box walks from x = 5 by k/60 in frame k (5.5 at frame 30, 6 from the clip's end) and the body
# stays on it, its local x 0.
zolva_add_end_to_end_bundle(HumanoidLayers HumanoidLayersScripts)
zolva_add_player_test(PlayerBlendsHumanoidLayers DATA ${CMAKE_CURRENT_BINARY_DIR}/HumanoidLayers/Data FRAMES 70
  EXPECT_COUNT
    "LayerProbe Figure: frame 10 head \\(0\\.0000, 0\\.043[67], 0\\.029[12], 0\\.998[67]\\) left arm \\(0\\.0000, 0\\.0000, 0\\.0000, 1\\.0000\\) right arm \\(0\\.0000, 0\\.0000, 0\\.500[01], 0\\.866[01]\\) hips \\(0\\.0095, 0\\.0293, 0\\.0000\\)=1"
    "LayerProbe Figure: frame 70 head \\(0\\.0000, 0\\.255[12], 0\\.16[78][09], 0\\.952[23]\\) left arm \\(0\\.0000, 0\\.0000, 0\\.0000, 1\\.0000\\) right arm \\(0\\.0000, 0\\.0000, 0\\.500[01], 0\\.866[01]\\) hips \\(0\\.0095, 0\\.0293, 0\\.0000\\)=1"
    "LayerProbe Figure: frame 10 OnAnimatorIK layer 0=1" "LayerProbe Figure: frame 10 OnAnimatorIK layer 2=1"
    "OnAnimatorIK layer 1=0" "LayerProbe Box: frame 10 OnAnimatorIK=0"
    "LayerProbe Box: frame 30 x 5\\.500 body 0\\.000=1" "LayerProbe Box: frame 70 x 6\\.000 body 0\\.000=1" "Exception=0"
  EXPECT_OUTPUT "OnAnimatorIK layer 0.*OnAnimatorIK layer 2"
  SHOTS 9 "502,104=255,255,0|442,117=64,64,64|727,245=0,255,255|823,411=64,64,64"
    69 "442,117=255,255,0|502,104=64,64,64|727,245=0,255,255|823,411=64,64,64")
