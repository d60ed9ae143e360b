# The UI library's input field on an overlay canvas: a tap on it (frame 2) selects it and brings
# up the on-screen keyboard, and the text typed there on frame 5 reaches the field, which reports
# it once and shows it. Points are in picture pixels from the top left (y = 768 - screen y): the
# white box is x 200 to 799, rows 334 to 433, the text's black glyphs start at its left, past the
# 10-pixel margin. Before the typing the box holds no glyph (at most a caret's column).
zolva_add_end_to_end_bundle(UIInputField UIInputFieldScripts)
add_dependencies(UIInputFieldBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerTypesIntoUIInputField DATA ${CMAKE_CURRENT_BINARY_DIR}/UIInputField/Data FRAMES 10
  ARGS --tap 2:500:384 --type 5:ZOLVA
  SHOTS 4 "202,336-797,431~0,0,0<=60|500,384=255,255,255"
  PNG_CHECK
    "210,340-400,430~0,0,0>=500"     # the typed glyphs
    "420,340-797,431~0,0,0<=60"      # none further right
    "202,336=255,255,255"            # the box's corners stay white
    "797,431=255,255,255"
    "198,384=64,64,64"               # beside it, the camera's grey
    "802,384=64,64,64"
  EXPECT_COUNT "FieldLog: text .ZOLVA.=1" "FieldLog: text=1" Exception=0 "was not found=0" "Internal call .* has no engine function=0")
# Without the tap the keyboard stays down, and the typing reaches no field.
zolva_add_player_test(PlayerTypesNowhereWithTheKeyboardDown DATA ${CMAKE_CURRENT_BINARY_DIR}/UIInputField/Data FRAMES 8
  ARGS --type 5:ZOLVA
  PNG_CHECK "202,336-797,431~0,0,0<=0"
  EXPECT_COUNT "FieldLog: text=0" Exception=0)
# Typing needs a frame and some text after it.
foreach(bad_typing "5" "5:" ":ZOLVA" "-1:ZOLVA" "x:ZOLVA")
  string(MAKE_C_IDENTIFIER "${bad_typing}" bad_typing_name)
  zolva_add_player_test(PlayerRefusesABadTyping${bad_typing_name} DATA ${CMAKE_CURRENT_BINARY_DIR}/UIInputField/Data FRAMES 1
    ARGS --type ${bad_typing}
    EXIT 2 EXPECT_OUTPUT "--type needs FRAME:TEXT")
endforeach()
