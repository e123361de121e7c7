/*
 * Models a car's slipstream as two flat triangles that meet at the car, one trailing behind and
 * one ahead, both growing in proportion to speed. Load reads the four scales; Update then sets the
 * origin, axes and speed that GetFactor and Paint read, so it has to run whenever the car moves.
 */
#include "physics/pdraft.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "naxo/core/qinfo.h"

void PDraft::Load(QInfo* ini, const char* prefix) {
  if (!ini || !prefix) return;
  char key[256];
  snprintf(key, sizeof key, "%s.scale_lon_rear", prefix);
  scaleLonRear = ini->GetFloat(key, 0.3f);
  snprintf(key, sizeof key, "%s.scale_lat_rear", prefix);
  scaleLatRear = ini->GetFloat(key, 0.1f);
  snprintf(key, sizeof key, "%s.scale_lon_front", prefix);
  scaleLonFront = ini->GetFloat(key, 0.06f);
  snprintf(key, sizeof key, "%s.scale_lat_front", prefix);
  scaleLatFront = ini->GetFloat(key, 0.02f);
}

void PDraft::Update(const DVector3& position, const DVector3& velocity) {
  origin = position;
  length = velocity.Length();
  // Below about 0.003 m/s the division would be by nearly zero, so a fixed axis stands in.
  if (velocity.SquaredLength() > 0.00001f) {
    // The axis points against the motion, so positive distances along it lie behind the car.
    direction = -velocity / length;
  } else {
    direction = DVector3(0, 0, 1);
  }
  lateral.Cross(direction, up);
}

float PDraft::GetFactor(const DVector3& p) const {
  const DVector3 d = p - origin;
  const float along = direction.Dot(d);
  if (std::fabs(along) < 0.01f) return 1;
  const bool behind = along >= 0;
  const float b = behind ? along : -along;
  const float reach = length * (behind ? scaleLonRear : scaleLonFront);
  // The negated comparison also rejects NaN, and the reach test keeps a standing car from dividing
  // by zero below.
  if (!(b <= reach) || reach <= 0) return 0;
  const float f = b / reach;
  const float halfWidth = f * length * (behind ? scaleLatRear : scaleLatFront);
  const float side = std::fabs(d.Dot(lateral));
  if (!(side <= halfWidth) || halfWidth <= 0) return 0;
  return (1 - side / halfWidth) * (1 - f);
}

void PDraft::Paint() const {
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (int cone = 0; cone < 2; cone++) {
    const float lon = length * (cone == 0 ? scaleLonRear : scaleLonFront);
    const float lat = length * (cone == 0 ? scaleLatRear : scaleLatFront);
    const float sign = cone == 0 ? 1.0f : -1.0f;
    const DVector3 end = origin + direction * (lon * sign);
    const DVector3 c1 = end + lateral * lat, c2 = end - lateral * lat;
    glPointSize(5);
    glColor4f(1, 0, 1, 1);
    glBegin(GL_POINTS);
    glVertex3f(origin.x, origin.y, origin.z);
    glVertex3f(c1.x, c1.y, c1.z);
    glVertex3f(c2.x, c2.y, c2.z);
    glEnd();
    glColor4f(1, 0, 1, 0.5f);
    glBegin(GL_LINE_LOOP);
    glVertex3f(origin.x, origin.y, origin.z);
    glVertex3f(c1.x, c1.y, c1.z);
    glVertex3f(c2.x, c2.y, c2.z);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(origin.x, origin.y, origin.z);
    glVertex3f(end.x, end.y, end.z);
    glEnd();
    glColor4f(1, 0, 1, 0.8f);
    glBegin(GL_TRIANGLES);
    glVertex3f(origin.x, origin.y, origin.z);
    glVertex3f(c1.x, c1.y, c1.z);
    glVertex3f(c2.x, c2.y, c2.z);
    glEnd();
  }
  // Lighting and 2D texturing stay off after the call, so the caller must enable them again if
  // needed.
  glDisable(GL_BLEND);
}
