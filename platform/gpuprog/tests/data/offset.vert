#version 120
// Moves every vertex by the uniform offset; passes the vertex colour on.
uniform vec4 offset;
attribute vec3 tangent;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex + vec4(offset.xyz, 0.0) + vec4(tangent, 0.0) * offset.w;
  gl_FrontColor = gl_Color;
}
