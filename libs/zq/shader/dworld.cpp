/*
 * Keeps the scene's flat list of drawable objects, one per usable geob, and the table of shaders
 * they draw with. LoadShaders fills the table by name, Add turns a model into objects and takes or
 * makes a shader for each, SortByShader puts them in drawing order, and Cull marks which ones the
 * camera needs. Table shaders belong to the world, while a shader made in Add belongs to one
 * object. Materials hold plain pointers to both kinds, so Clear, Remove and DeleteShaders erase
 * those pointers before deleting the shaders.
 */
#include "zq/shader/dworld.h"

#include "zq/texture/zqshaderhooks.h"

#include <strings.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qinfonode.h"
#include "naxo/core/qstring.h"
#include "zq/camera/dculler.h"
#include "zq/math/dmatrix4.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/shader/dshader.h"
#include "zq/shader/dshaderloader.h"
#include "zq/shader/dworldobject.h"
#include "zq/texture/dglobal.h"

namespace {

using ShaderSet = std::unordered_set<const DShader*>;

// Sub-materials nest one level in practice; the bound keeps a damaged
// model from recursing without end.
constexpr int kMaxMaterialDepth = 8;

// Only shaders in the doomed set are detached; a material using another shader keeps it. Depth
// starts at 0, so nine levels are visited at most.
void ForgetInMaterial(DMaterial* m, const ShaderSet& doomed, int depth) {
  if (!m || depth > kMaxMaterialDepth) return;
  if (m->GetShader() && doomed.count(m->GetShader())) m->SetShader(nullptr);
  for (int i = 0; i < m->GetSubMaterialCount(); i++)
    ForgetInMaterial(m->GetSubMaterial(i), doomed, depth + 1);
}

void ForgetInModel(DGeode* model, const ShaderSet& doomed) {
  if (!model || doomed.empty()) return;
  for (int i = 0; i < model->GetMaterialCount(); i++)
    ForgetInMaterial(model->GetMaterial(i), doomed, 0);
}

// The models the objects draw; neighbouring objects mostly share one, which
// is then cleared once.
void ForgetInObjectModels(DWorldObject* const* objects, int count, const ShaderSet& doomed) {
  DGeode* lastModel = nullptr;
  for (int i = 0; i < count; i++) {
    DGeode* model = objects[i]->geob ? objects[i]->geob->GetModel() : nullptr;
    // The starting null also skips objects without a model. Only direct neighbours are compared:
    // in the order A, B, A the first model is cleared twice, which changes nothing.
    if (model == lastModel) continue;
    ForgetInModel(model, doomed);
    lastModel = model;
  }
}

// The model itself and its lower-detail versions.
bool IsModelOrLOD(const DGeode* candidate, DGeode* model) {
  // Without this test a missing model would match an empty detail level.
  if (!candidate) return false;
  if (candidate == model) return true;
  for (int l = 1; l < DGeode::kMaxLODs; l++) {
    if (model->GetLODModel(l) == candidate) return true;
  }
  return false;
}

}  // namespace

// The arrays are allocated at full size and zeroed, and never grow; the Add methods refuse entries
// beyond the limits. The hooks are set anew by each world, but findShader gets its world as an
// argument, so it is not tied to the one built last.
DWorld::DWorld()
    : objects(new DWorldObject*[kMaxObjects]()),
      shadowVolumes(new DShadowVolume*[kMaxShadowVolumes]()),
      shaders(new DShader*[kMaxShaders]()),
      culler(new DCuller()),
      groupFlags(new int[kMaxGroups]()) {
  SetName("DWorld");
  // Materials of the model library find their shaders through these.
  DShaderHooks hooks;
  hooks.findShader = [](const DWorld* w, const char* shaderName) {
    return w->FindShader(shaderName);
  };
  hooks.firstTexture = [](const DShader* shader) { return shader->GetFirstTexture(); };
  hooks.shaderFlags = [](const DShader* shader) { return shader->flags; };
  zqSetShaderHooks(hooks);
}

DWorld::~DWorld() {
  // The models may be gone before their world: the destructor deletes the
  // lists without following the objects' geobs to their materials.
  DeleteLists();
  delete culler;
}

DWorldObject* DWorld::GetObject(int i) const {
  return i >= 0 && i < objectCount ? objects[i] : nullptr;
}

DShader* DWorld::GetShader(int i) const {
  return i >= 0 && i < shaderCount ? shaders[i] : nullptr;
}

DShadowVolume* DWorld::GetShadowVolume(int i) const {
  return i >= 0 && i < shadowVolumeCount ? shadowVolumes[i] : nullptr;
}

// Returns the object of the model's final geob, or null when that geob was skipped or the list is
// full. Objects added before that stay in the world, so null does not mean that nothing was added.
DWorldObject* DWorld::Add(DGeode* model) {
  if (!model) return nullptr;
  DWorldObject* last = nullptr;
  for (int i = 0; i < model->GetGeobCount(); i++) {
    if (objectCount >= kMaxObjects) {
      qwarn("DShaderRender:Add(geode) overflow");
      return nullptr;
    }
    DGeob* geob = model->GetGeob(i);
    last = nullptr;
    if (!geob || geob->GetBurstCount() < 1) {
      qwarn("DWorld:Add(geode %s); no bursts for geob %d", model->GetName(), i);
      qwarn("No material for geob %d (geode %p)", i, static_cast<void*>(model));
      continue;
    }
    // The material of the first burst alone decides the shader for the whole geob.
    DMaterial* m = geob->GetBurstMaterial(geob->GetBurstMaterialIndex(0));
    if (!m) {
      qwarn("No material for geob %d (geode %p)", i, static_cast<void*>(model));
      continue;
    }
    auto* object = new DWorldObject();
    object->geob = geob;
    if (m->GetShader()) {
      object->shader = m->GetShader();
    } else {
      if (!m->GetTexture(0)) {
        qwarn("No texture for geob %d (geode %s)", i, model->GetName());
        m->AddStubTexture();
      }
      auto* shader = new DShader();
      shader->CreateFromMaterial(m);
      object->shader = shader;
      object->ownership |= DWorldObject::OWNS_SHADER;
      // Later geobs with this material now find the shader and borrow it. With two geobs on one
      // material, the first object gets OWNS_SHADER and the second does not, so the shader has a
      // single owner.
      m->SetShader(shader);
    }
    objects[objectCount++] = object;
    vertexTotal += geob->GetVertexCount();
    triangleTotal += geob->GetIndexCount() / 3;
    last = object;
  }
  return last;
}

// On true the world takes ownership and deletes the shader later; on false it stays with the
// caller, which is why LoadShaders deletes it itself.
bool DWorld::AddShader(DShader* shader) {
  if (!shader) return false;
  if (shaderCount >= kMaxShaders) {
    qwarn("DShaderRender:Add(shader) overflow");
    return false;
  }
  shaders[shaderCount++] = shader;
  return true;
}

bool DWorld::AddShadowVolume(DShadowVolume* volume) {
  if (shadowVolumeCount >= kMaxShadowVolumes) {
    qwarn("DWorld:Add(shadowVolume) overflow, max=%d", kMaxShadowVolumes);
    return false;
  }
  shadowVolumes[shadowVolumeCount++] = volume;
  return true;
}

// Only forgets the pointers; the volumes are not deleted, here or in the destructor, and stay with
// whoever made them.
void DWorld::ClearShadowVolumes() {
  for (int i = 0; i < shadowVolumeCount; i++)
    shadowVolumes[i] = nullptr;
  shadowVolumeCount = 0;
}

DShader* DWorld::FindShader(const char* shaderName) const {
  if (!shaderName) return nullptr;
  // Names are made lower case from paths that may hold capitals (the folder
  // the data lives in), so they compare without case.
  for (int i = 0; i < shaderCount; i++) {
    // DeleteShaders leaves null slots behind, hence the first test. If two shaders share a name,
    // the one with the lower index is found.
    if (shaders[i] && strcasecmp(shaders[i]->GetName(), shaderName) == 0) return shaders[i];
  }
  return nullptr;
}

// Returns false only for a null path; a file without entries, or shaders that no longer fit in the
// table, still give true. The texture pool flag stays set afterwards.
bool DWorld::LoadShaders(const char* path) {
  if (!path) return false;
  DGlobal* g = zqGetDGlobal();
  g->flags |= DGlobal::USE_TEXTURE_POOL;

  std::string prefix = path;
  size_t cut = prefix.find_last_of("/\\");
  prefix = cut == std::string::npos ? std::string() : prefix.substr(0, cut + 1);
  if (!prefix.empty()) {
    // The search starts before the trailing slash to find the last folder's name. A folder
    // starting with "skin" is dropped because MakeShaderName puts its own skin part in front:
    // "data/skin1/a.ini" gives "data/skin1/", start is 5, and "data/" remains.
    size_t before = prefix.find_last_of("/\\", prefix.size() - 2);
    size_t start = before == std::string::npos ? 0 : before + 1;
    if (prefix.compare(start, 4, "skin") == 0) prefix.resize(start);
  }

  QInfo info(path);
  QInfoNode* root = info.FindNode("");
  int total = 0;
  for (QInfoNode* n = root ? root->GetFirstChild() : nullptr; n; n = n->GetNext()) {
    if (!n->IsComment() && !n->IsDeleted()) total++;
  }
  DShaderLoader loader;
  loader.SetMaterialResolver(resolver);
  int index = 0;
  for (QInfoNode* n = root ? root->GetFirstChild() : nullptr; n; n = n->GetNext()) {
    if (n->IsComment() || n->IsDeleted()) continue;
    // Numbered before the name test, to match total, which also counts entries that are not
    // shaders. If the second of three entries is no shader, progress reports 1 of 3 and then 3 of
    // 3.
    int i = index++;
    const char* entry = n->GetName();
    if (!entry || std::strncmp(entry, "shader_", 7) != 0) continue;
    qstring shaderName;
    DShaderLoader::MakeShaderName(entry, prefix.c_str(), &shaderName);
    DShader* shader = FindShader(shaderName.cstr());
    if (shader) {
      // A known shader is reset and filled again in place, so objects and materials that point to
      // it stay valid across a reload.
      shader->Reset();
    } else {
      shader = new DShader();
      if (!AddShader(shader)) {
        delete shader;
        continue;
      }
    }
    loader.Parse(&info, entry, shader, prefix.c_str());
    if (progress) {
      char text[256];
      std::snprintf(text, sizeof text, "Shader %d of %d (%s)", i + 1, total, entry + 7);
      progress(i, total, text);
    }
  }
  return true;
}

void DWorld::ResetShaders() {
  for (int i = 0; i < shaderCount; i++) {
    if (shaders[i]) shaders[i]->Reset();
  }
}

// The slots become null but shaderCount stays, so indices keep their meaning and code walking the
// table must expect null. Shaders owned by objects are not in the table and survive.
void DWorld::DeleteShaders() {
  ShaderSet doomed;
  for (int i = 0; i < shaderCount; i++) {
    if (shaders[i]) doomed.insert(shaders[i]);
  }
  // Objects and materials that drew with a deleted shader have none now.
  for (int i = 0; i < objectCount; i++) {
    DWorldObject* o = objects[i];
    if (!o->OwnsShader() && doomed.count(o->shader)) o->shader = nullptr;
  }
  ForgetInObjectModels(objects.get(), objectCount, doomed);
  for (int i = 0; i < shaderCount; i++) {
    delete shaders[i];
    shaders[i] = nullptr;
  }
}

// Closes the gap by shifting, which keeps the sorted order: with five objects, deleting index 1
// moves 2, 3 and 4 down and clears slot 4. The index is not checked, so it must be below
// objectCount.
void DWorld::DeleteObject(int index) {
  delete objects[index];
  for (int j = index; j + 1 < objectCount; j++)
    objects[j] = objects[j + 1];
  objects[--objectCount] = nullptr;
}

// Does not touch geobs or materials, so it works when the models are already gone. When they live
// on, use Clear, or their materials keep pointers to deleted shaders.
void DWorld::DeleteLists() {
  for (int i = 0; i < objectCount; i++) {
    delete objects[i];
    objects[i] = nullptr;
  }
  objectCount = 0;
  for (int i = 0; i < shaderCount; i++) {
    delete shaders[i];
    shaders[i] = nullptr;
  }
  shaderCount = 0;
  vertexTotal = 0;
  triangleTotal = 0;
}

void DWorld::Clear() {
  // Collected before anything is deleted, since the owned shaders can be reached only through
  // their objects.
  ShaderSet doomed;
  for (int i = 0; i < shaderCount; i++) {
    if (shaders[i]) doomed.insert(shaders[i]);
  }
  for (int i = 0; i < objectCount; i++) {
    if (objects[i]->OwnsShader()) doomed.insert(objects[i]->shader);
  }
  ForgetInObjectModels(objects.get(), objectCount, doomed);
  DeleteLists();
}

void DWorld::Remove(DGeode* model) {
  if (!model) return;
  // Only shaders owned by the removed objects are doomed; table shaders outlive the model, and its
  // materials may keep them.
  ShaderSet doomed;
  for (int i = 0; i < objectCount; i++) {
    DWorldObject* o = objects[i];
    if (o->OwnsShader() && o->geob && IsModelOrLOD(o->geob->GetModel(), model))
      doomed.insert(o->shader);
  }
  ForgetInModel(model, doomed);
  for (int l = 1; l < DGeode::kMaxLODs; l++)
    ForgetInModel(model->GetLODModel(l), doomed);
  // The index stays put after a deletion, because the next object has moved into that slot;
  // advancing would skip it.
  for (int i = 0; i < objectCount;) {
    DWorldObject* o = objects[i];
    if (o->geob && IsModelOrLOD(o->geob->GetModel(), model))
      DeleteObject(i);
    else
      i++;
  }
}

void DWorld::SortByShader() {
  // Compare gives a consistent order, so a standard sort may use it; objects
  // without a shader go last.
  std::stable_sort(objects.get(), objects.get() + objectCount,
                   [](const DWorldObject* a, const DWorldObject* b) {
                     // When a shader is missing, a comes first only if it has one and b does not.
                     // Two objects without shaders compare equal, as the sort requires, and keep
                     // their order.
                     if (!a->shader || !b->shader) return a->shader && !b->shader;
                     return DShader::DrawsBefore(*a->shader, *b->shader);
                   });
}

void DWorld::HideGroup(int group) {
  if (group < 0 || group >= kMaxGroups) {
    qwarn("DWorld:HideGroup(%d) out of range", group);
    return;
  }
  groupFlags[group] |= GROUP_HIDDEN;
}

void DWorld::ShowGroup(int group) {
  if (group < 0 || group >= kMaxGroups) {
    qwarn("DWorld:ShowGroup(%d) out of range", group);
    return;
  }
  groupFlags[group] &= ~GROUP_HIDDEN;
}

// A group number out of range counts as visible, so an object with such a number is never hidden
// this way.
bool DWorld::IsGroupHidden(int group) const {
  return group >= 0 && group < kMaxGroups && (groupFlags[group] & GROUP_HIDDEN) != 0;
}

// Must run again whenever the camera, a transform or a group changes, as the result is stored in
// each object. Objects rejected by group or level keep their old distances.
void DWorld::Cull(const DVector3& camera, int level) {
  culler->Update();
  for (int i = 0; i < objectCount; i++) {
    DWorldObject* o = objects[i];
    DGeob* geob = o->geob;
    if (!geob || IsGroupHidden(o->group) || level < o->minLevel) {
      o->SetCulled();
      continue;
    }
    DGeode* model = geob->GetModel();
    DVector3 modelCentre = model ? model->GetCenter() : geob->GetCenter();
    DVector3 geobCentre = geob->GetCenter();
    if (o->transform) {
      o->transform->ProjectPoint(modelCentre, modelCentre);
      o->transform->ProjectPoint(geob->GetCenter(), geobCentre);
    }
    // Measured from the model's centre, so geobs sharing a model and transform switch detail
    // together. lodScale stretches this distance only; geobDistance stays in world units.
    o->modelDistance = camera.Distance(modelCentre) * lodScale;
    o->geobDistance = camera.Distance(geobCentre);
    bool culled = false;
    // Near is inclusive and far exclusive, so ranges that meet never draw both levels. With ranges
    // 0 to 50 and 50 to 200, a distance of 25 and a lodScale of 2 give 50, which selects the
    // second.
    if (model && (o->modelDistance < model->GetLODNear() || o->modelDistance >= model->GetLODFar()))
      culled = true;
    else if (o->transform)
      culled = culler->TestSphere(geobCentre, geob->GetRadius()) < 0;
    else
      culled = culler->ClassifyBox(geob->GetStoredBox()) < 0;
    if (culled)
      o->SetCulled();
    else
      o->ClearCulled();
  }
}

void DWorld::DbgPrintShaders() const {
  qdbg("DWorld shaders (count=%d):\n", shaderCount);
  for (int i = 0; i < shaderCount; i++)
    qdbg("shader %d: %s\n", i, shaders[i] ? shaders[i]->GetName() : "(deleted)");
  qdbg("---\n");
}

void DWorld::DbgPrintObjects() const {
  qdbg("DWorld objects (count=%d):\n", objectCount);
  for (int i = 0; i < objectCount; i++) {
    const DGeob* geob = objects[i]->geob;
    const DGeode* model = geob ? geob->GetModel() : nullptr;
    qdbg("obj %d: %s\n", i, model ? model->GetName() : "");
  }
  qdbg("---\n");
}

// This and the three accessors below use their argument without a null test, so the caller must
// check it first, as Cull does.
float DWorld::GetGeobRadius(const DGeob* geob) {
  return geob->GetRadius();
}

const DVector3& DWorld::GetGeobCenter(const DGeob* geob) {
  return geob->GetCenter();
}

const DBox& DWorld::GetGeobBox(const DGeob* geob) {
  return geob->GetStoredBox();
}

const DVector3& DWorld::GetModelCenter(const DGeode* model) {
  return model->GetCenter();
}
