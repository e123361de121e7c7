// Diagnostic routines run from the console: the motion platform's heave test.
#pragma once

class RControllerEngine;
class RMotionE2MController;

// The first controller of type "motione2m" of the engine, in index order; null when none.
RMotionE2MController* tvFindMotionE2MController(const RControllerEngine* engine);
// Starts (frequency not 0), adjusts (while it runs) or stops (frequency 0) the vertical test
// motion of the E2M platform of the race's controller engine.
void RDebugMotionHeaveTest(float amplitude, float frequency);
void RDebugMotionHeaveTest(RControllerEngine* engine, float amplitude, float frequency);
