// The simulator's helper for one-off sounds at a car (starter, shifts, impacts).
#pragma once

class RAudioProducer;
class RCar;

// Restarts the producer's sample (a one-shot at full volume, a loop silent),
// places it at the car's body and sets the channel to full volume. Nothing
// for a null producer.
void tvPlayProducerAtCar(RAudioProducer* producer, const RCar* car);
