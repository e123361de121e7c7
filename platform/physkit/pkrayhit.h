// The answer of a ray cast against a collision shape: where along the ray it
// hit, the surface normal there and the face attribute of the tree face.
#pragma once

struct PkRayHit {
  float fraction = 1;           // 0 at the start point, 1 at the end point
  float normal[3] = {0, 1, 0};  // unit normal of the face that was hit
  int faceAttribute = 0;        // tree faces; 0 for other shapes
  int faceIndex = -1;           // triangle index inside a tree
};
