/*
 * Builds, animates, draws and stores a tree of bones. Import takes parents before children and
 * finds each parent by name; Prepare then numbers the bones and allocates the palette, without
 * which UpdatePalette does nothing. For each new pose Animate derives the world matrices from the
 * root down, and UpdatePalette has to follow it to turn them into skinning matrices. Both go
 * through Walk, whose parent-before-child order Animate depends on. The skeleton owns its root
 * and, through it, the whole tree.
 */
#include "zq/anim/dskeleton.h"

#include <GL/gl.h>

#include <cstring>

#include "naxo/core/qcolor.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qmemory.h"
#include "zq/anim/danimfile.h"
#include "zq/anim/danimmixer.h"

DBone::DBone() = default;

DBone::DBone(const char* n, DBone* p) : parent(p), name(n ? n : "") {}

DBone::~DBone() {
  for (int i = 0; i < childCount; i++)
    delete children[i];
}

DBone* DBone::AddChild(const char* n) {
  if (childCount >= MAX_CHILDREN) return nullptr;
  auto* b = new DBone(n, this);
  children[childCount++] = b;
  return b;
}

// Direct children are tested before any subtree is entered, so with duplicate names a child wins
// over a deeper bone under an earlier sibling.
DBone* DBone::FindBone(const char* n) {
  if (name == n) return this;
  for (int i = 0; i < childCount; i++)
    if (children[i]->name == n) return children[i];
  for (int i = 0; i < childCount; i++)
    if (DBone* b = children[i]->FindBone(n)) return b;
  return nullptr;
}

// Climbs from the bone's parent towards the root, so a bone is not its own descendant and null
// gives false.
bool DBone::HasDescendant(const DBone* bone) const {
  for (const DBone* b = bone ? bone->parent : nullptr; b; b = b->parent)
    if (b == this) return true;
  return false;
}

void DBone::AddTranslation(const DVector3& v) { local.AddTranslation(v); }

namespace {

bool WriteMatrix(QFile* f, const DMatrix4& m) {
  bool ok = true;
  for (float v : m.m)
    ok = ok && f->WriteFloat(v) == 4;
  return ok;
}

void ReadMatrix(QFile* f, DMatrix4& m) {
  for (float& v : m.m)
    f->ReadFloat(&v);
}

// Takes the point x units along the bone's own x axis through m first and model second.
void MatrixColour(const DMatrix4& m, const DMatrix4& model, dfloat x, DVector3& out) {
  DMatrix4 t;
  model.MultiplyInto(t, m);
  t.ProjectPoint(DVector3(x, 0, 0), out);
}

}  // namespace

bool DBone::Export(QFile* file) const {
  using namespace danimfile;
  // Pre-order without recursion: a file may hold a long chain of bones.
  std::vector<const DBone*> stack{this};
  bool ok = true;
  while (!stack.empty() && ok) {
    const DBone* b = stack.back();
    stack.pop_back();
    // The root's parent is written as the word NULL, which ImportBone takes as the mark of a root.
    ok = WriteTag(file, "BONE") && file->WriteString(b->name, true) >= 2 &&
         file->WriteString(b->parent ? b->parent->name : qstring("NULL"), true) >= 2 &&
         file->WriteInt(b->track) == 4 && WriteMatrix(file, b->bind) &&
         WriteMatrix(file, b->local) && file->WriteFloat(b->length) == 4 &&
         WriteTag(file, "BOEE");
    // Pushed in reverse so that the first child is popped first and siblings keep their order in
    // the file.
    for (int i = b->childCount - 1; i >= 0; i--)
      stack.push_back(b->children[i]);
  }
  return ok;
}

void DBone::Paint(const DMatrix4& model, const QColor* colour) const {
  const GLboolean lighting = glIsEnabled(GL_LIGHTING);
  const GLboolean texture = glIsEnabled(GL_TEXTURE_2D);
  const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  // Without the depth test the bones stay visible through the mesh drawn around them.
  glDisable(GL_DEPTH_TEST);
  DVector3 tip, origin;
  // A bone of length 0 is drawn half a unit long, as its line would otherwise shrink to a point.
  MatrixColour(world, model, length != 0 ? length : 0.5f, tip);
  MatrixColour(world, model, 0, origin);
  if (colour) {
    // Red sits in the top byte: 0xFF800000 gives 255/255 = 1 for red, 128/255 = 0.5 for green and
    // 0 for blue.
    const unsigned rgba = colour->GetRGBA();
    glColor3f(static_cast<float>((rgba >> 24) & 255) / 255.0f,
              static_cast<float>((rgba >> 16) & 255) / 255.0f,
              static_cast<float>((rgba >> 8) & 255) / 255.0f);
  } else if (parent) {
    glColor3f(1, 1, 1);
  } else {
    glColor3f(0, 0, 1);
  }
  glBegin(GL_LINES);
  glVertex3f(tip.x, tip.y, tip.z);
  glVertex3f(origin.x, origin.y, origin.z);
  glEnd();
  glPointSize(5);
  if (parent)
    glColor3f(0, 1, 0);
  else
    glColor3f(1, 0, 0);
  glBegin(GL_POINTS);
  glVertex3f(origin.x, origin.y, origin.z);
  glEnd();
  glPointSize(1);
  if (lighting) glEnable(GL_LIGHTING);
  if (texture) glEnable(GL_TEXTURE_2D);
  if (depth) glEnable(GL_DEPTH_TEST);
}

// Skeleton

DSkeleton::~DSkeleton() { Clear(); }

void DSkeleton::Clear() {
  // Deleted leaves first without deep recursion.
  std::vector<DBone*> all;
  Walk([&](DBone* b) { all.push_back(b); });
  // Walk lists parents first, so the reversed list deletes every child before its parent.
  // ReleaseChildren then keeps the parent's destructor from deleting those children again.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    (*it)->ReleaseChildren();
    delete *it;
  }
  root = nullptr;
  if (palette) qfree(palette);
  palette = nullptr;
  boneCount = 0;
}

// Takes ownership of the bone when there is no root yet; a refused bone stays with the caller.
void DSkeleton::SetRoot(DBone* bone) {
  if (root) {
    qwarn("Rootbone already exists");
    return;
  }
  root = bone;
}

DBone* DSkeleton::FindBone(const char* name) const {
  if (!root) return nullptr;
  // The same order as DBone::FindBone, walked with a queue of subtrees.
  if (root->GetName() == name) return root;
  std::vector<DBone*> subtrees{root};
  while (!subtrees.empty()) {
    DBone* b = subtrees.back();
    subtrees.pop_back();
    for (int i = 0; i < b->GetChildCount(); i++)
      if (b->GetChild(i)->GetName() == name) return b->GetChild(i);
    // Reverse pushing makes the first child's subtree the next one searched, which gives the order
    // of the recursive version.
    for (int i = b->GetChildCount() - 1; i >= 0; i--)
      subtrees.push_back(b->GetChild(i));
  }
  return nullptr;
}

void DSkeleton::Translate(const DVector3& v) {
  if (root) root->AddTranslation(v);
}

void DSkeleton::Transform(const DMatrix4& m) {
  if (root) root->bind.PreMultiply(m);
}

// Must run again after bones are added or removed, since the palette's size and every bone's place
// in it come from this numbering. The root gets index 0.
void DSkeleton::Prepare() {
  if (!root) return;
  int n = 0;
  Walk([&](DBone* b) { b->SetIndex(n++); });
  boneCount = n;
  if (palette) qfree(palette);
  palette = static_cast<dfloat*>(qcalloc(static_cast<size_t>(n) * 12 * sizeof(dfloat)));
  UpdatePalette();
}

void DSkeleton::UpdatePalette() {
  if (!palette) return;
  Walk([&](DBone* b) {
    // The inverse bind takes a mesh vertex into the bone's space and world brings it out in the
    // current pose. While world equals bind the product is the identity and the mesh keeps its
    // shape.
    DMatrix4 inv = b->bind;
    inv.InvertRigid();
    DMatrix4 m;
    b->world.MultiplyInto(m, inv);
    // Twelve values per bone, so bone 2 starts at value 24. The fourth row of such a matrix is 0 0
    // 0 1 and is left out.
    dfloat* p = palette + 12 * b->GetIndex();
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 4; c++)
        p[4 * r + c] = m.Get(r, c);
  });
}

void DSkeleton::ComputeBoneCentres() {
  Walk([](DBone* b) {
    DMatrix4 t;
    // The bone lies along its own x axis: length 4 puts the centre at x = 2.
    t.m[12] = b->GetLength() / 2;
    b->world.MultiplyInto(b->centre, t);
  });
}

void DSkeleton::Animate(const DAnimMixer* mixer) {
  Walk([&](DBone* b) {
    // A bone without a track, or a call without a mixer, keeps the animated matrix it already had.
    if (b->GetTrack() >= 0 && mixer) mixer->EvaluateTrack(b->GetTrack(), b->animated);
    DMatrix4 m;
    if (!b->GetParent()) {
      // Only the root's bind enters the pose; the other bones build on their parent's world, which
      // Walk has already brought up to date.
      b->local.MultiplyInto(m, b->bind);
    } else {
      b->GetParent()->world.MultiplyInto(m, b->local);
    }
    m.MultiplyInto(b->world, b->animated);
  });
}

void DSkeleton::Paint(const DMatrix4* model, const QColor* colour) const {
  const DMatrix4 identity;
  const DMatrix4& m = model ? *model : identity;
  Walk([&](DBone* b) { b->Paint(m, b == root ? colour : nullptr); });
}

bool DSkeleton::ImportBone(QFile* file, int* count) {
  qstring name, parentName;
  file->Read(&name);
  file->Read(&parentName);
  DBone* bone = nullptr;
  if (parentName == "NULL") {
    bone = new DBone(name.cstr(), nullptr);
    if (root) {
      // A second root replaces the first with its tree.
      DBone* old = root;
      // The old tree is handed to a temporary skeleton, whose destructor frees it without deep
      // recursion. The count restarts because the bones counted so far go with it.
      root = nullptr;
      DSkeleton gone;
      gone.root = old;
      *count = 0;
    }
    root = bone;
  } else {
    DBone* parent = FindBone(parentName.cstr());
    if (!parent && root) qwarn("Bone %s has no parent, skipping", name.cstr());
    // The palette index of every bone must fit its 16 bits.
    if (parent && *count < MAX_BONES) bone = parent->AddChild(name.cstr());
    if (!bone) {
      qwarn("Bone %s failed to initialize (too many bones?)", name.cstr());
      // The rest of the refused bone's record is passed over, so that the bones after it
      // are still read (its floats would otherwise be taken for tags).
      DBone skipped;
      ReadBoneRecord(file, &skipped);
      return false;
    }
  }
  (*count)++;
  ReadBoneRecord(file, bone);
  return true;
}

void DSkeleton::ReadBoneRecord(QFile* file, DBone* bone) {
  std::int32_t track = -1;
  file->ReadInt(&track);
  bone->SetTrack(track);
  ReadMatrix(file, bone->bind);
  ReadMatrix(file, bone->local);
  // Starting in the bind pose makes the palette identity until the first Animate.
  bone->world = bone->bind;
  float length = 0;
  file->ReadFloat(&length);
  bone->SetLength(length);
  char tag[5];
  danimfile::ReadTag(file, tag);
  if (!danimfile::IsTag(tag, "BOEE")) qwarn("Error importing bones (version mismatch?)");
}

// A wrong opening tag returns false before Clear, so the present tree survives. After that a text
// cut short still returns true with the bones read so far. Prepare must follow, as the bone count
// and palette stay empty until then.
bool DSkeleton::ImportBones(QFile* file) {
  using namespace danimfile;
  char tag[5];
  if (!ReadTag(file, tag) || !IsTag(tag, "BONS")) return false;
  Clear();
  int count = 0;
  if (!ReadTag(file, tag)) return true;
  while (true) {
    if (IsTag(tag, "EDOF")) return true;
    if (IsTag(tag, "BONE")) {
      // The result can be ignored: a refused bone's record has been read to its end, so the next
      // tag is in place.
      ImportBone(file, &count);
    } else if (IsTag(tag, "BOES")) {
      return true;
    } else if (std::memcmp(tag, "\0\0\0\0", 4) == 0) {
      // Four zero bytes end the section: from the end of the file the next ReadTag fails and the
      // loop returns.
      file->Seek(0, QFile::S_END);
    }
    if (!ReadTag(file, tag)) return true;
  }
}

bool DSkeleton::ExportBones(QFile* file) const {
  using namespace danimfile;
  bool ok = WriteTag(file, "BONS");
  if (root) ok = ok && root->Export(file);
  return ok && WriteTag(file, "BOES");
}
