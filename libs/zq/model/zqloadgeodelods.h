// zqLoadGeodeLODs: loads a model and its lower-detail versions ("name_lod1.dof"
// .. "name_lod9.dof" beside it) through the library global's model manager,
// reading files missing on disk from the folder's archive, and links the
// levels into the base model's LOD table with their distances.
#pragma once

class QArchive;

// distances holds a near distance per level and refs a model-manager ref
// per level: 10 entries each with loadLevels, else 1. Both distances and
// the visibility distance are multiplied by the global LOD factor. The refs
// of the levels tried are set (0 for the one that failed); the caller
// releases them all together. False, with a warning, when the base model
// cannot be loaded.
bool zqLoadGeodeLODs(const char* path, QArchive* archive, const float* distances, float visibility,
                     int* refs, bool loadLevels);
