# A scene whose behaviour raises an event: its three stored listeners log their stored arguments.
zolva_add_end_to_end_bundle(StoredEvents StoredEventScripts)
zolva_add_player_test(PlayerInvokesStoredEvent DATA ${CMAKE_CURRENT_BINARY_DIR}/StoredEvents/Data FRAMES 2
  EXPECT_COUNT "EventRaiser: invoking=1" "EventReceiver Right: ShowInt 3=1" "EventReceiver Left: ShowString stored text=1" "EventReceiver Right: ShowObject Left=1"
  EXPECT_OUTPUT "EventRaiser: invoking.*ShowInt 3.*ShowString stored text.*ShowObject Left")
