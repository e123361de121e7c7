#include "sim/present/raudioproducer.h"

RAudioProducer::RAudioProducer(const char* name, bool loop, float vol)
    : fileName(name), looping(loop), volume(vol) {}
