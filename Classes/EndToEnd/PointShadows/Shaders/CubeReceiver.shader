// Test shader: a surface at ambient 0.2 plus half of each further light's colour, dropped where
// a point light's cube shadow map holds a caster nearer the light. No shadow-caster pass.
Shader "Test/CubeReceiver" {
SubShader {
	Tags { "RenderType" = "Opaque" }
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
	gl_FragData[0] = vec4(0.2, 0.2, 0.2, 1.0);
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
precision highp float;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = vec4(0.2, 0.2, 0.2, 1.0);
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
	Pass {
		Tags { "LightMode" = "ForwardAdd" }
		ZWrite Off
		Blend One One
		Program "vp" {
			SubProgram "gles " { Keywords { "SHADOWS_OFF" } 
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _LightColor0;
void main() {
	gl_FragData[0] = vec4(0.5 * _LightColor0.rgb, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " { Keywords { "SHADOWS_OFF" } 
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
precision highp float;
uniform lowp vec4 _LightColor0;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = vec4(0.5 * _LightColor0.rgb, 1.0);
}
#endif
"
			}
			SubProgram "gles " { Keywords { "SHADOWS_CUBE" } 
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
varying highp vec3 xlv_WORLD;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_WORLD = (_Object2World * _glesVertex).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform lowp vec4 _LightColor0;
varying highp vec3 xlv_WORLD;
void main() {
	highp vec3 v = xlv_WORLD - _LightPositionRange.xyz;
	lowp float lit = dot(textureCube(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)) + 0.01 >= length(v) * _LightPositionRange.w ? 1.0 : 0.0;
	gl_FragData[0] = vec4(0.5 * _LightColor0.rgb * lit, 1.0);
}
#endif
"
			}
			SubProgram "gles3 " { Keywords { "SHADOWS_CUBE" } 
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_WORLD;
void main() {
	gl_Position = glstate_matrix_mvp * _glesVertex;
	xlv_WORLD = (_Object2World * _glesVertex).xyz;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform lowp vec4 _LightColor0;
in highp vec3 xlv_WORLD;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	highp vec3 v = xlv_WORLD - _LightPositionRange.xyz;
	lowp float lit = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)) + 0.01 >= length(v) * _LightPositionRange.w ? 1.0 : 0.0;
	_glesFragData = vec4(0.5 * _LightColor0.rgb * lit, 1.0);
}
#endif
"
			}
		}
		Program "fp" {
			SubProgram "gles " { Keywords { "SHADOWS_OFF" } "!!GLES" }
			SubProgram "gles3 " { Keywords { "SHADOWS_OFF" } "!!GLES3" }
			SubProgram "gles " { Keywords { "SHADOWS_CUBE" } "!!GLES" }
			SubProgram "gles3 " { Keywords { "SHADOWS_CUBE" } "!!GLES3" }
		}
	}
}
Fallback Off
}
