// Offline model tools: rewrite a loaded model in place before it is saved
// again (merge bursts of one material, merge equal vertices, drop unused
// vertices and materials, renumber vertices by first use). None of them
// refreshes bounding boxes, normals or tangents; each checks the geob's
// indices and bursts first and leaves a geob it cannot trust unchanged.
#pragma once

class DGeob;
class DGeode;
class DMatrix3;

int DGeobMergeVertices(DGeob* geob);
int DGeobPackIndices(DGeob* geob);
void DGeobSortVertices(DGeob* geob);
// False (and nothing changed) when a or b is not a vertex of the geob.
bool DGeobSwapVertices(DGeob* geob, int a, int b);
int DGeobOptimizeBursts(DGeob* geob);
void DGeobTriangulate(DGeob* geob);

int DGeodeOptimizeBursts(DGeode* model);
int DGeodeMergeVertices(DGeode* model);
int DGeodePackIndices(DGeode* model);
void DGeodeSortVertices(DGeode* model);
void DGeodeTriangulate(DGeode* model);
int DGeodeOptMaterials(DGeode* model);
// Bursts, vertices, packing, sorting, then materials; returns the materials
// dropped.
int DGeodeOptimize(DGeode* model);
void DGeodeGenerateNormals(DGeode* model);
void DGeodeTransformNormals(DGeode* model, const DMatrix3& m);
