#include "sim/track/rtracknode.h"

#include "sim/track/rmotionplugin.h"
#include "world/worldgeodenode.h"
#include "world/worldtransformationnode.h"
#include "zq/model/dgeode.h"

RTrackNode::RTrackNode() = default;
RTrackNode::~RTrackNode() {
  // Leaves first: the geode node sits under the transformation.
  geodeNode.reset();
  transformNode.reset();
}
