// Test shader: the first texture, then 60 % of the way to the second by the constant's alpha.
Shader "Test/LerpTwoTextures" {
Properties {
	_MainTex ("First", 2D) = "white" {}
	_Second ("Second", 2D) = "white" {}
}
SubShader {
	Pass {
		Cull Off
		ZWrite Off
		SetTexture [_MainTex] { combine texture }
		SetTexture [_Second] { constantColor (0, 0, 0, 0.6) combine texture lerp(constant) previous }
	}
}
}
