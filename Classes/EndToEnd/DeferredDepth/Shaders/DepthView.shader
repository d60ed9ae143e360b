// Test shader drawn after the opaque objects: the camera depth texture under each pixel as grey.
Shader "Test/DepthView" {
SubShader {
	Tags { "Queue" = "Transparent" }
	Pass {
		Cull Off
		ZTest Always
		ZWrite Off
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
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
void main() {
	highp float depth = texture2D(_CameraDepthTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
	gl_FragData[0] = vec4(depth, depth, depth, 1.0);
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
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	highp float depth = texture(_CameraDepthTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
	_glesFragData = vec4(depth, depth, depth, 1.0);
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
Fallback Off
}
