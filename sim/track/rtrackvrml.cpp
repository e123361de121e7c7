/*
 * Loads the objects of a track's geometry.ini into a node table, shows them in the world scene and
 * writes the table back. Load runs the base track first, then LoadObjects, the surface types,
 * CreateAABBTree and, at the end, the joints of the movable bodies. Entries 0 to nodeCount - 1 of
 * nodes are the state the methods share: AddNodes appends to them, RemoveNode closes the gap, and
 * the plug-in, save and shader methods walk them in order. A node carries either its own model or
 * a pointer to a movable object, which the movables list owns.
 */
#include "sim/track/rtrackvrml.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "naxo/core/qarchive.h"
#include "naxo/core/qdebug.h"
#include "sim/track/rmotionplugin.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qinfoiterator.h"
#include "naxo/core/qsystem.h"
#include "physics/pnewtonbody.h"
#include "physics/pnewtonworld.h"
#include "sim/track/ranimated.h"
#include "sim/track/rmovablebodylist.h"
#include "sim/track/rsurfacetype.h"
#include "world/worldgeodenode.h"
#include "world/worldscene.h"
#include "world/worldtransformationnode.h"
#include "zq/model/daabbtree.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dglobal.h"

namespace {

constexpr int kGlobalTrackLoadFlag = 1;
constexpr int kGLClamp = 0x2900;

// Cuts blanks at both ends: " pits.dof " has length 10, start stops at 1 and end at 9, which
// leaves "pits.dof". Text of blanks only becomes empty.
void Trim(qstring* s) {
  const char* text = s->cstr();
  int start = 0, end = s->GetLength();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (start < end && blank(text[start]))
    start++;
  while (end > start && blank(text[end - 1]))
    end--;
  if (start == 0 && end == s->GetLength()) return;
  *s = end > start ? qstring(text, start, end) : qstring("");
}

// Walks the group with the same GetNext arguments as the loop in LoadObjects, so the count matches
// the entries that loop visits. A missing group counts as 0.
int CountChildren(QInfo* info, const char* group) {
  if (!info->IsTree(group)) return 0;
  QInfoIterator it(info, group);
  qstring child;
  int n = 0;
  while (it.GetNext(&child, false))
    n++;
  return n;
}

// NaN or infinite vertices would give NaN ray casts and contacts.
bool HasFiniteVertices(DGeode* model) {
  for (int g = 0; g < model->GetGeobCount(); g++) {
    const DGeob* geob = model->GetGeob(g);
    // A missing geob or one without vertices holds nothing to test and doesn't make the model
    // fail.
    if (!geob || !geob->GetVertices()) continue;
    const float* v = geob->GetVertices();
    // A vertex is three floats in a row, so 10 vertices mean v[0] to v[29].
    for (int i = 0; i < 3 * geob->GetVertexCount(); i++)
      if (!std::isfinite(v[i])) return false;
  }
  return true;
}

// "pits_lod2" (extension cut): base "pits" and n = 2; false for any other name.
bool SplitLODName(const char* nodeName, qstring* base, int* n) {
  qstring name(nodeName);
  name.CutExtension();
  const char* text = name.cstr();
  const char* lod = std::strstr(text, "_lod");
  // "_lod" may also occur earlier in the name, so each occurrence is tried. In "a_lodge_lod1" the
  // first has no digits after it; the second gives base "a_lodge" and n = 1.
  while (lod) {
    const char* digits = lod + 4;
    const char* p = digits;
    while (*p >= '0' && *p <= '9')
      p++;
    // The digits must run to the end of the name, so "pits_lod2b" doesn't match. At most 8 digits
    // pass, which keeps the value within an int for atoi.
    if (p > digits && *p == 0 && p - digits < 9) {
      *base = qstring(text, 0, int(lod - text));
      if (lod == text) *base = "";
      *n = std::atoi(digits);
      return true;
    }
    lod = std::strstr(lod + 1, "_lod");
  }
  return false;
}

}  // namespace

RTrackVRML::RTrackVRML() : movables(std::make_unique<RMovableBodyList>()) {}

RTrackVRML::~RTrackVRML() {
  // The objects' bodies and joints go while the world they are in still exists.
  movables->Clear();
  // The tree points into the models' vertices: it goes first.
  castNodes.clear();
  // castRoot points at a node of collisionTree, so it is cleared before the tree is deleted.
  castRoot = nullptr;
  collisionTree.reset();
  trackBody.reset();
  for (auto& n : nodes)
    n.reset();
}

// Null means an index outside the table or a node without a model of its own, as movable nodes
// are; callers have to test for it.
DGeode* RTrackVRML::GetModel(int i) const {
  return i >= 0 && i < nodeCount && nodes[i] ? nodes[i]->model.get() : nullptr;
}

// Only reports the call; the answer is false whatever the geometry.
bool RTrackVRML::CollisionOBB() {
  qerr("RTrackVRML:CollisionOBB() is OBSOLETE; use AABBTree");
  return false;
}

int RTrackVRML::ReadObjectFlags(QInfo* info, const char* objectKey) {
  char key[512];
  snprintf(key, sizeof key, "%s.flags", objectKey);
  int f = info->GetInt(key, RTrackNode::kDefaultFlags);
  snprintf(key, sizeof key, "%s.movable", objectKey);
  // The key can add the movable bit but not take it away: with the bit already in flags, "movable"
  // set to false changes nothing.
  if (info->GetBool(key, false)) f |= RTrackNode::FLAG_MOVABLE;
  // The collide and surface bits select geometry for the static track, so an object that moves
  // must not carry them, even when the ini sets them.
  if (f & RTrackNode::FLAG_MOVABLE) {
    f &= ~(RTrackNode::FLAG_COLLIDE | RTrackNode::FLAG_SURFACE);
    qdbg("%s: movable\n", key);
  }
  return f;
}

bool RTrackVRML::IsPlainPluginName(const char* n) {
  // ".." is refused anywhere in the name, even inside it as in "a..b". With the separators refused
  // too, the path built from the name stays in the plug-in folder.
  if (!n || !*n || std::strstr(n, "..")) return false;
  for (const char* p = n; *p; p++)
    if (*p == '/' || *p == '\\' || *p == ':') return false;
  return true;
}

// Passes a row of gates: the name, the main ini's switch, the file, the load and the exports. Each
// failure warns and returns with the node untouched, so the object still loads, just without
// motion.
void RTrackVRML::LoadMotionPlugin(RTrackNode* node, const char* objectKey, const char* plugin) {
  qdbg("Motion plugin for %s: %s\n", objectKey, plugin);
  char path[1024];
  snprintf(path, sizeof path, "data/plugins/motion/%s.so", plugin);
  if (!IsPlainPluginName(plugin)) {
    qwarn("Track object %s: can't load motion plugin '%s'", objectKey, path);
    return;
  }
  // Plug-ins are code: they run only when the main ini turns them on.
  if (!GetMainIni() || !GetMainIni()->GetBool("plugins.motion.enable", false)) {
    qwarn("Track object %s: motion plugin '%s' not loaded (plugins.motion.enable is off)",
          objectKey, path);
    return;
  }
  const char* expanded = QExpandFilename(path);
  if (!QFileExists(expanded)) {
    qwarn("Track object %s: can't load motion plugin '%s'", objectKey, path);
    return;
  }
  auto motion = std::make_unique<RMotionPlugin>(objectKey);
  if (!motion->Load(expanded)) {
    qwarn("Track object %s: can't load motion plugin '%s'", objectKey, path);
    return;
  }
  if (!motion->ResolveExports()) {
    qwarn("Track obj %s: can't find all funcs in motion plugin '%s'", objectKey, path);
    return;
  }
  qdbg("  pinMotion loaded at %p\n", static_cast<void*>(motion.get()));
  node->motionPlugin = std::move(motion);
  // The record holds a bare pointer while the node owns the plug-in. It is read back from the node
  // because the move has left the local pointer null.
  node->motionRecord[1] = node->motionPlugin.get();
}

bool RTrackVRML::Load() {
  qdbg("RTrackVRML:Load()\n");
  if (!RTrack::Load()) {
    qdbg("RTrack:Load() failed\n");
    return false;
  }
  ApplySpecialToScene();
  // A world given by SetPhysicsWorld goes before the process's own. There may be neither; the
  // world size is then left alone and the movables get a null world.
  PNewtonWorld* world = physicsWorld ? physicsWorld : PNewtonWorld::GetInstance();
  if (world)
    world->SetWorldSize(DVector3(-100000, -10000, -100000), DVector3(100000, 10000, 100000));

  DGlobal* global = zqGetDGlobal();
  char dir[1024];
  // The search path is shared by the whole program, so it is emptied before this track's folders
  // go in and again after the objects are loaded. Skin 3 adds "<folder>/skin03" ahead of the track
  // folder.
  global->searchPath.Clear();
  snprintf(dir, sizeof dir, "%s/skin%02d", GetFolder().cstr(), GetSkin());
  global->searchPath.Add(dir);
  global->searchPath.Add(GetFolder().cstr());

  char path[1024];
  snprintf(path, sizeof path, "%s/%s", GetFolder().cstr(), "geometry.ini");
  {
    QInfo info(path);
    LoadObjects(&info);
  }
  global->searchPath.Clear();

  if (!LoadSurfaceTypes()) return false;
  // The result is kept rather than returned at once, so the movable bodies get their world and
  // joints even when the tree could not be made.
  const bool treeMade = CreateAABBTree();
  movables->SetPhysicsWorld(world);
  movables->RelinkJoints();
  return treeMade;
}

// Copies the values once, at load. Later changes to the special values reach the scene only
// through another call; without a scene nothing happens.
void RTrackVRML::ApplySpecialToScene() const {
  if (!worldScene) return;
  const RTrackSpecial& sv = GetSpecialValues();
  WorldFog& fog = worldScene->GetFog();
  for (int i = 0; i < 4; i++)
    fog.colour[i] = sv.fogColor[i];
  fog.mode = sv.fogMode;
  fog.density = sv.fogDensity;
  fog.start = sv.fogStart;
  fog.end = sv.fogEnd;
  WorldAtmosphere& air = worldScene->GetAtmosphere();
  air.rayleigh = sv.rayleigh;
  air.mie = sv.mie;
  air.sunIntensity = sv.atmosphereSunIntensity;
  air.exposure = sv.exposure;
  air.extinction = sv.extinctionFactor;
}

// One bad object doesn't fail the load: it is reported and skipped, and the result is true on
// every path. A progress callback that returns false ends the loop early, and the nodes added so
// far stay.
bool RTrackVRML::LoadObjects(QInfo* info) {
  char key[512];
  // These must be read before the objects, because an object without its own lod distances takes
  // them from here.
  for (int i = 0; i < RTrackNode::kLODs; i++) {
    snprintf(key, sizeof key, "objects.lod%d_z", i);
    lodDefaults[i] = info->GetFloat(key, 0);
  }
  const int total = CountChildren(info, "objects") + CountChildren(info, "shadows");
  DGlobal* global = zqGetDGlobal();
  // The flag and the wrap defaults are global state. They are set before the first model is
  // imported and stay in force after the return.
  global->flags |= kGlobalTrackLoadFlag;
  for (int& w : global->textureDefaults.wrap)
    w = kGLClamp;
  if (!info->IsTree("objects")) return true;

  QInfoIterator it(info, "objects");
  qstring objectKey;
  int loaded = 0;
  while (it.GetNext(&objectKey, false)) {
    loaded++;
    const char* okey = objectKey.cstr();
    auto node = std::make_unique<RTrackNode>();
    snprintf(key, sizeof key, "%s.file", okey);
    qstring fileName;
    info->GetString(key, &fileName, "");
    Trim(&fileName);
    // A skipped entry runs on to the end of the loop body instead of using continue, so that the
    // progress callback still hears of it.
    bool skip = fileName.IsEmpty();
    if (!skip && !QIsPathInside(fileName.cstr())) {
      qwarn("Geometry.ini %s.file (%s) leaves the track folder; not loaded", okey, fileName.cstr());
      skip = true;
    }
    if (!skip) {
      // The lower-case name is used from here on, for the disk, the archive and the saved list. On
      // a file system that tells case apart, the track's files must therefore have lower-case
      // names.
      fileName.ToLower();
      if (fileName.FindChar(' ') >= 0) {
        qerr("Geometry.ini %s.file (%s) contains a space, not allowed! Object may not be visible.",
             okey, fileName.cstr());
        skip = true;
      }
    }
    if (!skip) {
      node->file = fileName;
      node->flags = ReadObjectFlags(info, okey);
      for (int l = 0; l < RTrackNode::kLODs; l++) {
        snprintf(key, sizeof key, "%s.lod%d_z", okey, l);
        node->lodDistance[l] = info->GetFloat(key, lodDefaults[l]);
      }
      qstring motion;
      snprintf(key, sizeof key, "%s.motion", okey);
      info->GetString(key, &motion, "");
      if (motion.IsNotEmpty()) LoadMotionPlugin(node.get(), okey, motion.cstr());

      if (node->flags & RTrackNode::FLAG_MOVABLE) {
        RAnimated* object = LoadMovableBody(objectKey, info);
        if (!object) {
          qwarn("RTrack: can't load %s into scene graph", fileName.cstr());
        } else {
          // The name is the part after the last dot, "pits" for "objects.pits"; Save puts
          // "objects." in front of it again.
          const char* dot = std::strrchr(okey, '.');
          node->name = dot ? dot + 1 : okey;
          node->movable = object;
          // AddNodes deletes a node it refuses, but the node holds the movable object by a bare
          // pointer. The object is therefore still owned here and has to be deleted.
          if (!AddNodes(std::move(node))) delete object;
        }
        // The node has been moved away or is not wanted, so the static branch below must not run.
        skip = true;
      }
    }
    if (!skip) {
      const char* dot = std::strrchr(okey, '.');
      node->name = dot ? dot + 1 : okey;
      char modelPath[1024];
      snprintf(modelPath, sizeof modelPath, "%s/%s", GetFolder().cstr(), fileName.cstr());
      const char* expanded = QExpandFilename(modelPath);
      auto model = std::make_unique<DGeode>(expanded);
      bool ok = false;
      // A loose file goes before the archive. The archive is asked only when no such file exists,
      // not when a loose file fails to import.
      if (QFileExists(expanded)) {
        QFile f(expanded, QFile::READ);
        ok = f.IsOpen() && model->ImportDOF(&f);
      } else if (QArchive* ar = GetArchive()) {
        // Packed tracks name their members by track path or by the bare file name.
        std::unique_ptr<QFile> member(ar->OpenMember(modelPath));
        if (!member) member.reset(ar->OpenMember(fileName.cstr()));
        ok = member && model->ImportDOF(member.get());
      }
      if (ok && !HasFiniteVertices(model.get())) {
        qwarn("RTrack: %s has vertices that are no finite numbers; not loaded", modelPath);
        ok = false;
      } else if (!ok) {
        qwarn("RTrack: can't load %s into scene graph", modelPath);
      }
      if (!ok) {
        skip = true;
      } else {
        model->SetLODDistances(0, node->lodDistance[0]);
        // ShowInScene reads hasBoundingBox, so the flag has to be applied before that call.
        if (node->flags & RTrackNode::FLAG_NEVER_CULLED) node->hasBoundingBox = false;
        if (node->flags & RTrackNode::FLAG_OWN_TRANSFORM) node->transformName = "tf_track";
        node->model = std::move(model);
        node->motionRecord[2] = node->model.get();
        // This has to come before AddNodes, which takes the node over and leaves the local pointer
        // null.
        if (worldScene) ShowInScene(node.get(), modelPath);
        AddNodes(std::move(node));
      }
    }
    // The callback gets the number of entries left, not below 0. With 10 objects and no shadows it
    // gets 8 after the first, 0 after the ninth and, instead of -1, 0 again after the tenth.
    LoadProgressFn progress = GetLoadProgressCallback();
    if (progress &&
        !progress(total - loaded - 1 < 0 ? 0 : total - loaded - 1, total, fileName.cstr()))
      break;
  }
  return true;
}

void RTrackVRML::ShowInScene(RTrackNode* node, const char* path) {
  // The scene shows the model the track already holds for its collision, so
  // it is read once.
  node->geodeNode = std::make_unique<WorldGeodeNode>(worldScene, path);
  node->geodeNode->SetArchive(GetArchive());
  node->geodeNode->UseGeode(node->model.get(), path);
  if (!node->hasBoundingBox) node->geodeNode->ClearFlagsInTree(WorldNode::BOUNDING_BOX);
  WorldNode* parent = nullptr;
  // The transform node enters the scene first because the geode node is then added with it as
  // parent. Without the flag the geode is added with a null parent.
  if (node->flags & RTrackNode::FLAG_OWN_TRANSFORM) {
    node->transformNode = std::make_unique<WorldTransformationNode>(worldScene, "tf_track");
    node->transformNode->SetFlags(node->transformNode->GetFlags() | WorldNode::BOUNDING_BOX);
    node->transformNode->matrix.SetIdentity();
    node->transformNode->previousMatrix.SetIdentity();
    worldScene->AddNode(node->transformNode.get(), nullptr);
    parent = node->transformNode.get();
  }
  worldScene->AddNode(node->geodeNode.get(), parent);
  node->geodeNode->UpdateBounds();
}

// Takes two kinds of node: one with a movable object, which also joins the movables list, and one
// with a model, which gets its centre, radius and flags here. A node with neither is dropped and
// still counts as success.
bool RTrackVRML::AddNodes(std::unique_ptr<RTrackNode> node) {
  if (node && node->movable) {
    // The object holds the model; the node names it for the editor and the writer.
    if (nodeCount >= kMaxNodes) {
      qwarn("RTrackVRML:AddNodes(); out of nodes");
      return false;
    }
    // An object that is already in the list is not added again.
    if (movables->Find(node->movable) < 0 && !movables->AddMovableBody(node->movable))
      return false;
    nodes[nodeCount++] = std::move(node);
    return true;
  }
  if (!node || !node->model) return true;
  if (nodeCount >= kMaxNodes) {
    qwarn("RTrackVRML:AddNodes(); out of nodes");
    return false;
  }
  DGeode* model = node->model.get();
  const DBox box = model->GetBoundingBox();
  node->center = (box.min + box.max) * 0.5f;
  node->radius = box.GetRadius();
  for (int m = 0; m < model->GetMaterialCount(); m++)
    if (DMaterial* mat = model->GetMaterial(m)) mat->SetFlags(2 | 4);
  model->SetModelFlags(2 | 4);
  for (int g = 0; g < model->GetGeobCount(); g++) {
    DGeob* geob = model->GetGeob(g);
    if (!geob) continue;
    if (node->flags & RTrackNode::FLAG_GEOB_FLAG4) geob->SetFlag(4);
    if (node->flags & RTrackNode::FLAG_GEOB_FLAG8) geob->SetFlag(8);
  }
  nodes[nodeCount++] = std::move(node);
  return true;
}

bool RTrackVRML::RemoveNode(int i) {
  if (i < 0 || i >= nodeCount) return false;
  // The list drops the object before the node that points to it goes.
  if (nodes[i]->movable) movables->RemoveObject(nodes[i]->movable);
  nodes[i].reset();
  // Later nodes move down by one, so indices held elsewhere change: removing 1 of 5 turns 2, 3 and
  // 4 into 1, 2 and 3. The order stays, and the table keeps no gaps, which the loops over
  // nodeCount rely on.
  for (int k = i; k + 1 < nodeCount; k++)
    nodes[k] = std::move(nodes[k + 1]);
  nodeCount--;
  return true;
}

void RTrackVRML::PaintNode(int i) {
  if (i < 0 || i >= nodeCount || !nodes[i]->model) return;
  nodes[i]->model->SetModelFlags(4);
  nodes[i]->model->Paint();
}

void RTrackVRML::RunMotionPlugins(int simTimeMs) {
  for (int i = 0; i < nodeCount; i++) {
    RTrackNode* node = nodes[i].get();
    if (!node->motionPlugin) continue;
    // The model pointer in the record is set afresh before each call, so the plug-in sees the
    // model the node holds now.
    node->motionRecord[2] = node->model.get();
    node->motionPlugin->Execute(node->motionRecord, simTimeMs);
  }
}

bool RTrackVRML::Save() {
  // Without a plain folder name nothing is written at all, not even the base track's tables.
  if (!QIsPlainName(GetFolderName().cstr())) return false;
  // A failure here doesn't stop the geometry from being written; it only shows in the result at
  // the end.
  const bool tablesSaved = RTrack::Save();
  char path[1024], tempPath[1100];
  snprintf(path, sizeof path, "%s/%s", GetFolder().cstr(), "geometry.ini");
  // The new file is written beside the old one and renamed over it, so a failed write never
  // loses the track's geometry list.
  snprintf(tempPath, sizeof tempPath, "%s.new", path);
  // A leftover of an earlier save would be read in as content, and its keys would make PathExists
  // below number the objects wrongly.
  QRemoveFile(tempPath);
  bool ok;
  {
    QInfo info(tempPath, QInfo::QUIET);
    char key[600];
    for (int i = 0; i < nodeCount; i++) {
      const RTrackNode* node = nodes[i].get();
      qstring base;
      int n = 0;
      // A detail-level node gets no entry of its own but sets distances on its base object.
      // "pits_lod2" writes objects.pits.lod2_z = 750; "pits_lod1" writes lod1_z = 500 and also
      // lod0_z = 250.
      if (SplitLODName(node->name.cstr(), &base, &n)) {
        snprintf(key, sizeof key, "objects.%s", node->name.cstr());
        info.Delete(key);
        snprintf(key, sizeof key, "objects.%s.lod%d_z", base.cstr(), n);
        info.SetFloat(key, float(n + 1) * 250);
        if (n == 1) {
          snprintf(key, sizeof key, "objects.%s.lod0_z", base.cstr());
          info.SetFloat(key, 250);
        }
        continue;
      }
      qstring keyName = node->name;
      snprintf(key, sizeof key, "objects.%s", keyName.cstr());
      // Equal names get a number so that no entry overwrites another: three nodes called "pits"
      // are saved as "pits", "pits0" and "pits1".
      for (int k = 0; info.PathExists(key); k++) {
        char numbered[512];
        snprintf(numbered, sizeof numbered, "%s%d", node->name.cstr(), k);
        keyName = numbered;
        snprintf(key, sizeof key, "objects.%s", keyName.cstr());
      }
      snprintf(key, sizeof key, "objects.%s.file", keyName.cstr());
      info.SetString(key, node->file);
      snprintf(key, sizeof key, "objects.%s.flags", keyName.cstr());
      info.SetInt(key, node->flags);
      if ((node->flags & RTrackNode::FLAG_MOVABLE) && node->movable) {
        snprintf(key, sizeof key, "objects.%s", keyName.cstr());
        SaveMovableBody(node->movable, qstring(key), &info);
      }
    }
    // An empty list still replaces the old file.
    if (!info.IsModified()) info.SetString("objects", "");
    ok = info.Write();
  }
  // The rename runs only after a successful write, and after the block above has destroyed the
  // QInfo on the new file.
  if (!ok || std::rename(tempPath, path) != 0) {
    qwarn("RTrackVRML:Save(); can't write '%s'; the old file is kept", path);
    QRemoveFile(tempPath);
    return false;
  }
  return tablesSaved;
}

bool RTrackVRML::GenerateShaderFile(QFile* out) const {
  std::string text =
      ";\n; Template shader file (generated by RTrackVRML)\n;\n\n;\n; Vertex/fragment "
      "templates\n;\n";
  auto writeTemplate = [&text](const char* templateName, const char* vs, const char* fs) {
    text += templateName;
    text += "\n{\n  vertex_shader\n  {\n    file=";
    text += vs;
    text += "\n  }\n  fragment_shader\n  {\n    file=";
    text += fs;
    text += "\n  }\n}\n";
  };
  writeTemplate("vf_standard", "standard_v.cg", "standard_f.cg");
  writeTemplate("vf_standard_transparent", "standard_v.cg", "standard_transparent_f.cg");
  text += "\n;\n; Tovik shaders\n;\n";
  if (out->Write(text.data(), int(text.size())) != int(text.size())) return false;
  std::set<std::string> written;
  for (int i = 0; i < nodeCount; i++) {
    const DGeode* model = nodes[i]->model.get();
    if (!model) continue;
    for (int m = 0; m < model->GetMaterialCount(); m++) {
      const DMaterial* mat = model->GetMaterial(m);
      if (!mat) continue;
      const std::string matName = mat->GetName().cstr();
      // Models often share material names; the set lets each name be written once across the whole
      // track.
      if (written.count(matName)) continue;
      const bool full = int(written.size()) >= kMaxRememberedShaders;
      if (full)
        qwarn(
            "RTrackVRML:GenerateShaderFile(); too many shaders to remember; outputting some "
            "multiple times");
      // A name is remembered only after its shader was written, so a failed write is tried again
      // with the next material of that name. Once the set is full, new names are still written but
      // no longer remembered.
      if (mat->WriteShader(out) && !full) written.insert(matName);
    }
  }
  return true;
}
