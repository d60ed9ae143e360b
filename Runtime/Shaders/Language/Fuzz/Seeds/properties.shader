Shader "Seeds/Properties" {
Properties {
  _Color ("Tint", Color) = (1, 0.5, 0)
  [HDR] [Odd] _V ("V", Vector) = (1, 2, 3, 4)
  _F ("F", Float) = -1.5
  _R ("R", Range(0, 2)) = 1
  [sRGB] _MainTex ("Base", 2D) = "white" { Cube TexGen EyeLinear Matrix [_Mx] LightmapMode }
}
Fallback Off
Fallback "Diffuse", 2
Dependency "Base" = "Other/Base"
CustomEditor "Editor"
}
