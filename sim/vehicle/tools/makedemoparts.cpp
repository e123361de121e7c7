// Writes the demo car's part models into data/cars/tovik_r1: the wheels (a dark tyre with a
// yellow marker on its tread, so that its turning shows), the brake discs, the steering wheel,
// the brake, head and reverse lamps, the helmet, and the driver figure with its skeleton, skin
// and clips (driver.anim: steering, and the right arm's shift up and down). Everything in car
// coordinates (x sideways, y up, z forward) except the wheel parts, which are centred on their
// axle (x), and the helmet, centred on its own origin. Run from the repository root.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zq/anim/zqanim.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"

namespace {

struct Mesh {
  std::vector<float> xyz, normals, uv;
  std::vector<std::uint16_t> idx;
  int Vertex(float x, float y, float z, float nx, float ny, float nz) {
    xyz.insert(xyz.end(), {x, y, z});
    normals.insert(normals.end(), {nx, ny, nz});
    uv.insert(uv.end(), {0, 0});
    return static_cast<int>(xyz.size() / 3) - 1;
  }
  void Quad(const float* a, const float* b, const float* c, const float* d, const float* n) {
    const int i0 = Vertex(a[0], a[1], a[2], n[0], n[1], n[2]);
    const int i1 = Vertex(b[0], b[1], b[2], n[0], n[1], n[2]);
    const int i2 = Vertex(c[0], c[1], c[2], n[0], n[1], n[2]);
    const int i3 = Vertex(d[0], d[1], d[2], n[0], n[1], n[2]);
    for (int i : {i0, i1, i2, i0, i2, i3})
      idx.push_back(static_cast<std::uint16_t>(i));
  }
  void Box(float cx, float cy, float cz, float hx, float hy, float hz) {
    float v[8][3];
    for (int i = 0; i < 8; i++) {
      v[i][0] = cx + ((i & 1) ? hx : -hx);
      v[i][1] = cy + ((i & 2) ? hy : -hy);
      v[i][2] = cz + ((i & 4) ? hz : -hz);
    }
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int f = 0; f < 6; f++)
      Quad(v[faces[f][0]], v[faces[f][1]], v[faces[f][2]], v[faces[f][3]], n[f]);
  }
  // A tube about the x axis from angle a0 to a1 (radians), its tread and (closed) its sides.
  void Cylinder(float r, float hw, int segments, float a0, float a1, bool sides) {
    for (int s = 0; s < segments; s++) {
      const float t0 = a0 + (a1 - a0) * static_cast<float>(s) / static_cast<float>(segments);
      const float t1 = a0 + (a1 - a0) * static_cast<float>(s + 1) / static_cast<float>(segments);
      const float y0 = r * std::cos(t0), z0 = r * std::sin(t0);
      const float y1 = r * std::cos(t1), z1 = r * std::sin(t1);
      const float tm = (t0 + t1) / 2;
      const float n[3] = {0, std::cos(tm), std::sin(tm)};
      const float a[3] = {-hw, y0, z0}, b[3] = {hw, y0, z0}, c[3] = {hw, y1, z1},
                  d[3] = {-hw, y1, z1};
      Quad(a, b, c, d, n);
      if (!sides) continue;
      const float o[3] = {hw, 0, 0}, o2[3] = {-hw, 0, 0};
      const float px[3] = {1, 0, 0}, nx[3] = {-1, 0, 0};
      Quad(o, o, c, b, px);
      Quad(o2, a, d, o2, nx);
    }
  }
};

DMaterial* Material(const char* name, float r, float g, float b, float emit = 0) {
  auto* m = new DMaterial();
  m->SetName(name);
  m->SetAmbient(r * 0.3f, g * 0.3f, b * 0.3f, 1);
  m->SetDiffuse(r, g, b, 1);
  m->SetSpecular(0.2f, 0.2f, 0.2f, 1);
  m->SetEmission(r * emit, g * emit, b * emit, 1);
  m->SetShininess(10);
  return m;
}

void AddGeob(DGeode* model, const Mesh& mesh, int material) {
  auto* geob = new DGeob(model);
  const int n = static_cast<int>(mesh.xyz.size() / 3);
  geob->SetMaterialIndex(material);
  geob->SetVertices(mesh.xyz.data(), n);
  geob->SetNormals(mesh.normals.data(), n);
  geob->SetTexCoords(mesh.uv.data(), n);
  geob->SetIndices(mesh.idx.data(), static_cast<int>(mesh.idx.size()));
  // One triangle list; DOF bursts count index positions times corners per polygon.
  geob->AddBurst(0, 3 * static_cast<int>(mesh.idx.size()), 0, 3);
  model->AddGeob(geob);
}

bool Write(const std::string& folder, const char* file, DGeode& model) {
  const std::string path = folder + "/" + file;
  if (!model.ExportDOF(path.c_str())) {
    std::fprintf(stderr, "makedemoparts: can't write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

bool OneMaterialModel(const std::string& folder, const char* file, const Mesh& mesh,
                      DMaterial* material) {
  DGeode model(file);
  model.AddMaterial(material);
  AddGeob(&model, mesh, 0);
  return Write(folder, file, model);
}

DAnimKey* Key(float t, const DQuat& q) {
  auto* k = new DAnimKey();
  k->time = t;
  k->rotation = q;
  return k;
}

DQuat Turn(float degrees, float ax, float ay, float az) {
  DQuat q;
  q.FromAxisAngle(DVector3(ax, ay, az), degrees / 57.29578f);
  return q;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "data/cars/tovik_r1";
  const float kPi = 3.14159265f;
  bool ok = true;
  {
    // Tyre of radius 0.313 and width 0.205 with a yellow marker over a third of its tread.
    DGeode wheel("wheel.dof");
    wheel.AddMaterial(Material("tyre", 0.12f, 0.12f, 0.12f));
    wheel.AddMaterial(Material("marker", 0.95f, 0.85f, 0.05f, 0.8f));
    Mesh tyre, marker;
    tyre.Cylinder(0.313f, 0.1025f, 24, 0, 2 * kPi, true);
    marker.Cylinder(0.316f, 0.1035f, 6, 0, 2 * kPi / 3, false);
    AddGeob(&wheel, tyre, 0);
    AddGeob(&wheel, marker, 1);
    ok = Write(folder, "wheel.dof", wheel) && ok;
  }
  {
    Mesh disc;
    disc.Cylinder(0.2f, 0.012f, 16, 0, 2 * kPi, true);
    ok = OneMaterialModel(folder, "brake.dof", disc, Material("disc", 0.5f, 0.5f, 0.52f)) && ok;
  }
  {
    // Rim of radius 0.18 as eight short bars and a bar across, facing the driver (along z).
    Mesh steer;
    for (int i = 0; i < 8; i++) {
      const float a = 2 * kPi * static_cast<float>(i) / 8;
      steer.Box(0.18f * std::cos(a), 0.18f * std::sin(a), 0, 0.035f, 0.035f, 0.015f);
    }
    steer.Box(0, 0, 0, 0.17f, 0.02f, 0.01f);
    ok = OneMaterialModel(folder, "steer.dof", steer, Material("leather", 0.1f, 0.1f, 0.1f)) &&
         ok;
  }
  {
    const struct {
      const char* file;
      float x, y, z;
      float r, g, b;
    } lamps[] = {{"lamp_brake_l.dof", 0.62f, 0.45f, -1.86f, 1, 0.05f, 0.05f},
                 {"lamp_brake_r.dof", -0.62f, 0.45f, -1.86f, 1, 0.05f, 0.05f},
                 {"lamp_head_l.dof", 0.6f, 0.2f, 1.96f, 1, 1, 0.85f},
                 {"lamp_head_r.dof", -0.6f, 0.2f, 1.96f, 1, 1, 0.85f},
                 {"lamp_reverse_l.dof", 0.4f, 0.45f, -1.86f, 1, 1, 1},
                 {"lamp_reverse_r.dof", -0.4f, 0.45f, -1.86f, 1, 1, 1}};
    for (const auto& l : lamps) {
      Mesh m;
      m.Box(l.x, l.y, l.z, 0.1f, 0.04f, 0.01f);
      ok = OneMaterialModel(folder, l.file, m, Material("lamp", l.r, l.g, l.b, 1)) && ok;
    }
  }
  {
    Mesh helmet;
    // Round its own origin: the car places it at pilot.helmet.pos and tilts it.
    helmet.Box(0, 0, 0, 0.12f, 0.13f, 0.13f);
    ok = OneMaterialModel(folder, "helmet.dof", helmet, Material("helmet", 0.95f, 0.95f, 0.95f)) &&
         ok;
  }
  {
    // The driver in the right-hand seat: torso and neck on the root bone, each arm on its own
    // bone turning at the shoulder.
    Mesh body;
    body.Box(0.35f, 0.35f, -0.40f, 0.18f, 0.25f, 0.12f);  // torso
    body.Box(0.35f, 0.64f, -0.40f, 0.05f, 0.05f, 0.05f);  // neck
    const int torsoVertices = static_cast<int>(body.xyz.size() / 3);
    body.Box(0.53f, 0.50f, -0.18f, 0.05f, 0.05f, 0.18f);  // left arm, to the wheel's rim
    const int leftEnd = static_cast<int>(body.xyz.size() / 3);
    body.Box(0.17f, 0.50f, -0.18f, 0.05f, 0.05f, 0.18f);  // right arm
    const int n = static_cast<int>(body.xyz.size() / 3);
    ok = OneMaterialModel(folder, "driver.dof", body, Material("suit", 0.1f, 0.2f, 0.7f)) && ok;

    DAnimObject o;
    o.skeleton = std::make_unique<DSkeleton>();
    auto* root = new DBone("torso", nullptr);
    root->bind.m[12] = 0.35f;
    root->bind.m[13] = 0.35f;
    root->bind.m[14] = -0.40f;
    root->world = root->bind;
    root->SetLength(0.5f);
    o.skeleton->SetRoot(root);
    const float shoulders[2][3] = {{0.53f, 0.55f, -0.36f}, {0.17f, 0.55f, -0.36f}};
    const char* names[2] = {"arm_l", "arm_r"};
    DBone* arms[2];
    for (int a = 0; a < 2; a++) {
      arms[a] = root->AddChild(names[a]);
      arms[a]->SetTrack(a);
      arms[a]->SetLength(0.36f);
      for (int k = 0; k < 3; k++) {
        arms[a]->bind.m[12 + k] = shoulders[a][k];
        arms[a]->local.m[12 + k] = shoulders[a][k] - root->bind.m[12 + k];
      }
      arms[a]->world = arms[a]->bind;
    }
    o.skeleton->Prepare();
    o.skin = std::make_unique<DSkin>();
    o.skin->Allocate(n);
    for (int i = 0; i < n; i++) {
      for (int k = 0; k < 3; k++)
        o.skin->GetVertex(i)->position[k] = body.xyz[static_cast<size_t>(3 * i + k)];
      DBone* bone = i < torsoVertices ? root : i < leftEnd ? arms[0] : arms[1];
      o.skin->AddInfluence(i, bone, 1);
    }
    o.skin->BuildShaderArrays();
    o.animation = std::make_unique<DAnimation>();
    // Steering: 2 s from full left lock to full right lock; both arms roll about the column.
    auto* steer = new DAnimSequence("steer");
    steer->SetLength(2);
    for (int a = 0; a < 2; a++) {
      auto* t = new DAnimTrack();
      t->AddKey(Key(0, Turn(30, 0, 0, 1)));
      t->AddKey(Key(1, DQuat()));
      t->AddKey(Key(2, Turn(-30, 0, 0, 1)));
      steer->SetTrack(t, a);
    }
    o.animation->AddSequence(steer);
    // Shifts: the right arm pushes the lever forward (up) or pulls it back (down).
    const struct {
      const char* name;
      float degrees;
    } shifts[] = {{"shift_up", -25}, {"shift_down", 25}};
    for (const auto& s : shifts) {
      auto* seq = new DAnimSequence(s.name);
      seq->SetLength(0.4f);
      auto* t = new DAnimTrack();
      t->AddKey(Key(0, DQuat()));
      t->AddKey(Key(0.4f, Turn(s.degrees, 1, 0, 0)));
      seq->SetTrack(t, 1);
      o.animation->AddSequence(seq);
    }
    const std::string anim = folder + "/driver.anim";
    if (!zqSaveAnim(anim.c_str(), o)) {
      std::fprintf(stderr, "makedemoparts: can't write %s\n", anim.c_str());
      ok = false;
    } else {
      std::printf("%s: %d bones, %d skinned vertices, %d clips\n", anim.c_str(),
                  o.skeleton->GetBoneCount(), n, o.animation->GetSequenceCount());
    }
  }
  return ok ? 0 : 1;
}
