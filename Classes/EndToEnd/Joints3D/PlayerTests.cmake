# A red plank held in the air by a fixed joint that breaks above a force of 50 is struck by a
# heavier blue box: the joint breaks once with a force above its threshold, then both fall near
# the middle, the plank resting on the ground and the box on the plank. One unit is 76.8 pixels;
# y = 0 is pixel row 538.
zolva_add_end_to_end_bundle(Joints3D Joints3DScripts)
zolva_add_player_test(PlayerBreaksAFixedJoint DATA ${CMAKE_CURRENT_BINARY_DIR}/Joints3D/Data FRAMES 180
  PNG_CHECK
    "420,519=255,0,0"        # the red plank's left end, centre (0, 0.25)
    "604,519=255,0,0"        # its right end
    "512,461=0,0,255"        # the blue box on it, centre (0, 1)
    "512,384=0,0,0"          # nothing where the plank was held
    "512,560=128,128,128"    # the ground
  EXPECT_COUNT
    "Held: OnJointBreak [0-9.]+ above the threshold=1"
    "OnJointBreak [0-9]=1"
    "Held: rests at \\(-?0\\.[0-4][0-9], 0\\.25, -?[0-9.]+\\)=1"
    "Hammer: rests at \\(-?0\\.[0-4][0-9], 1\\.00, -?[0-9.]+\\)=1")
