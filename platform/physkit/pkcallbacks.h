// The function types through which the physics kit calls back into its users:
// forces, material pairs, polygon iteration and tree serialisation. Every
// callback gets back the user pointer it was registered with.
#pragma once

#include <cstddef>

class PkBody;
class PkContactJoint;

// Collects the external force and torque of one body for the coming step
// (PkBody::AddForce / AddTorque). The kit adds no gravity of its own.
using PkForceCallback = void (*)(PkBody* body, float dt);
// Broad-phase overlap of two bodies of a material pair; 0 skips the pair for
// this step.
using PkOverlapCallback = int (*)(void* pairUser, PkBody* body0, PkBody* body1);
// Runs once per step for every pair of touching bodies of a material pair,
// before the solver; it may change the contacts' elasticity and friction.
using PkContactProcessCallback = void (*)(PkContactJoint& joint, float dt, void* pairUser);
// One polygon: vertexCount points of three floats each (packed), and the
// face attribute (tree faces; 0 for other shapes).
using PkPolygonCallback = void (*)(void* user, int vertexCount, const float* vertices,
                                   int faceAttribute);
// Serialisation: write one block / read exactly size bytes; false on failure.
using PkWriteCallback = bool (*)(void* user, const void* data, size_t size);
using PkReadCallback = bool (*)(void* user, void* data, size_t size);
