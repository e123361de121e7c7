#version 120
void main() {
  gl_FragColor = notDeclared;
}
