# A humanoid with its knees a little forward stands in a state with IK on feet whose clip puts both
# foot goals 0.3 above the reference feet (the left one 0.1 forward too), turned as the reference
# feet are. The IK pass sets the foot goals, the limb solver bends each knee and aims the thigh, the
# end rotation keeps the foot's turn, and retargeting writes the legs: the ankles reach their goals,
# (-0.15, -0.5543, 0.1) and (0.15, -0.5543, 0) from the figure, within the arccosine polynomial,
# and each knee stands where two segments of 0.4528 from hip (±0.15, 0.0457, -0.0125) meet the goal
# in front: (-0.15, -0.1927, 0.3724) and (0.15, -0.2472, 0.3327).
zolva_add_end_to_end_bundle(HumanoidFeet HumanoidFeetScripts)
zolva_add_player_test(PlayerSetsHumanoidFeetByIK DATA ${CMAKE_CURRENT_BINARY_DIR}/HumanoidFeet/Data FRAMES 10
  EXPECT_COUNT
    "FootProbe: Left hip \\(-0\\.1500, 0\\.0457, -0\\.0125\\) knee \\(-0\\.1500, -0\\.19[23][0-9], 0\\.372[0-9]\\) foot \\(-0\\.1500, -0\\.554[3-7], 0\\.100[0-3]\\)=1"
    "FootProbe: Right hip \\(0\\.1500, 0\\.0457, -0\\.0125\\) knee \\(0\\.1500, -0\\.24[67][0-9], 0\\.33[23][0-9]\\) foot \\(0\\.1500, -0\\.554[3-7], -?0\\.000[0-3]\\)=1"
    "Exception=0")
