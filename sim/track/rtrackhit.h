// RTrackHit: the result record of a track ray cast. Each wheel owns one and keeps it from one cast
// to the next: the last triangle it names is tested first by the following cast.
#pragma once

#include "zq/math/dvector3.h"

class DAABBNode;
class DAABBPoly;
class DMaterial;
class RSurfaceType;

struct RTrackHit {
  enum { FLAG_SPLINE = 1 };

  const DAABBNode* startNode = nullptr;  // subtree to search; null for the whole tree
  DVector3 position;
  float distance = 0;  // set to 1 only when no surface was found
  int flags = 0;
  bool found = false;  // the last cast hit a triangle
  DVector3 normal{0, 1, 0};
  DVector3 lateral;  // spline hits: right edge - left edge
  DVector3 tangent;  // spline hits: left edge's derivative along the track
  float t = 0, u = 0, v = 0;
  DMaterial* material = nullptr;
  RSurfaceType* surface = nullptr;
  int splineTriangle = -1;
  DAABBPoly* lastTriangle = nullptr;
  // The track's tree that lastTriangle and startNode belong to; another one makes the cast
  // forget them.
  int treeGeneration = 0;
};
