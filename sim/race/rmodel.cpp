/*
 * Reads one model from ini keys, hangs it in the scene and works out the matrix that lays it
 * between two points. Load has to run first: it finds the file, adjusts the geometry, and turns
 * the from and to keys into pointers that may lead straight into the car's wheels or suspensions.
 * Update reads through those pointers afresh on each call, so the placement follows moving parts
 * without a new lookup. Skin writes positions into the mesh that Load picked, and returns false
 * for a model without an animation.
 */
#include "sim/race/rmodel.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"
#include "world/worldgeodenode.h"
#include "world/worldscene.h"
#include "world/worldtransformationnode.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodemanager.h"

// Both pointers start on this object's own members, so a member-wise copy would still point into
// the source object.
RModel::RModel(RCar* c, int f) : car(c), flags(f), from(&point), to(&point2) {}

RModel::~RModel() {
  // The node goes before its transformation.
  geodeNode.reset();
  tform.reset();
}

namespace {

bool Exists(const std::string& p) {
  // With an error code the call does not throw; a path that can't be examined counts as absent.
  std::error_code ec;
  return std::filesystem::exists(p, ec);
}

// Every level of detail of a geode.
template <typename F>
void EachLevel(DGeode* g, F f) {
  for (int i = 0; i < DGeode::kMaxLODs && g; i++) {
    DGeode* level = i == 0 ? g : g->GetLODModel(i);
    if (!level) break;
    f(level);
  }
}

}  // namespace

bool RModel::Load(const QInfo* info, const char* prefix, const char* name, WorldScene* scene,
                  WorldNode* parent, const char* folder) {
  if (!info || !scene) return false;
  if (!name) name = "model";
  char key[256];
  // Each call overwrites the same buffer, so a returned key holds until the next call. The
  // zero-scale warning below prints the key that was read last.
  auto k = [&](const char* word) {
    std::snprintf(key, sizeof key, "%s.%s.%s", prefix, name, word);
    return key;
  };
  info->GetString(k("file"), &fileName, "");
  if (fileName.IsEmpty()) return false;
  float distances[10];
  for (int d = 0; d < 10; d++) {
    char w[16];
    std::snprintf(w, sizeof w, "lod%d_z", d);
    distances[d] = info->GetFloat(k(w), 0);
  }
  path = std::string(folder ? folder : ".") + "/" + fileName.cstr();
  // Without a car the search goes on through data/models, then the folder's dofs directory, and
  // ends with the bare file name.
  if (!car && !Exists(path)) {
    const std::string models = std::string("data/models/") + fileName.cstr();
    const std::string dofs = std::string(folder ? folder : ".") + "/dofs/" + fileName.cstr();
    path = Exists(models) ? models : Exists(dofs) ? dofs : std::string(fileName.cstr());
  }
  // A file another model loaded first is shared with its first scale and offset.
  DGeodeManager* manager = zqGetGeodeManager();
  // Asked before node->Load, so that the answer is about earlier loads and not this one.
  firstUser = manager->Find(path.c_str()) == 0;
  auto node = std::make_unique<WorldGeodeNode>(scene, name);
  if (!node->Load(path.c_str(), distances, false) || !node->GetGeode()) {
    qwarn("RModel:Load(); can't load '%s'", path.c_str());
    return false;
  }
  DGeode* geode = node->GetGeode();
  float sc[3] = {1, 1, 1};
  offset = DVector3();
  if (firstUser) {
    const char* axes[3] = {"scale.x", "scale.y", "scale.z"};
    for (int i = 0; i < 3; i++) {
      sc[i] = info->GetFloat(k(axes[i]), 1);
      if (sc[i] == 0)
        qwarn("%s is 0; scaling with zero means making the object invisible.", key);
    }
    offset = DVector3(info->GetFloat(k("offset.x"), 0), info->GetFloat(k("offset.y"), 0),
                      info->GetFloat(k("offset.z"), 0));
  }
  // With NO_NODES the geode is held but not added to the scene, and tform stays null; Hide and
  // Show then do nothing.
  if (!(flags & NO_NODES)) {
    tform = std::make_unique<WorldTransformationNode>(scene, "tform");
    scene->AddNode(tform.get(), parent);
    geodeNode = std::move(node);
    scene->AddNode(geodeNode.get(), tform.get());
  } else {
    geodeNode = std::move(node);
  }

  qstring text;
  info->GetString(k("from"), &text, "");
  if (!text.IsEmpty()) {
    flags |= PLACED;
    if (car)
      from = ResolvePoint(text.cstr());
    else
      qwarn("RModel: 'from' specified without car present");
  }
  float v[3] = {0, 0, 0};
  info->GetFloats(k("from_offset"), 3, v, 0);
  fromOffset = DVector3(v[0], v[1], v[2]);
  if (info->GetBool(k("from_rotate"), false)) flags |= FROM_ROTATE;
  info->GetString(k("to"), &text, "");
  if (!text.IsEmpty()) {
    flags |= PLACED;
    if (car)
      to = ResolvePoint(text.cstr());
    else
      qwarn("RModel: 'to' specified without car present");
  }
  v[0] = v[1] = v[2] = 0;
  info->GetFloats(k("to_offset"), 3, v, 0);
  toOffset = DVector3(v[0], v[1], v[2]);
  if (info->GetBool(k("to_rotate"), false)) flags |= TO_ROTATE;
  if (info->GetBool(k("fit"), false)) flags |= FIT;
  scale = info->GetFloat(k("scale"), 1);

  // The skeleton animation beside the model file.
  std::string animPath = path;
  const size_t dot = animPath.find_last_of('.');
  const size_t slash = animPath.find_last_of('/');
  // A dot inside a folder name is no extension: "cars/v1.2/body" becomes "cars/v1.2/body.anim",
  // while "cars/body.dof" becomes "cars/body.anim".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    animPath.erase(dot);
  animPath += ".anim";
  if (Exists(animPath) && zqLoadAnim(animPath.c_str(), &anim) && anim.skin) {
    DGeob* geob = geode->GetGeobCount() > 0 ? geode->GetGeob(0) : nullptr;
    // The skin must have one entry for each vertex of the first geob; a skin of another size is
    // not used.
    if (geob && geob->GetVertexCount() == anim.skin->GetCount()) {
      skinnedGeob = geob;
      // The other levels of detail get the plain offset and scale.
      EachLevel(geode, [&](DGeode* level) {
        if (level == geode) return;
        for (int i = 0; i < level->GetGeobCount(); i++) {
          level->GetGeob(i)->TranslateVertices(offset.x, offset.y, offset.z);
          level->GetGeob(i)->ScaleVertices(sc[0], sc[1], sc[2]);
        }
      });
      anim.skeleton->Translate(offset);
      return true;
    }
    anim = DAnimObject();
    return false;
  }
  anim = DAnimObject();
  // Shared geometry must be changed once, or a second model would move it again. The offset comes
  // before the scale: with offset.x 1 and scale.x 2, a vertex at x 3 ends at (3 + 1) * 2 = 8.
  if (firstUser) {
    EachLevel(geode, [&](DGeode* level) {
      for (int i = 0; i < level->GetGeobCount(); i++) {
        level->GetGeob(i)->TranslateVertices(offset.x, offset.y, offset.z);
        level->GetGeob(i)->ScaleVertices(sc[0], sc[1], sc[2]);
      }
    });
  }
  return true;
}

bool RModel::Skin() {
  if (!skinnedGeob || !anim.skin) return false;
  return zqSkinGeob(*anim.skin, skinnedGeob);
}

void RModel::Hide() {
  if (tform) tform->Hide();
}

void RModel::Show() {
  if (tform) tform->Show();
}

// For a wheel or suspension the result points at the car's live position, so it is valid only as
// long as that part exists. Numbers that are left out stay 0: "1 2" gives (1, 2, 0).
const DVector3* RModel::ResolvePoint(const char* text) {
  if (!car) return &point;
  auto index = [&](const char* rest) {
    int n = rest[0] - '0';
    if (rest[0] < '0' || rest[0] > '9' || n > 7) {
      qwarn("RModel: from or to '%s' out of range 0..%d", text, 8);
      n = 0;
    }
    return n;
  };
  if (std::strncmp(text, "wheelpos", 8) == 0) return &car->GetWheel(index(text + 8))->centre;
  if (std::strncmp(text, "susppos", 7) == 0)
    return &car->GetSuspension(index(text + 7))->position;
  float v[3] = {0, 0, 0};
  std::sscanf(text, "%f %f %f", &v[0], &v[1], &v[2]);
  point = DVector3(v[0], v[1], v[2]);
  return &point;
}

namespace {

DVector3 Offset(const RCar* car, const DVector3& o, bool rotate) {
  if (!rotate || !car || car->GetWheelCount() < 2) return o;
  // The offset turns about the y axis with the steering of wheel 1. At a quarter turn c is 0 and s
  // is 1, so (1, 0, 0) becomes (0, 0, -1).
  const float a = car->GetWheel(1)->steerAngle;
  const float c = std::cos(a), s = std::sin(a);
  return DVector3(c * o.x + s * o.z, o.y, c * o.z - s * o.x);
}

DVector3 Normal(const DVector3& v) {
  DVector3 n = v;
  // A zero vector stays zero; normalizing it would divide by its length.
  if (n.SquaredLength() > 0) n.Normalize();
  return n;
}

}  // namespace

DVector3 RModel::GetFromPoint() const {
  return *from + Offset(car, fromOffset, (flags & FROM_ROTATE) != 0);
}

DVector3 RModel::GetToPoint() const {
  return *to + Offset(car, toOffset, (flags & TO_ROTATE) != 0);
}

void RModel::Update() {
  placement.SetIdentity();
  if (!(flags & PLACED) || !car) return;
  const DVector3 F = GetFromPoint(), T = GetToPoint();
  const DVector3 d = T - F;
  // Y points from the to point back to the from point, and Z is square to it in the xy plane. With
  // F at the origin and T at (0, -2, 0), Y is (0, 1, 0), Z is (-1, 0, 0) and X is (0, 0, 1); FIT
  // makes Y (0, 2, 0). The scale too acts on Y alone, so the model's thickness stays the same.
  DVector3 Y = Normal(d) * -1.0f;
  const DVector3 Z = Normal(DVector3(-Y.y, Y.x, 0));
  const DVector3 X = Normal(DVector3(Y.y * Z.z - Y.z * Z.y, Y.z * Z.x - Y.x * Z.z,
                                     Y.x * Z.y - Y.y * Z.x));
  if (flags & FIT) Y = Y * std::sqrt(d.SquaredLength());
  Y = Y * scale;
  const DVector3 rows[3] = {X, Y, Z};
  for (int r = 0; r < 3; r++) {
    placement.Set(r, 0, rows[r].x);
    placement.Set(r, 1, rows[r].y);
    placement.Set(r, 2, rows[r].z);
  }
  placement.m[12] = F.x;
  placement.m[13] = F.y;
  placement.m[14] = F.z;
}
