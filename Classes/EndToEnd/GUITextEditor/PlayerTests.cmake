# The text editor copies the whole of a focused single-line text and pastes it at the end of
# another's: the label shows "PASTED COPY ME" on the area's first line, the pasted words from
# x 482, in black on the box's white, (412, 334) to (612, 434) in GUI pixels from the top left.
zolva_add_end_to_end_bundle(GUITextEditor GUITextEditorScripts)
zolva_add_player_test(PlayerCopiesAndPastesThroughTheTextEditor DATA ${CMAKE_CURRENT_BINARY_DIR}/GUITextEditor/Data FRAMES 4
  PNG_CHECK
    "414,431=255,255,255"      # the box's corners
    "609,336=255,255,255"
    "412,334-478,351~0,0,0>=30"   # the editor's own text
    "482,334-560,351~0,0,0>=40"   # and the pasted words after it
    "562,334-611,351~0,0,0<=0"    # nothing past them
    "412,352-611,433~0,0,0<=0"    # no glyph below the line
    "410,380=64,64,64"
  EXPECT_COUNT "Clipboard: copied \"COPY ME\"=1" "Clipboard: pasted True into \"PASTED COPY ME\", caret at 14=1"
               Exception=0 "was not found=0" "Internal call .* has no engine function=0")
