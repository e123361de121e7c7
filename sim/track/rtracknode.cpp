#include "sim/track/rtracknode.h"

#include "naxo/core/qdynamiclibrary.h"
#include "zq/model/dgeode.h"

RTrackNode::RTrackNode() = default;
RTrackNode::~RTrackNode() = default;
