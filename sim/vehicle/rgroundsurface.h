// RGroundSurface: what a wheel needs to know of the surface under it: grip, rolling resistance,
// loose-surface drag, bumps and the road node it lies on. The track fills it from its surface
// types; a flat test ground hands out one fixed record.
#pragma once

class RPerlin2D;

struct RGroundSurface {
  float frictionFactor = 1.0f;           // multiplies the tyre forces
  float rollingResistanceFactor = 1.0f;  // multiplies the rolling torque
  float dragCoefficient = 0.0f;          // loose-surface drag, 0 for none
  float bumpAmplitude = 0.0f;            // m
  float steerNoise = 0.0f;               // force-feedback noise of the surface
  int type = 0;                          // surface type byte; 5 = globally bumped
  int roadNode = -1;                     // road node number, -1 when off the road
  float roadLateral = 0.5f;              // on a road node: 0 at the left edge, 1 at the right
  float roadAlong = 0.0f;                // on a road node: fraction of the node's length
  const RPerlin2D* noise = nullptr;      // road roughness by position; null for none
};
