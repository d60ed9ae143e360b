// Test shader: per-vertex lighting of a diffuse material by the scene's lights and ambient.
Shader "Test/VertexLit" {
Properties {
	_Diffuse ("Diffuse", Color) = (1, 1, 1, 1)
	_Ambient ("Ambient", Color) = (0.2, 0.2, 0.2, 1)
}
SubShader {
	Pass {
		Tags { "LightMode" = "Vertex" }
		Cull Off
		Material { Diffuse [_Diffuse] Ambient [_Ambient] }
		Lighting On
	}
}
}
