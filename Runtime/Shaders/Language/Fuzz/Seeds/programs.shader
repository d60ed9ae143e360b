Shader "Seeds/Programs" {
SubShader { Pass {
#line 40
Program "vp" { SubProgram "gles " { Keywords { "FOG_EXP" "LIGHTMAP_ON" } Bind "normal" Normal
  Vector 0 [_V] Float 1 [_F] ScalarInt 2 [_I] VectorHalf 3 [_H] 3 ConstBuffer "CB" 32 Matrix 0 [_M] 3
  BindCB "CB" 1 SetBuffer 4 [_Buf] "!!GLSL
void main() {}
" SetTexture 2 [_T] 2D 5 SetTexture [_U] Cube } }
Program "fp" { SubProgram { "x" } }
/* nested /* comment */ here */
// line comment
#warning careful
} } }
