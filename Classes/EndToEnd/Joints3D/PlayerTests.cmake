# A red plank held in the air by a fixed joint that breaks above a force of 50 is struck by a
# heavier blue box: the joint breaks once with a force above its threshold, then both fall near
# the middle, the plank resting on the ground and the box on the plank. A green box on a
# configurable joint whose y motion is limited to 1 hangs one unit below its anchor (y = 4); a
# yellow box hanging by its left edge from a character joint swings down by its 40-degree limit
# and stops. One unit is 76.8 pixels; x = 0 is pixel column 512, y = 0 pixel row 538.
zolva_add_end_to_end_bundle(Joints3D Joints3DScripts)
zolva_add_player_test(PlayerHoldsAndBreaksJoints DATA ${CMAKE_CURRENT_BINARY_DIR}/Joints3D/Data FRAMES 180
  PNG_CHECK
    "420,519=255,0,0"        # the red plank's left end, centre (0, 0.25)
    "604,519=255,0,0"        # its right end
    "512,461=0,0,255"        # the blue box on it, centre (0, 1)
    "512,384=0,0,0"          # nothing where the plank was held
    "512,560=128,128,128"    # the ground
    "205,308=0,255,0"        # the green box, centre (-4, 3)
    "205,250=0,0,0"          # nothing above it, where it started
    "810,255=255,255,0"      # the yellow box, centre (3.88, 3.68)
    "850,200=0,0,0"          # its corner has swung away from (4.45, 4.45)
  EXPECT_COUNT
    "Held: OnJointBreak [0-9.]+ above the threshold=1"
    "OnJointBreak [0-9]=1"
    "Held: rests at \\(-?0\\.[0-4][0-9], 0\\.25, -?[0-9.]+\\)=1"
    "Hammer: rests at \\(-?0\\.[0-4][0-9], 1\\.00, -?[0-9.]+\\)=1"
    "Hanging: rests at \\(-4\\.00, 3\\.00, 0\\.00\\) turned 0=1"
    "Limb: rests at \\(3\\.88, 3\\.68, 0\\.00\\) turned 320=1")
