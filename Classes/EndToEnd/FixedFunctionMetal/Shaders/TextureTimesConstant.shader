// Test shader: the texture times a constant colour, in one fixed-function stage.
Shader "Test/TextureTimesConstant" {
Properties {
	_MainTex ("Texture", 2D) = "white" {}
	_Tint ("Tint", Color) = (1, 0.6, 0.2, 1)
}
SubShader {
	Pass {
		Cull Off
		ZWrite Off
		SetTexture [_MainTex] { constantColor [_Tint] combine texture * constant }
	}
}
}
