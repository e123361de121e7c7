// Solar position: the sun's topocentric zenith and azimuth (and, on request, the
// incidence on a tilted surface and the local sunrise, transit and sunset times)
// for one instant and place, from the earth's periodic-term series and the
// nutation table. Pure computation; the sun of the track is its one caller.
#pragma once

enum {
  SPA_ZA = 0,      // zenith and azimuth
  SPA_ZA_INC = 1,  // also incidence
  SPA_ZA_RTS = 2,  // also sunrise, transit, sunset
  SPA_ALL = 3,
};

struct spa_data {
  // Inputs.
  int year = 2000;          // -2000 .. 6000
  int month = 1;            // 1 .. 12
  int day = 1;              // 1 .. 31
  int hour = 0;             // 0 .. 24
  int minute = 0;           // 0 .. 59
  int second = 0;           // 0 .. 59
  double delta_t = 0;       // terrestrial minus universal time, s
  double timezone = 0;      // hours, east positive
  double longitude = 0;     // degrees, east positive
  double latitude = 0;      // degrees, north positive
  double elevation = 0;     // m
  double pressure = 1010;   // annual average, mbar
  double temperature = 10;  // annual average, degrees C
  double slope = 0;         // surface slope, degrees
  double azm_rotation = 0;  // surface azimuth rotation, degrees
  double atmos_refract = 0.5667;  // refraction at sunrise and sunset, degrees
  int function = SPA_ZA;

  // Intermediate values.
  double jd = 0, jc = 0, jde = 0, jce = 0, jme = 0;
  double l = 0, b = 0, r = 0;  // heliocentric longitude, latitude (degrees), radius (AU)
  double theta = 0, beta = 0;  // geocentric longitude, latitude
  double x0 = 0, x1 = 0, x2 = 0, x3 = 0, x4 = 0;
  double del_psi = 0, del_epsilon = 0, epsilon0 = 0, epsilon = 0;
  double del_tau = 0, lamda = 0, nu0 = 0, nu = 0;
  double alpha = 0, delta = 0, h = 0, xi = 0;
  double del_alpha = 0, delta_prime = 0, alpha_prime = 0, h_prime = 0;
  double e0 = 0, del_e = 0, e = 0;
  double eot = 0, srha = 0, ssha = 0, sta = 0;

  // Outputs.
  double zenith = 0;
  double azimuth_astro = 0;  // measured westward from south
  double azimuth = 0;        // measured eastward from north, 0 .. 360
  double incidence = 0;
  double suntransit = 0, sunrise = 0, sunset = 0;  // local fractional hours
};

// Validates the inputs (0 when valid, else the code of the first failing check)
// and computes what the function field asks for; on a failure the outputs stay.
int spa_calculate(spa_data* spa);
