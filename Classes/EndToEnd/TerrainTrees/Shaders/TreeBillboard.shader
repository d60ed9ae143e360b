// Test shader: a terrain LOD tree's billboard of the batch manager's vertices, in "_Color" when it
// was drawn in a batch and in "_AloneColor" when drawn alone. The asset vertex (uv0) spans the
// image from its lower-left corner; it is placed along the camera-facing tangent and up, by the
// asset's size in "_TreeSize0" and the tree's width and height scales, which a batch carries in
// uv1 and a lone billboard in "_InstanceData" (the other is zero). The batch material's values
// reach the program only as declared properties.
Shader "Test/TreeBillboard" {
Properties {
	_Color ("Batched colour", Color) = (1, 1, 1, 1)
	_AloneColor ("Alone colour", Color) = (1, 1, 1, 1)
	_TreeSize0 ("Size of the first member", Vector) = (0, 0, 0, 0)
	_InstanceData ("Instance", Vector) = (0, 0, 0, 0)
}
SubShader {
	Pass {
		Cull Off
		Program "vp" {
			SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
attribute highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _BillboardTangent;
uniform highp vec4 _TreeSize0;
uniform highp vec4 _InstanceData;
varying lowp float xlv_Batched;
void main() {
	highp vec4 instance = _glesMultiTexCoord1 + _InstanceData;
	xlv_Batched = _glesMultiTexCoord1.x > 0.0 ? 1.0 : 0.0;
	highp vec3 across = _BillboardTangent.xyz * ((_glesMultiTexCoord0.x - 0.5) * _TreeSize0.x * instance.x);
	highp vec3 up = vec3(0.0, (_glesMultiTexCoord0.y * _TreeSize0.y + _TreeSize0.z) * instance.y, 0.0);
	gl_Position = glstate_matrix_mvp * vec4(_glesVertex.xyz + across + up, 1.0);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform lowp vec4 _AloneColor;
varying lowp float xlv_Batched;
void main() {
	gl_FragData[0] = xlv_Batched > 0.5 ? _Color : _AloneColor;
}
#endif
"
			}
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
in highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _BillboardTangent;
uniform highp vec4 _TreeSize0;
uniform highp vec4 _InstanceData;
out lowp float xlv_Batched;
void main() {
	highp vec4 instance = _glesMultiTexCoord1 + _InstanceData;
	xlv_Batched = _glesMultiTexCoord1.x > 0.0 ? 1.0 : 0.0;
	highp vec3 across = _BillboardTangent.xyz * ((_glesMultiTexCoord0.x - 0.5) * _TreeSize0.x * instance.x);
	highp vec3 up = vec3(0.0, (_glesMultiTexCoord0.y * _TreeSize0.y + _TreeSize0.z) * instance.y, 0.0);
	gl_Position = glstate_matrix_mvp * vec4(_glesVertex.xyz + across + up, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform lowp vec4 _Color;
uniform lowp vec4 _AloneColor;
in lowp float xlv_Batched;
layout(location = 0) out mediump vec4 _glesFragData;
void main() {
	_glesFragData = xlv_Batched > 0.5 ? _Color : _AloneColor;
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
