// Test shader: flat red, unlit, and a shadow-caster pass: into a point light's cube map its
// distance from the light over the light's range, packed into the four 8-bit channels; into
// other maps its depth.
Shader "Test/CubeCaster" {
SubShader {
	Tags { "RenderType" = "Opaque" }
	Pass {
		Tags { "LightMode" = "Always" }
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
	gl_FragData[0] = vec4(1.0, 0.0, 0.0, 1.0);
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
	_glesFragData = vec4(1.0, 0.0, 0.0, 1.0);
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
		Tags { "LightMode" = "ShadowCaster" }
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
	gl_FragData[0] = vec4(0.0);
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
	_glesFragData = vec4(0.0);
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
uniform highp vec4 _LightPositionRange;
varying highp vec3 xlv_WORLD;
void main() {
	highp float d = min(length(xlv_WORLD - _LightPositionRange.xyz) * _LightPositionRange.w, 0.999);
	highp vec4 e = fract(d * vec4(1.0, 255.0, 65025.0, 16581375.0));
	e -= e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
	gl_FragData[0] = e;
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
uniform highp vec4 _LightPositionRange;
in highp vec3 xlv_WORLD;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	highp float d = min(length(xlv_WORLD - _LightPositionRange.xyz) * _LightPositionRange.w, 0.999);
	highp vec4 e = fract(d * vec4(1.0, 255.0, 65025.0, 16581375.0));
	e -= e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
	_glesFragData = e;
}
#endif
"
			}
		}
		Program "fp" {
			SubProgram "gles " { "!!GLES" }
			SubProgram "gles3 " { "!!GLES3" }
			SubProgram "gles " { Keywords { "SHADOWS_CUBE" } "!!GLES" }
			SubProgram "gles3 " { Keywords { "SHADOWS_CUBE" } "!!GLES3" }
		}
	}
}
Fallback Off
}
