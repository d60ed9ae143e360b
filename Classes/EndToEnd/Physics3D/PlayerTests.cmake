# Two boxes and two balls fall onto a static ground (a mesh collider over the cube primitive) and
# rest on it: each logs one collision
# entry naming the ground with the contact normal pointing up, the ground one per body pointing
# down; the last ball falls through a trigger zone, which it enters and leaves once, both sides
# told. Rays cast down onto each resting body name it one unit below their start, the all-hits ray
# through the zone meets the zone, the ball and the ground; the concave trigger mesh is reported
# once. Beside them a character controller walks into a wall (it hits the ground and the wall, and
# stays the skin short of the wall) and along it, then is put into a portal, which both report, and back. Where they rest (centres half a unit above the ground's top): the boxes' and balls'
# colours one unit above the ground's grey, black above them. One unit is 76.8 pixels; y = 0 is
# pixel row 538.
zolva_add_end_to_end_bundle(Physics3D Physics3DScripts)
zolva_add_player_test(PlayerDropsBodiesOntoTheGround DATA ${CMAKE_CURRENT_BINARY_DIR}/Physics3D/Data FRAMES 180
  ENV ZOLVA_TEST_BINDINGS=physics
  PNG_CHECK
    "205,499=255,0,0"        # the red box, centre (-4, 0.5)
    "358,499=0,255,0"        # the green box, centre (-2, 0.5)
    "512,499=0,0,255"        # the blue ball, centre (0, 0.5)
    "742,499=255,255,0"      # the yellow ball, centre (3, 0.5)
    "205,420=0,0,0"          # nothing above the red box
    "742,420=0,0,0"          # nothing above the yellow ball
    "512,560=128,128,128"    # the ground
    "888,461=0,255,255"      # the walker back at the wall, centre (4.9, 1.1)
    "954,461=255,0,255"      # the wall, x 5.5 to 6
  EXPECT_COUNT
    "RedBox: OnCollisionEnter Ground normal \\(0\\.00, 1\\.00, 0\\.00\\)=1"
    "GreenBox: OnCollisionEnter Ground normal \\(0\\.00, 1\\.00, 0\\.00\\)=1"
    "BlueBall: OnCollisionEnter Ground normal \\(0\\.00, 1\\.00, 0\\.00\\)=1"
    "YellowBall: OnCollisionEnter Ground normal \\(0\\.00, 1\\.00, 0\\.00\\)=1"
    "Ground: OnCollisionEnter [A-Za-z]+ normal \\(0\\.00, -1\\.00, 0\\.00\\)=4"
    "Ground: OnCollisionEnter RedBox=1"
    "Ground: OnCollisionEnter YellowBall=1"
    "OnCollisionExit=0"
    "YellowBall: OnTriggerEnter Zone=1"
    "Zone: OnTriggerEnter YellowBall=1"
    "YellowBall: OnTriggerExit Zone=1"
    "Zone: OnTriggerExit YellowBall=1"
    "OnTrigger[A-Za-z]+ [RGB]=0"
    "RedBox: rests at \\(-4\\.00, 0\\.50, 0\\.00\\)=1"
    "GreenBox: rests at \\(-2\\.00, 0\\.50, 0\\.00\\)=1"
    "BlueBall: rests at \\(0\\.00, 0\\.50, 0\\.00\\)=1"
    "YellowBall: rests at \\(3\\.00, 0\\.50, 0\\.00\\)=1"
    "Probe: ray at -4\\.00 hits RedBox 1\\.00=1"
    "Probe: ray at -2\\.00 hits GreenBox 1\\.00=1"
    "Probe: ray at 0\\.00 hits BlueBall 1\\.00=1"
    "Probe: ray at 3\\.00 hits YellowBall 1\\.00=1"
    "Probe: all at 3: Zone 4\\.50, YellowBall 7\\.00, Ground 8\\.00=1"
    "Non-convex MeshCollider cannot be used as a trigger in Zolva 5\\.=1"
    "Walker: OnControllerColliderHit Wall=1"
    "Walker: OnControllerColliderHit Ground=1"
    "Walker: at \\(4\\.92, 1\\.08, 2\\.00\\)=1"
    "Walker: at \\(4\\.92, 1\\.08, 3\\.00\\)=1"
    "Walker: OnTriggerEnter Portal=1"
    "Portal: OnTriggerEnter Walker=1")
