# Seven input fields typed into in turn through the on-screen keyboard: a tap opens each (frames
# 3, 8, ... 33), the text typed three frames later goes through the field's validation, and a last
# tap on frame 39 on the background closes the keyboard. Integer takes "-12a3.4" as "-1234",
# Decimal "3.1.4x" as "3.14", Alphanumeric "a-b_c 9" as "abc9", Name "john  o'neil" as
# "John O'neil", Email "me at@x..com@" as "meat@x.com", Limited "ZOLVA" as "ZOLV", and Password
# shows "abc" as three asterisks. Points are in picture pixels from the top left: field i's box
# is x 200 to 800 and rows 18 + 95 i to 88 + 95 i, its text from x 210.
zolva_add_end_to_end_bundle(UIInputFieldTypes UIInputFieldTypesScripts ZolvaEngineUIAssembly)
add_dependencies(UIInputFieldTypesBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerValidatesWhatIsTypedIntoInputFields DATA ${CMAKE_CURRENT_BINARY_DIR}/UIInputFieldTypes/Data
  FRAMES 44
  ARGS --tap 3:500:53 --type 6:-12a3.4 --tap 8:500:148 --type 11:3.1.4x --tap 13:500:243 --type "16:a-b_c 9"
       --tap 18:500:338 --type "21:john  o'neil" --tap 23:500:433 --type "26:me at@x..com@" --tap 28:500:528
       --type 31:ZOLVA --tap 33:500:623 --type 36:abc --tap 39:900:700
  PNG_CHECK
    "210,23-330,83~0,0,0>=200"       # Integer's digits
    "340,23-795,83~0,0,0<=0"         # and nothing past them
    "210,498-320,558~0,0,0>=200"     # Limited's four letters
    "330,498-795,558~0,0,0<=0"       # and no fifth
    "210,593-260,653~0,0,0>=30"      # Password's asterisks
    "270,593-795,653~0,0,0<=0"
    "202,20=255,255,255"
    "500,100=64,64,64"               # between the boxes
  EXPECT_COUNT "FieldTypes: integer \"-1234\" IntegerNumber=1" "FieldTypes: decimal \"3.14\" DecimalNumber=1"
               "FieldTypes: alphanumeric \"abc9\" Alphanumeric=1" "FieldTypes: name \"John O'neil\" Name=1"
               "FieldTypes: email \"meat@x.com\" EmailAddress=1" "FieldTypes: limited \"ZOLV\" Standard=1"
               "FieldTypes: password \"abc\" Password=1"
               Exception=0 "was not found=0" "Internal call .* has no engine function=0")
