#version 120
// Paints the uniform colour; with CSM defined it paints green instead.
uniform vec4 Kd;
void main() {
#ifdef CSM
  gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0);
#else
  gl_FragColor = Kd;
#endif
}
