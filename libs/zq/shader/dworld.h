// DWorld: the flat render list of a scene: one object per mesh of every
// model added, each paired with the DShader it is drawn with; the shaders read
// from the scene's shader files; and the scene's shadow volumes. The world
// scene registers it with the library global, so that models loaded
// afterwards find their shaders by name. Owns its objects, shaders and culler;
// the models and shadow volumes stay their owners'. Rendering thread only.
#pragma once

#include <memory>

#include "naxo/core/qobject.h"
#include "zq/math/dbox.h"
#include "zq/math/dvector3.h"

class DCuller;
class DGeob;
class DGeode;
class DShader;
class DShadowVolume;
class DWorldObject;

class DWorld : public QObject {
 public:
  static constexpr int kMaxObjects = 10000;
  static constexpr int kMaxShadowVolumes = 1000;
  static constexpr int kMaxShaders = 10000;
  static constexpr int kMaxGroups = 1000;
  enum { GROUP_HIDDEN = 0x1 };
  using ProgressCallback = void (*)(int index, int total, const char* text);
  using MaterialResolver = int (*)(const char* name);

  DWorld();
  ~DWorld() override;
  DWorld(const DWorld&) = delete;
  DWorld& operator=(const DWorld&) = delete;

  const char* GetClassName() const override { return "DWorld"; }

  // One object per geob; the last object made, or null.
  DWorldObject* Add(DGeode* model);
  // The world owns the shader once it is stored; false (and the caller keeps
  // it) when the list is full.
  bool AddShader(DShader* shader);
  bool AddShadowVolume(DShadowVolume* volume);
  // Forgets every volume (their owner deletes them).
  void ClearShadowVolumes();
  DShader* FindShader(const char* name) const;
  bool LoadShaders(const char* path);
  void ResetShaders();
  // Deletes the file shaders; their slots stay, empty. Objects and the
  // listed models' materials that used them have no shader afterwards.
  void DeleteShaders();
  // Deletes every object and shader, and clears the shader pointers that the
  // listed models' materials hold to them (the models must still exist).
  // The destructor deletes the same without touching the models.
  void Clear();
  void Remove(DGeode* model);
  void SortByShader();
  void HideGroup(int group);
  void ShowGroup(int group);
  bool IsGroupHidden(int group) const;
  void Cull(const DVector3& camera, int level);
  void DbgPrintShaders() const;
  void DbgPrintObjects() const;

  int GetObjectCount() const { return objectCount; }
  // Null outside 0 .. count - 1.
  DWorldObject* GetObject(int i) const;
  int GetShaderCount() const { return shaderCount; }
  // Null outside the list and for deleted slots.
  DShader* GetShader(int i) const;
  int GetShadowVolumeCount() const { return shadowVolumeCount; }
  DShadowVolume* GetShadowVolume(int i) const;
  int GetVertexTotal() const { return vertexTotal; }
  int GetTriangleTotal() const { return triangleTotal; }
  float GetLODScale() const { return lodScale; }
  void SetLODScale(float s) { lodScale = s; }
  void SetProgressCallback(ProgressCallback cb) { progress = cb; }
  void SetMaterialResolver(MaterialResolver r) { resolver = r; }
  DCuller* GetCuller() const { return culler; }

  // Small accessors of the renderer.
  static float GetGeobRadius(const DGeob* geob);
  static const DVector3& GetGeobCenter(const DGeob* geob);
  static const DBox& GetGeobBox(const DGeob* geob);
  static const DVector3& GetModelCenter(const DGeode* model);

 private:
  // Clears every material pointer of the models in the list that points at
  // a shader for which doomed() says true.
  template <class Fn>
  void ForgetShaders(Fn doomed);
  void DeleteObject(int index);
  void DeleteLists();

  std::unique_ptr<DWorldObject*[]> objects;
  int objectCount = 0;
  std::unique_ptr<DShadowVolume*[]> shadowVolumes;
  int shadowVolumeCount = 0;
  std::unique_ptr<DShader*[]> shaders;
  int shaderCount = 0;
  DCuller* culler = nullptr;
  std::unique_ptr<int[]> groupFlags;
  float lodScale = 1.0f;
  int vertexTotal = 0;
  int triangleTotal = 0;
  ProgressCallback progress = nullptr;
  MaterialResolver resolver = nullptr;
};
