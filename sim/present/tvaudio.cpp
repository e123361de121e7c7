/*
 * Passes the car on to the producer, and skips a null producer.
 */
#include "sim/present/tvaudio.h"

#include "sim/present/raudioproducer.h"

void tvPlayProducerAtCar(RAudioProducer* producer, const RCar* car) {
  if (producer) producer->PlayAt(car);
}
