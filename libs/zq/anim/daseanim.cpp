/*
 * Turns the text of an exported scene into a skeleton, a skin and one animation sequence, all or
 * nothing. Reader::Read gathers the words into plain records and checks them; Reader::Build then
 * makes the objects and relies on the indexes and parent order checked before, so it must run
 * second. The caller's object is emptied at the start and filled only after both succeed.
 * ASESkinForGeob is a separate step that spreads the scene-wide skin over the vertices of one
 * mesh.
 */
#include "zq/anim/daseanim.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "naxo/core/qdebug.h"
#include "zq/model/dgeob.h"
#include "zq/model/dtextwords.h"

namespace {

// Checked before the skin is allocated, so a huge count in the text is refused instead of
// requested as memory.
constexpr int kMaxSceneVertices = 65536;
constexpr float kMaxFrameRate = 1000;

// The time stays in frames until Build, because *FRAMERATE may follow the bones in the text.
struct Key {
  float frame = 0;
  DVector3 translation{0, 0, 0};
  DQuat rotation;
};

// One *BONE block as read; an empty parent marks the root.
struct BoneText {
  std::string name, parent;
  DVector3 position{0, 0, 0};
  DQuat rotation;
  float length = 0;
  std::vector<Key> keys;
};

// The bone is a position in Reader::bones, and Build keeps its own list in the same order.
struct Weight {
  int vertex;
  float weight;
  int bone;
};

// Reads the text; every problem is reported once through fail().
class Reader {
 public:
  Reader(const std::string& text, const char* name) : file(name ? name : "") {
    words.SetText(text);
  }

  // Acts on the top-level words it knows and passes over the rest. The checks after the loop need
  // the whole text, since any bone may add weights.
  bool Read() {
    std::string w;
    while (words.Next(&w)) {
      if (w == "*FRAMERATE") {
        if (!Number(&frameRate, "*FRAMERATE")) return false;
        if (frameRate <= 0 || frameRate > kMaxFrameRate)
          return Fail("frame rate %g outside 0..%g", double(frameRate), double(kMaxFrameRate));
      } else if (w == "*VERTCOUNT") {
        if (vertexCount >= 0) return Fail("a second *VERTCOUNT");
        if (!words.NextInt(&vertexCount)) return Fail("*VERTCOUNT without a number");
        if (vertexCount < 0 || vertexCount > kMaxSceneVertices)
          return Fail("%d vertices outside 0..%d", vertexCount, kMaxSceneVertices);
      } else if (w == "*INDEXCOUNT") {
        if (indexCount >= 0) return Fail("a second *INDEXCOUNT");
        if (!words.NextInt(&indexCount) || indexCount < 0)
          return Fail("*INDEXCOUNT without a count");
      } else if (w == "*BONE") {
        if (!Bone()) return false;
      }
    }
    if (bones.empty()) return Fail("no bones");
    // Without an *INDEXCOUNT the number stays -1 and the weights are not counted against it.
    if (indexCount >= 0 && indexCount != static_cast<int>(weights.size()))
      return Fail("*INDEXCOUNT %d but %d *WEIGHT entries", indexCount,
                  static_cast<int>(weights.size()));
    return true;
  }

  // Builds into local owners and moves them to out after the last check, so an early return leaves
  // out untouched.
  bool Build(DAnimObject* out, const char* sequenceName) {
    auto skeleton = std::make_unique<DSkeleton>();
    std::vector<DBone*> made;
    for (const BoneText& b : bones) {
      DMatrix4 placement;
      placement.FromQuat(b.rotation);
      placement.AddTranslation(b.position);
      DBone* bone = nullptr;
      if (b.parent.empty()) {
        bone = new DBone(b.name.c_str(), nullptr);
        // The root carries the whole skeleton's placement in its bind matrix.
        bone->bind = placement;
        skeleton->SetRoot(bone);
      } else {
        // The parent is already in the list, since Bone() accepts only a parent that was read
        // earlier.
        DBone* parent = made[index.at(b.parent)];
        bone = parent->AddChild(b.name.c_str());
        if (!bone)
          return Fail("bone %s: its parent %s has %d children already", b.name.c_str(),
                      b.parent.c_str(), static_cast<int>(DBone::MAX_CHILDREN));
        bone->local = placement;
        // Needs the parent's finished bind matrix, which the file order provides. Without
        // rotations, a child 2 along x under a parent at 5 along x binds at 7.
        parent->bind.MultiplyInto(bone->bind, placement);
      }
      bone->world = bone->bind;
      bone->SetLength(b.length);
      made.push_back(bone);
    }
    skeleton->Prepare();

    auto skin = std::make_unique<DSkin>();
    // A missing *VERTCOUNT, still -1, counts as no vertices and leaves the skin unallocated.
    const int count = vertexCount > 0 ? vertexCount : 0;
    if (count > 0 && !skin->Allocate(count)) return Fail("no memory for %d vertices", count);
    for (const Weight& w : weights)
      skin->AddInfluence(w.vertex, made[static_cast<size_t>(w.bone)], w.weight);
    // Only vertices with a weight: a vertex whose weights are all 0 keeps them.
    for (int v = 0; v < count; v++) {
      const DSkinVertex* r = skin->GetVertex(v);
      if (r->weights[0] + r->weights[1] + r->weights[2] + r->weights[3] > 0)
        skin->NormalizeWeights(v);
    }
    skin->BuildShaderArrays();

    std::unique_ptr<DAnimation> animation;
    auto sequence = std::make_unique<DAnimSequence>(sequenceName);
    // Numbers the keyed bones only: if just bones 0 and 2 have keys, they get tracks 0 and 1, and
    // each bone is told its number below.
    int track = 0;
    float last = 0;
    for (size_t i = 0; i < bones.size(); i++) {
      if (bones[i].keys.empty()) continue;
      // Tested before the track is made, because the sequence refuses tracks once 99 slots are in
      // use and would leave this one without an owner.
      if (track >= DAnimSequence::MAX_TRACKS - 1)
        return Fail("more than %d keyed bones", DAnimSequence::MAX_TRACKS - 1);
      auto* t = new DAnimTrack();
      for (const Key& k : bones[i].keys) {
        auto* key = new DAnimKey();
        // Frame 15 at a rate of 30 becomes 0.5 seconds.
        key->time = k.frame / frameRate;
        key->translation = k.translation;
        key->rotation = k.rotation;
        t->AddKey(key);
        if (key->time > last) last = key->time;
      }
      sequence->SetTrack(t, track);
      made[i]->SetTrack(track++);
    }
    // With no keyed bone the animation stays null and the unused sequence is freed on return.
    if (track > 0) {
      sequence->SetLength(last);
      animation = std::make_unique<DAnimation>();
      animation->SetFrameTime(1 / frameRate);
      animation->AddSequence(sequence.release());
    }
    out->skeleton = std::move(skeleton);
    out->skin = std::move(skin);
    out->animation = std::move(animation);
    return true;
  }

 private:
  // Returns false so that a check can report and leave in one statement. A message longer than 511
  // characters is cut. The attribute counts the hidden this as argument 1, which makes the format
  // argument 2.
  __attribute__((format(printf, 2, 3))) bool Fail(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    qwarn("ASEImportAnim(%s): %s; nothing imported", file.c_str(), text);
    return false;
  }

  bool Number(float* v, const char* what) {
    if (!words.NextFloat(v)) return Fail("%s without a number", what);
    return true;
  }
  // Swaps the axes while reading: 1 2 3 in the text becomes 1, 3, -2.
  bool Vector(DVector3* out, const char* what) {
    float x, y, z;
    if (!Number(&x, what) || !Number(&y, what) || !Number(&z, what)) return false;
    *out = DVector3(x, z, -y);  // Z-up to Y-up, as the scene's meshes
    return true;
  }
  // Reads x, y, z, w and scales them to length 1. The numbers 0 0 2 2 have a length of about 2.83
  // and give a w of 0.71 and, after the axis swap, a y of 0.71: a quarter turn about the new
  // vertical axis.
  bool Rotation(DQuat* out, const char* what) {
    float x, y, z, w;
    if (!Number(&x, what) || !Number(&y, what) || !Number(&z, what) || !Number(&w, what))
      return false;
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    // The negated comparison refuses NaN too, and a length near 0 leaves no direction to scale.
    if (!(length > 1e-6f) || !std::isfinite(length)) return Fail("%s is no rotation", what);
    // The axis turns with the axes; the turn itself is kept.
    *out = DQuat(w / length, x / length, z / length, -y / length);
    return true;
  }
  bool Name(std::string* out, const char* what) {
    if (!words.Next(out)) return Fail("%s without a name", what);
    return true;
  }

  // Collects one block into a local record and adds it to the reader's lists only after the name
  // and parent checks at the end, which need the whole block because its words may come in any
  // order.
  bool Bone() {
    std::string w;
    if (!words.Next(&w) || w != "{") return Fail("*BONE without its block");
    if (static_cast<int>(bones.size()) >= DSkeleton::MAX_BONES)
      return Fail("more than %d bones", static_cast<int>(DSkeleton::MAX_BONES));
    BoneText b;
    bool named = false;
    std::vector<Weight> own;
    int depth = 1;
    // Counts braces so that the bone ends at the one matching its own. Unknown nested blocks are
    // passed through, but a known word inside them is still read for this bone.
    while (depth > 0) {
      if (!words.Next(&w)) return Fail("the text ends inside a bone");
      if (w == "{") {
        depth++;
      } else if (w == "}") {
        depth--;
      } else if (w == "*BONENAME") {
        if (!Name(&b.name, "*BONENAME")) return false;
        named = true;
      } else if (w == "*PARENTNAME") {
        if (!Name(&b.parent, "*PARENTNAME")) return false;
        // The word NULL means no parent, the same as leaving *PARENTNAME out.
        if (b.parent == "NULL") b.parent.clear();
      } else if (w == "*POSXYZ") {
        if (!Vector(&b.position, "*POSXYZ")) return false;
      } else if (w == "*ROXYZW") {
        if (!Rotation(&b.rotation, "*ROXYZW")) return false;
      } else if (w == "*SCAXYZ") {
        float s[3];
        for (float& v : s)
          if (!Number(&v, "*SCAXYZ")) return false;
        // A difference from 1 of up to 0.0001 on each axis gives no warning.
        if (std::fabs(s[0] - 1) > 1e-4f || std::fabs(s[1] - 1) > 1e-4f ||
            std::fabs(s[2] - 1) > 1e-4f)
          qwarn(
              "ASEImportAnim(%s): bone %s is scaled (%g %g %g); bones are rigid, the scale is "
              "not applied",
              file.c_str(), b.name.c_str(), double(s[0]), double(s[1]), double(s[2]));
      } else if (w == "*LENGTH") {
        if (!Number(&b.length, "*LENGTH")) return false;
        if (b.length < 0) return Fail("bone %s has a negative length", b.name.c_str());
      } else if (w == "*WEIGHT") {
        // The present size of bones is the position this bone takes when it is pushed at the end.
        Weight x{0, 0, static_cast<int>(bones.size())};
        if (!words.NextInt(&x.vertex) || !Number(&x.weight, "*WEIGHT"))
          return Fail("*WEIGHT without a vertex and a weight");
        // Until *VERTCOUNT has been read the count is -1 and every vertex number fails, so the
        // count must come before the weights.
        if (x.vertex < 0 || x.vertex >= vertexCount)
          return Fail("*WEIGHT of vertex %d outside the %d of *VERTCOUNT", x.vertex,
                      vertexCount < 0 ? 0 : vertexCount);
        if (x.weight < 0) return Fail("a negative weight for vertex %d", x.vertex);
        own.push_back(x);
      } else if (w == "*ANITIME") {
        Key k;
        if (!Number(&k.frame, "*ANITIME")) return false;
        // DAnimTrack::FindKeys searches by rising time, so an equal or earlier frame is refused.
        if (!b.keys.empty() && !(k.frame > b.keys.back().frame))
          return Fail("the key times of bone %s do not rise", b.name.c_str());
        // AddKey would drop the surplus keys without a word; stopping here reports them.
        if (static_cast<int>(b.keys.size()) >= DAnimTrack::MAX_KEYS)
          return Fail("bone %s has more than %d keys", b.name.c_str(),
                      static_cast<int>(DAnimTrack::MAX_KEYS));
        b.keys.push_back(k);
      } else if (w == "*ANIPOSXYZ" || w == "*ANIROXYZW") {
        // Values go to the key opened by the latest *ANITIME. A key without them keeps a zero
        // translation and the default rotation.
        if (b.keys.empty()) return Fail("%s before the first *ANITIME", w.c_str());
        const bool ok = w == "*ANIPOSXYZ" ? Vector(&b.keys.back().translation, "*ANIPOSXYZ")
                                          : Rotation(&b.keys.back().rotation, "*ANIROXYZW");
        if (!ok) return false;
      }
    }
    if (!named || b.name.empty()) return Fail("a bone without a name");
    // Names are the keys of the parent lookup, so a second bone of the same name would make it
    // ambiguous.
    if (index.count(b.name)) return Fail("two bones named %s", b.name.c_str());
    if (b.parent.empty()) {
      if (!bones.empty()) return Fail("a second root bone, %s", b.name.c_str());
    } else if (!index.count(b.parent)) {
      return Fail("bone %s names %s as its parent before it", b.name.c_str(), b.parent.c_str());
    }
    weights.insert(weights.end(), own.begin(), own.end());
    // Must come before the push: the size is then the new bone's position, and the name has not
    // been moved away yet.
    index[b.name] = bones.size();
    bones.push_back(std::move(b));
    return true;
  }

  std::string file;
  DTextWords words;
  // Used as it stands when the text has no *FRAMERATE.
  float frameRate = 30;
  // -1 means not read yet, which tells a missing count from a count of 0 and lets Read refuse a
  // second one.
  int vertexCount = -1;
  int indexCount = -1;
  std::vector<BoneText> bones;
  std::unordered_map<std::string, size_t> index;  // bone name -> position in bones
  std::vector<Weight> weights;
};

// Cuts the folders, with either kind of slash, and the last extension: models/hero.run.ase gives
// hero.run. A name that only starts with a dot, such as .ase, is kept whole. The result names the
// imported sequence.
std::string BaseName(const char* path) {
  std::string s = path ? path : "";
  const size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  const size_t dot = s.rfind('.');
  if (dot != std::string::npos && dot > 0) s = s.substr(0, dot);
  return s;
}

}  // namespace

bool ASEReadAnim(const std::string& text, const char* name, DAnimObject* out) {
  *out = DAnimObject();
  Reader reader(text, name);
  DAnimObject made;
  // The short circuit keeps Build from running on records that Read has refused.
  if (!reader.Read() || !reader.Build(&made, BaseName(name).c_str())) return false;
  *out = std::move(made);
  return true;
}

bool ASEImportAnim(const char* path, DAnimObject* out) {
  *out = DAnimObject();
  std::string text;
  if (!DReadWholeFile(path, &text)) {
    qwarn("ASEImportAnim: can't open %s", path ? path : "");
    return false;
  }
  return ASEReadAnim(text, path, out);
}

// Entry i of corners is the scene vertex behind mesh vertex i, and several may share one: corners
// 4, 7, 4 give mesh vertices 0 and 2 the influences of scene vertex 4. The positions are taken
// from the mesh instead.
bool ASESkinForGeob(const DSkin& sceneSkin, const std::vector<int>& corners, const DGeob& geob,
                    DSkin* out) {
  out->Clear();
  const int n = geob.GetVertexCount();
  if (static_cast<int>(corners.size()) != n || n <= 0 || !geob.GetVertices()) {
    qwarn("ASESkinForGeob: %d corner numbers for a mesh of %d vertices",
          static_cast<int>(corners.size()), n);
    return false;
  }
  // Every number is checked before the allocation, so a refusal leaves out as Clear left it and
  // the copy loop can index freely.
  for (int c : corners) {
    if (c < 0 || c >= sceneSkin.GetCount()) {
      qwarn("ASESkinForGeob: vertex %d is not in the skin of %d vertices", c, sceneSkin.GetCount());
      return false;
    }
  }
  if (!out->Allocate(n)) return false;
  for (int i = 0; i < n; i++) {
    DSkinVertex* v = out->GetVertex(i);
    *v = *sceneSkin.GetVertex(corners[static_cast<size_t>(i)]);
    // Overwrites the scene position just copied with the mesh's own, stored as three floats per
    // vertex.
    std::memcpy(v->position, geob.GetVertices() + 3 * i, sizeof v->position);
  }
  // Comes last, when every vertex has its weights and position.
  out->BuildShaderArrays();
  return true;
}
