# Every event but the wheel's scroll reaches "Source"'s trigger: selected from the start, it is
# moved (down key, frame 4), submitted (return, 6) and cancelled (escape, 8) while the module
# updates it each frame; a tap on frame 10 enters, presses, releases and clicks it; a drag from
# frame 14 presses it again, starts dragging, drags it over 6 frames out of it and into "Target",
# which takes the drop (and turns green) while "Source" ends its drag; on frame 24 a script hands
# the selection to "Target". Points are in picture pixels from the top left: both images are rows
# 318 to 468, "Source" x 100 to 300 and "Target" x 600 to 800.
zolva_add_end_to_end_bundle(UIEventTriggers UIEventTriggersScripts ZolvaEngineUIAssembly)
add_dependencies(UIEventTriggersBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerFiresEveryEventTrigger DATA ${CMAKE_CURRENT_BINARY_DIR}/UIEventTriggers/Data
  FRAMES 26 ARGS --key 4:down --key 6:return --key 8:escape --tap 10:200:393 --drag 14:200:393:700:393:6
  PNG_CHECK
    "200,393=255,255,255"
    "700,393=0,255,0"
    "450,393=64,64,64"
  EXPECT_COUNT "TriggerLog: Source Select at frame 1\\.=1" "TriggerLog: Source Move at frame 5\\.=1"
               "TriggerLog: Source Submit at frame 7\\.=1" "TriggerLog: Source Cancel at frame 9\\.=1"
               "TriggerLog: Source PointerDown=2" "TriggerLog: Source InitializePotentialDrag=2"
               "TriggerLog: Source PointerUp=2" "TriggerLog: Source PointerClick at frame 12\\.=1"
               "TriggerLog: Source BeginDrag=1" "TriggerLog: Source Drag at=6" "TriggerLog: Source EndDrag=1"
               "TriggerLog: Source PointerExit=1" "TriggerLog: Target PointerEnter=1"
               "TriggerLog: Target Drop at frame 22\\.=1" "TriggerLog: Source Drop=0"
               "TriggerLog: Source UpdateSelected at frame 23\\.=1" "TriggerLog: Source UpdateSelected at frame 25\\.=0"
               "TriggerLog: Source Deselect at frame 24\\.=1" "TriggerLog: Target Select at frame 24\\.=1"
               Exception=0 "was not found=0"
  EXPECT_OUTPUT "Source Select.*Source Move.*Source Submit.*Source Cancel.*Source PointerDown.*Source PointerEnter.*Source PointerClick.*Source BeginDrag.*Source PointerExit.*Target PointerEnter.*Target Drop.*Source EndDrag.*Source Deselect.*Target Select")
