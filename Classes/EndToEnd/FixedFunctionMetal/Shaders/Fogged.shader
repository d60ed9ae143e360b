// Test shader: one constant colour under its own linear blue fog, which ends just behind the
// near plane in the device's depth (0 to 1) so that a quad ten units away is half fogged.
Shader "Test/Fogged" {
SubShader {
	Pass {
		Cull Off
		ZWrite Off
		Fog { Mode Linear Color (0, 0, 1, 1) Range 0, 0.02 }
		Color (1, 1, 1, 1)
	}
}
}
