// Import of a skeleton, its skin weights and its key frames from ASE-style text, the companion
// of an ASE scene's meshes, into the structures of a .anim object. The text is outside input:
// every count it declares is checked against what it holds, every number against its table,
// and a file that does not agree is refused with a message and nothing filled.
//
// The text, words separated by white space (names may be quoted):
//   *FRAMERATE f        frames per second of the key times (default 30)
//   *VERTCOUNT n        vertices of the scene's mesh that the weights refer to (0..65536)
//   *INDEXCOUNT k       the number of *WEIGHT entries the file holds
//   *BONE { ... }       one bone, parents before their children:
//     *BONENAME "name"  *PARENTNAME "name" ("" or "NULL" for the root)
//     *POSXYZ x y z  *ROXYZW x y z w  *SCAXYZ x y z   the bone relative to its parent
//     *LENGTH l
//     *WEIGHT v w       vertex v follows this bone with weight w
//     *ANITIME frame  *ANIPOSXYZ x y z  *ANIROXYZW x y z w   one key, times rising
// Positions and rotations are in the scene's Z-up axes and come out Y-up, as the meshes do.
// Bones are rigid: a scale other than 1 is reported and not applied.
#pragma once

#include <vector>

#include "zq/anim/zqanim.h"

class DGeob;

// Reads the file into out (skeleton prepared, skin with one record per scene vertex and its
// shader arrays, one sequence of the keyed bones named after the file); false with a message,
// and out empty, when the text is refused.
bool ASEImportAnim(const char* path, DAnimObject* out);
// The same from text in memory; `name` names the sequence and the messages.
bool ASEReadAnim(const std::string& text, const char* name, DAnimObject* out);
// The skin of a mesh imported from the same scene: `corners` holds the scene vertex number of
// every mesh vertex (as the ASE mesh import gives it), so that each mesh vertex takes that
// vertex's bones and weights and its own position. False with a message when the numbers do
// not fit the skin or the mesh.
bool ASESkinForGeob(const DSkin& sceneSkin, const std::vector<int>& corners, const DGeob& geob,
                    DSkin* out);
