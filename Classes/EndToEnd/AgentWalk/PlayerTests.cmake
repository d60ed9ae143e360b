# An agent walks round the hole in the navigation mesh to its goal, by the shorter way north of it.
# From above at 51.2 pixels a unit around the centre (512, 384): the agent's red at the goal
# (8, 0.5), the ground's grey where it started (-8, 0.5), the background in the hole.
zolva_add_end_to_end_bundle(AgentWalk AgentWalkScripts)
zolva_add_player_test(PlayerWalksAnAgentRoundAnObstacle DATA ${CMAKE_CURRENT_BINARY_DIR}/AgentWalk/Data FRAMES 300
  PNG_CHECK
    "922,358=255,0,0"        # the agent at the goal
    "102,358=128,128,128"    # the ground at the start
    "512,435=0,0,0"          # the hole
  EXPECT_COUNT
    "WalkToGoal: destination set=1"
    "WalkToGoal: frame 60 at \\(-3\\.07, 0\\.00, 1\\.56\\)=1"
    "WalkToGoal: frame 120 at \\(2\\.78, 0\\.00, 1\\.67\\)=1"
    "WalkToGoal: crosses x = 0 at \\(0\\.[0-9][0-9], 0\\.00, [2-9]\\.[0-9][0-9]\\)=1"
    "WalkToGoal: crosses x = 0=1"
    "inside the hole=0"
    "Failed to create agent=0"
    "WalkToGoal: arrives at frame [12]?[0-9]?[0-9][^0-9]=1")  # before frame 300
# After the walk the scene loads again with a carving box closing the way north of the hole: the
# agent, sent to the same goal, goes round south of the hole (z <= -4), never inside the box once
# it is cut out, and arrives; the last frame shows the agent at the goal and the box at (0, 4).
zolva_add_player_test(PlayerReroutesAnAgentRoundACarvedObstacle DATA ${CMAKE_CURRENT_BINARY_DIR}/AgentWalk/Data FRAMES 640
  PNG_CHECK
    "922,358=255,0,0"        # the agent at the goal
    "512,179=0,0,255"        # the box
    "512,435=0,0,0"          # the hole
  EXPECT_COUNT
    "WalkToGoal: arrives at frame [12]?[0-9]?[0-9][^0-9]=1"
    "Reroute: destination set=1"
    "Reroute: crosses x = 0 at \\(0\\.[0-9][0-9], 0\\.00, -[4-9]\\.[0-9][0-9]\\)=1"
    "Reroute: crosses x = 0=1"
    "inside the hole=0"
    "inside the blocker=0"
    "Failed to create agent=0"
    "Reroute: arrives at frame [12]?[0-9]?[0-9][^0-9]=1")  # within the scene's 320 frames
# After the reroute the third scene's height mesh raises a ridge 0.3 high across the way at x = 0:
# the agent takes the ground's height from it (within the sampling cell's 0.1) on the way up and
# down, and arrives back on the flat at the goal.
zolva_add_player_test(PlayerWalksAnAgentOverAHeightMesh DATA ${CMAKE_CURRENT_BINARY_DIR}/AgentWalk/Data FRAMES 960
  PNG_CHECK
    "922,358=255,0,0"        # the agent at the goal
  EXPECT_COUNT
    "Reroute: arrives at frame [12]?[0-9]?[0-9][^0-9]=1"
    "Ridge: destination set=1"
    "Ridge: frame 60 at \\(-2\\.9[0-9], 0\\.0[89], 0\\.50\\)=1"
    "Ridge: crosses x = 0 at \\(0\\.[0-9][0-9], 0\\.30, 0\\.50\\)=1"
    "Ridge: frame 120 at \\(3\\.0[0-9], 0\\.0[789], 0\\.50\\)=1"
    "Failed to create agent=0"
    "Ridge: arrives at frame [12]?[0-9]?[0-9][^0-9]=1")  # within the scene's 320 frames
