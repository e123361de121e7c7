#version 120
// The surface colour the renderer hands over.
uniform vec4 Kd;
void main() {
  gl_FragColor = Kd;
}
