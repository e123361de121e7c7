#version 120
// Two matrices of an array and a plain one: their x translations as red,
// green and blue.
uniform mat4 pair[2];
uniform mat4 single;
void main() {
  gl_FragColor = vec4(pair[0][3].x, pair[1][3].x, single[3].x, 1.0);
}
