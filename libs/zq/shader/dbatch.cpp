/*
 * Sorts the bursts of models into one linked list per texture and draws them list by list. Add
 * walks a model and files each textured burst through FindTexture; Render draws the lists and then
 * empties the batch, so models are added again for every frame. The lists are threaded through the
 * fixed entries array and hold plain pointers, so the geobs, materials and textures must outlive
 * the Render call.
 */
#include "zq/shader/dbatch.h"

#include <GL/gl.h>

#include "naxo/app/qopengl.h"
#include "naxo/core/qdebug.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dtexture.h"

DBatch::DBatch() {
  Clear();
}

// Resetting the counts is enough: old pointers stay in the arrays, but the getters check against
// textureCount and FindTexture nulls a slot's list head when it is taken again.
void DBatch::Clear() {
  flags &= ~HAS_ALPHA;
  textureCount = 0;
  entryCount = 0;
}

int DBatch::FindTexture(DTexture* texture) {
  for (int i = 0; i < textureCount; i++) {
    if (textures[i] == texture) return i;
  }
  if (textureCount >= kMaxTextures) return -1;
  textures[textureCount] = texture;
  materials[textureCount] = nullptr;
  listHeads[textureCount] = nullptr;
  return textureCount++;
}

void DBatch::Add(DGeode* model) {
  if (!model) return;
  for (int g = 0; g < model->GetGeobCount(); g++) {
    DGeob* geob = model->GetGeob(g);
    if (!geob) continue;
    for (int b = 0; b < geob->GetBurstCount(); b++) {
      // The limit counts bursts over all models. On overflow the rest of the model is dropped,
      // while bursts already filed are still drawn.
      if (entryCount >= kMaxEntries) {
        qwarn("DBatch rendering overflow (max geob=%d)", kMaxEntries);
        return;
      }
      DMaterial* m = geob->GetBurstMaterial(geob->GetBurstMaterialIndex(b));
      DTexture* t = m ? m->GetTexture(0) : nullptr;
      if (!t) continue;
      int index = FindTexture(t);
      if (index < 0) return;
      Entry& e = entries[entryCount++];
      e.geob = geob;
      e.burst = static_cast<std::int16_t>(b);
      e.alpha = t->HasAlpha() ? 1 : 0;
      if (e.alpha) flags |= HAS_ALPHA;
      // New entries go in at the front, so bursts added as A, B, C are drawn C, B, A.
      e.next = listHeads[index];
      listHeads[index] = &e;
      // DrawList sets up one material for the whole list: that of the burst added last.
      materials[index] = m;
      textures[index] = t;
    }
  }
}

const DBatch::Entry* DBatch::GetList(int texture) const {
  return texture >= 0 && texture < textureCount ? listHeads[texture] : nullptr;
}

DMaterial* DBatch::GetMaterial(int texture) const {
  return texture >= 0 && texture < textureCount ? materials[texture] : nullptr;
}

void DBatch::DrawList(int texture) const {
  if (materials[texture]) materials[texture]->PrepareToPaint(0);
  for (const Entry* e = listHeads[texture]; e; e = e->next)
    e->geob->PaintBurst(e->burst);
}

void DBatch::Render() {
  glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT);
  // Client array state is not covered by glPushAttrib, so it is switched on and off by hand.
  glEnableClientState(GL_VERTEX_ARRAY);
  if (flags & HAS_ALPHA) {
    glEnable(GL_DEPTH_TEST);
    QGLDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    for (int i = 0; i < textureCount; i++) {
      if (!textures[i]->HasAlpha()) DrawList(i);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Texels with alpha of 0.5 or less are discarded and so write no depth, which would hide what
    // is drawn behind them later; one of 0.7 is blended.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    for (int i = 0; i < textureCount; i++) {
      if (textures[i]->HasAlpha()) DrawList(i);
    }
    glDisable(GL_ALPHA_TEST);
  } else {
    for (int i = 0; i < textureCount; i++)
      DrawList(i);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glPopAttrib();
  Clear();
}
