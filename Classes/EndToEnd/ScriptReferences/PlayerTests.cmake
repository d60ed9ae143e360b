# Script fields referring to behaviours of the same scene, one stored after its holder and one
# before it: both hold their behaviours when the scene starts.
zolva_add_end_to_end_bundle(ScriptReferences ScriptReferenceScripts)
zolva_add_player_test(PlayerResolvesScriptReferencesInEitherOrder DATA ${CMAKE_CURRENT_BINARY_DIR}/ScriptReferences/Data FRAMES 2
  EXPECT_COUNT "ReferenceHolder Early: target Late=1" "ReferenceHolder Late: target Middle=1" "target none=0" "The script field=0")
