Shader "Seeds/State" {
Category { ZWrite Off Tags { "Queue" = "Transparent" }
SubShader { LOD 300 Tags { RenderType = Opaque }
  Pass { Name "base" Blend SrcAlpha OneMinusSrcAlpha, One Zero BlendOp RevSub, Max Offset 1, 2
    AlphaTest Greater [_Cut] ZTest LEqual Cull Front ColorMask RGB Color (1, 0, 0) Lighting On
    SeparateSpecular Off ColorMaterial AmbientAndDiffuse GpuProgramID 12 AlphaToMask [_A2M]
    Material { Diffuse (1, 1, 1, 0.5) Shininess [_Shine] }
    Fog { Mode Global Color (0, 1, 0) Density 0.25 Range 1, 9 }
    Stencil { Ref 2 ReadMask [_RM] Comp Equal Pass Replace ZFailBack DecrWrap CompFront [_C] }
    BindChannels { Bind "Vertex", vertex Bind "texcoord", texcoord0 }
    SetTexture [_MainTex] { combine texture * previous, texture }
    SetTexture [_B] { ConstantColor (1, 1, 1, 1) combine One - constant lerp(texture) primary Quad Matrix [zolva_LightmapMatrix] }
    SetTexture [_C] { combine texture * primary +- previous Double }
  }
  UsePass "Other/PASS"
  GrabPass { Name "grab" "_Grab" Tags { A = B } }
}
}
}
