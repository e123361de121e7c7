#version 120
// Transforms by the matrix the renderer hands over; passes the colour on.
uniform mat4 modelViewProj;
void main() {
  gl_Position = modelViewProj * gl_Vertex;
  gl_FrontColor = gl_Color;
}
