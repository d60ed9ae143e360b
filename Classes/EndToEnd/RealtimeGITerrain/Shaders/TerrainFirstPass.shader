// Test shader: a terrain's first pass, drawn black; its base map's shader (also named for the add
// pass, which two layers never use) has the meta pass that realtime GI renders the terrain's albedo
// with.
Shader "Test/TerrainFirstPass" {
SubShader {
	Tags { "Queue" = "Geometry-100" "RenderType" = "Opaque" "SplatCount" = "4" }
	Pass {
		Tags { "LightMode" = "ForwardBase" }
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
void main() {
	gl_FragData[0] = vec4(0.0, 0.0, 0.0, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = vec4(0.0, 0.0, 0.0, 1.0);
}
#endif
"
			}
		}
		Program "fp" {
			SubProgram "gles " { "!!GLES" }
			SubProgram "gles3 " { "!!GLES3" }
		}
	}
}
Dependency "AddPassShader" = "Test/TerrainBaseMeta"
Dependency "BaseMapShader" = "Test/TerrainBaseMeta"
Fallback Off
}
