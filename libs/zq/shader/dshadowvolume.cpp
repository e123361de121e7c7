/*
 * Turns a model's triangles and one light direction into extruded quads and two caps, then draws
 * them with OpenGL. Create starts with Free, sizes the buffers for the worst case and walks the
 * model geob by geob: triangles go to one of the two caps, while adding and removing edges leaves
 * just the outline, which becomes quads. Paint and PaintCaps compile display lists from those
 * buffers on first use and replay them until the next Free. The debug painters read the same
 * buffers directly, without lists.
 */
#include "zq/shader/dshadowvolume.h"

#include <GL/gl.h>

#include <new>

#include "naxo/core/qdebug.h"
#include "zq/camera/dpipe.h"
#include "zq/math/dplane3.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"

// The lists must go together with the data they were compiled from; one kept across a rebuild
// would go on drawing the old volume. Deleting an existing list needs a current GL context, and
// that holds for the destructor too, which ends up here.
void DShadowVolume::Free() {
  volume.clear();
  edges.clear();
  frontIndices.clear();
  backIndices.clear();
  frontPositions.clear();
  backPositions.clear();
  volumeCapacity = volumeWritten = edgeCount = edgeCapacity = 0;
  capCapacity = frontWritten = backWritten = 0;
  if (volumeList) glDeleteLists(volumeList, 1);
  if (capsList) glDeleteLists(capsList, 1);
  volumeList = capsList = 0;
}

// Matches the edge in either direction, because neighbouring triangles with the same winding run
// along their shared edge opposite ways. The search is linear over the edges still open.
int DShadowVolume::FindEdge(int a, int b) const {
  for (int i = 0; i < edgeCount; i++) {
    const DShadowEdge& e = edges[static_cast<size_t>(i)];
    if ((e.a == a && e.b == b) || (e.a == b && e.b == a)) return i;
  }
  return -1;
}

// Create reserves one edge per index and a triangle adds at most three, so its own calls stay
// within the limit.
void DShadowVolume::AddEdge(int a, int b, const DVector3& pa, const DVector3& pb) {
  if (edgeCount >= edgeCapacity) {
    qwarn("DShadowVolume:AddEdge(%d,%d); exceed max. #edges (%d)", a, b, edgeCapacity);
    return;
  }
  DShadowEdge& e = edges[static_cast<size_t>(edgeCount++)];
  e.a = a;
  e.b = b;
  e.pa[0] = pa.x, e.pa[1] = pa.y, e.pa[2] = pa.z;
  e.pb[0] = pb.x, e.pb[1] = pb.y, e.pb[2] = pb.z;
}

// The last edge fills the hole, so removal is cheap but changes the order; an index obtained from
// FindEdge must not be kept across it.
void DShadowVolume::RemoveEdge(int index) {
  if (index < 0 || index >= edgeCount) return;
  edges[static_cast<size_t>(index)] = edges[static_cast<size_t>(edgeCount - 1)];
  edgeCount--;
}

void DShadowVolume::Create(const DGeode* model, const DVector3& light, float s) {
  Free();
  if (!model) return;
  int total = 0;
  for (int g = 0; g < model->GetGeobCount(); g++)
    if (const DGeob* geob = model->GetGeob(g)) total += geob->GetIndexCount();
  const int triangles = total / 3;
  qdbg("DShadowVol: geode '%s' has index[%d] = %d triangles\n", model->GetName(), total, triangles);
  // A triangle leaves at most three edges, and each edge becomes a quad of four corners, hence 12:
  // two triangles reserve 24 vertices, or 96 floats.
  volumeCapacity = 12 * triangles;
  qdbg("DShadowVol: geode '%s' gets %d extrusion vertices\n", model->GetName(), volumeCapacity);
  try {
    volume.assign(static_cast<size_t>(volumeCapacity) * 4, 0.0f);
    edgeCapacity = capCapacity = total;
    qdbg("Estimated #silhouette edges: %d\n", total);
    qdbg("Number of front capping vertices: %d\n", total);
    qdbg("Number of back capping vertices: %d\n", total);
    edges.assign(static_cast<size_t>(total), DShadowEdge());
    frontIndices.assign(static_cast<size_t>(total), 0);
    backIndices.assign(static_cast<size_t>(total), 0);
    frontPositions.assign(static_cast<size_t>(total) * 3, 0.0f);
    backPositions.assign(static_cast<size_t>(total) * 3, 0.0f);
  } catch (const std::bad_alloc&) {
    qwarn("DShadowVolume: not enough memory for %d vertices", volumeCapacity);
    // Some buffers may already have their full size here; Free empties them all and zeroes the
    // counters, so later painting draws nothing.
    Free();
    return;
  }
  DVector3 l = light;
  l.Normalize();
  const DVector3 push = l * s;
  auto put = [](std::vector<float>& out, int at, const DVector3& p) {
    out[static_cast<size_t>(at) * 3] = p.x;
    out[static_cast<size_t>(at) * 3 + 1] = p.y;
    out[static_cast<size_t>(at) * 3 + 2] = p.z;
  };
  auto quadCorner = [&](const float* p, const DVector3& offset) {
    if (volumeWritten >= volumeCapacity) return;
    float* v = &volume[static_cast<size_t>(volumeWritten++) * 4];
    v[0] = p[0] + offset.x;
    v[1] = p[1] + offset.y;
    v[2] = p[2] + offset.z;
    v[3] = 1;
  };
  // Vertex numbers are a geob's own, so edges are matched and extruded per geob.
  for (int g = 0; g < model->GetGeobCount(); g++) {
    const DGeob* geob = model->GetGeob(g);
    if (!geob || !geob->GetIndices() || !geob->GetVertices()) continue;
    const uint16_t* idx = geob->GetIndices();
    const float* v = geob->GetVertices();
    const int vertices = geob->GetVertexCount();
    for (int t = 0; t + 2 < geob->GetIndexCount(); t += 3) {
      const int c[3] = {idx[t], idx[t + 1], idx[t + 2]};
      // A corner beyond the mesh's vertices is the file's fault: the
      // triangle is left out.
      if (c[0] >= vertices || c[1] >= vertices || c[2] >= vertices) continue;
      DVector3 p[3];
      for (int k = 0; k < 3; k++)
        p[k] = DVector3(v[3 * c[k]], v[3 * c[k] + 1], v[3 * c[k] + 2]);
      DPlane3 plane;
      plane.FromPoints(p[0], p[1], p[2]);
      // Only the sign counts, so the light need not be normalized here. A positive product means
      // the normal points the way the light travels; a triangle edge-on to the light gives zero
      // and counts as facing it.
      if (light.Dot(plane.normal) > 0) {
        for (int k = 0; k < 3; k++) {
          put(backPositions, backWritten, p[k] + push);
          backIndices[static_cast<size_t>(backWritten++)] = static_cast<uint16_t>(c[2 - k]);
        }
      } else {
        for (int k = 0; k < 3; k++) {
          put(frontPositions, frontWritten, p[k]);
          frontIndices[static_cast<size_t>(frontWritten++)] = static_cast<uint16_t>(c[k]);
        }
        for (int k = 0; k < 3; k++) {
          const int a = c[k], b = c[(k + 1) % 3];
          // An edge met a second time lies between two lit triangles and cancels out. Triangles
          // 0,1,2 and 2,1,3 both hold edge 1-2: the first adds it, the second removes it, and 0-1,
          // 2-0, 1-3 and 3-2 remain as the outline.
          const int found = FindEdge(a, b);
          if (found >= 0)
            RemoveEdge(found);
          else
            AddEdge(a, b, p[k], p[(k + 1) % 3]);
        }
      }
    }
    qdbg("Extruding %d edges\n", edgeCount);
    for (int i = 0; i < edgeCount; i++) {
      const DShadowEdge& e = edges[static_cast<size_t>(i)];
      // Starting at b runs the edge against its lit triangle, as a neighbour's winding would, so
      // the quads continue the surface with the same facing.
      quadCorner(e.pb, DVector3());
      quadCorner(e.pa, DVector3());
      quadCorner(e.pa, push);
      quadCorner(e.pb, push);
    }
    qdbg("edges generated: %d, max was %d\n", edgeCount, edgeCapacity);
    // Left-over edges would otherwise cancel against equal vertex numbers of the next geob. After
    // Create the count is therefore zero; GetQuadCount tells how many edges were extruded.
    edgeCount = 0;
  }
  qdbg("dstIndex=%d at end; expected %d\n", volumeWritten, volumeCapacity);
  qdbg("Front cap indices: %d\n", frontWritten);
  qdbg("Back cap indices: %d\n", backWritten);
  qdbg("Back cap vertices: %d\n", backWritten);
}

void DShadowVolume::Paint() {
  if (!volumeList) {
    volumeList = glGenLists(1);
    if (!volumeList) {
      qwarn("DShadowVolume:Paint(); can't generate display list for volume");
      return;
    }
    glNewList(volumeList, GL_COMPILE);
    glBegin(GL_QUADS);
    // Vertices that were never written are still zero, so their quads collapse to a point and
    // cover nothing.
    for (int i = 0; i < volumeCapacity; i++)
      glVertex3fv(&volume[static_cast<size_t>(i) * 4]);
    glEnd();
    glEndList();
  }
  glCallList(volumeList);
}

void DShadowVolume::PaintCaps() {
  if (!capsList) {
    capsList = glGenLists(1);
    if (!capsList) {
      qwarn("DShadowVolume:PaintCaps(); can't generate display list for caps");
      return;
    }
    glNewList(capsList, GL_COMPILE);
    for (const std::vector<float>* cap : {&backPositions, &frontPositions}) {
      glBegin(GL_TRIANGLES);
      for (int i = 0; i < capCapacity; i++)
        glVertex3fv(&(*cap)[static_cast<size_t>(i) * 3]);
      glEnd();
    }
    glEndList();
  }
  glCallList(capsList);
}

// Sends the quads directly instead of through the list. The pipe states set here are not put back.
void DShadowVolume::PaintDebug(DPipe* pipe) {
  if (!pipe) return;
  pipe->Disable(DPipe::LIGHTING);
  pipe->Disable(DPipe::FOG);
  pipe->Disable(DPipe::TEXTURE_2D);
  pipe->Enable(DPipe::BLEND);
  pipe->Enable(DPipe::DEPTH_TEST);
  glColor4f(0.5f, 0.5f, 0.5f, 0.3f);
  glBegin(GL_QUADS);
  for (int i = 0; i < volumeCapacity; i++)
    glVertex3fv(&volume[static_cast<size_t>(i) * 4]);
  glEnd();
}

void DShadowVolume::PaintDebugLines(DPipe* pipe) {
  if (!pipe) return;
  pipe->Disable(DPipe::LIGHTING);
  pipe->Disable(DPipe::FOG);
  pipe->Disable(DPipe::TEXTURE_2D);
  pipe->Disable(DPipe::DEPTH_TEST);
  pipe->Disable(DPipe::BLEND);
  auto loops = [](const float* p, int count, int stride, int corners) {
    for (int i = 0; i + corners <= count; i += corners) {
      glBegin(GL_LINE_LOOP);
      for (int k = 0; k < corners; k++)
        glVertex3fv(p + static_cast<size_t>(i + k) * static_cast<size_t>(stride));
      glEnd();
    }
  };
  glColor3f(1, 1, 1);
  // Stops at the written count, so no loops are drawn at the origin for unused vertices. The
  // stride of 4 steps over the fourth float. Quads are white, the back cap green and the front cap
  // blue.
  loops(volume.data(), volumeWritten, 4, 4);
  glColor3f(0, 1, 0);
  loops(backPositions.data(), backWritten, 3, 3);
  glColor3f(0.2f, 0.2f, 1);
  loops(frontPositions.data(), frontWritten, 3, 3);
}
