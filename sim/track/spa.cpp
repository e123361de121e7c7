/*
 * Computes where the sun stands for a given time and place and, on request, its angle to a tilted
 * surface and the times of sunrise, transit and sunset. The steps work on one spa_data: each reads
 * fields that earlier steps wrote, so the order in spa_calculate matters. Time becomes a Julian
 * day, series give the Earth's place on its orbit, and from that follow the sun's right ascension
 * and declination and then its height and azimuth for the observer. Angles are kept in degrees and
 * turned into radians just for the trigonometry. Rise and set repeat the geocentric step on a copy
 * for three days and interpolate.
 */
#include "spa.h"

#include <cmath>

namespace {

constexpr double kPi = 3.1415926535897932384626433832795028841971;
// Apparent radius of the sun in degrees. The sun rises or sets when its upper edge touches the
// horizon, so its centre is then this much plus the refraction below it.
constexpr double kSunRadius = 0.26667;

// Columns of the orbit series: amplitude, phase and frequency.
enum { TERM_A, TERM_B, TERM_C };
enum { TERM_PSI_A, TERM_PSI_B, TERM_EPS_C, TERM_EPS_D };
// Index of the day before, the day itself and the day after in the three-day arrays of the rise
// and set calculation.
enum { JD_MINUS, JD_ZERO, JD_PLUS };
enum { SUN_TRANSIT, SUN_RISE, SUN_SET };

// Earth heliocentric longitude series L0..L5 (amplitude, phase, frequency).
const double kL0[][3] = {
    {175347046, 0, 0},          {3341656, 4.6692568, 6283.07585}, {34894, 4.6261, 12566.1517},
    {3497, 2.7441, 5753.3849},  {3418, 2.8289, 3.5231},           {3136, 3.6277, 77713.7715},
    {2676, 4.4181, 7860.4194},  {2343, 6.1352, 3930.2097},        {1324, 0.7425, 11506.7698},
    {1273, 2.0371, 529.691},    {1199, 1.1096, 1577.3435},        {990, 5.233, 5884.927},
    {902, 2.045, 26.298},       {857, 3.508, 398.149},            {780, 1.179, 5223.694},
    {753, 2.533, 5507.553},     {505, 4.583, 18849.228},          {492, 4.205, 775.523},
    {357, 2.92, 0.067},         {317, 5.849, 11790.629},          {284, 1.899, 796.298},
    {271, 0.315, 10977.079},    {243, 0.345, 5486.778},           {206, 4.806, 2544.314},
    {205, 1.869, 5573.143},     {202, 2.458, 6069.777},           {156, 0.833, 213.299},
    {132, 3.411, 2942.463},     {126, 1.083, 20.775},             {115, 0.645, 0.98},
    {103, 0.636, 4694.003},     {102, 0.976, 15720.839},          {102, 4.267, 7.114},
    {99, 6.21, 2146.17},        {98, 0.68, 155.42},               {86, 5.98, 161000.69},
    {85, 1.3, 6275.96},         {85, 3.67, 71430.7},              {80, 1.81, 17260.15},
    {79, 3.04, 12036.46},       {75, 1.76, 5088.63},              {74, 3.5, 3154.69},
    {74, 4.68, 801.82},         {70, 0.83, 9437.76},              {62, 3.98, 8827.39},
    {61, 1.82, 7084.9},         {57, 2.78, 6286.6},               {56, 4.39, 14143.5},
    {56, 3.47, 6279.55},        {52, 0.19, 12139.55},             {52, 1.33, 1748.02},
    {51, 0.28, 5856.48},        {49, 0.49, 1194.45},              {41, 5.37, 8429.24},
    {41, 2.4, 19651.05},        {39, 6.17, 10447.39},             {37, 6.04, 10213.29},
    {37, 2.57, 1059.38},        {36, 1.71, 2352.87},              {36, 1.78, 6812.77},
    {33, 0.59, 17789.85},       {30, 0.44, 83996.85},             {30, 2.74, 1349.87},
    {25, 3.16, 4690.48}};
// The first term has frequency 0, so it is the steady part of the motion: 6283.31966747 radians
// per millennium, about 1000 turns, one a year.
const double kL1[][3] = {
    {628331966747, 0, 0}, {206059, 2.678235, 6283.07585}, {4303, 2.6351, 12566.1517},
    {425, 1.59, 3.523},   {119, 5.796, 26.298},           {109, 2.966, 1577.344},
    {93, 2.59, 18849.23}, {72, 1.14, 529.69},             {68, 1.87, 398.15},
    {67, 4.41, 5507.55},  {59, 2.89, 5223.69},            {56, 2.17, 155.42},
    {45, 0.4, 796.3},     {36, 0.47, 775.52},             {29, 2.65, 7.11},
    {21, 5.34, 0.98},     {19, 1.85, 5486.78},            {19, 4.97, 213.3},
    {17, 2.99, 6275.96},  {16, 0.03, 2544.31},            {16, 1.43, 2146.17},
    {15, 1.21, 10977.08}, {12, 2.83, 1748.02},            {12, 3.26, 5088.63},
    {12, 5.27, 1194.45},  {12, 2.08, 4694},               {11, 0.77, 553.57},
    {10, 1.3, 6286.6},    {10, 4.24, 1349.87},            {9, 2.7, 242.73},
    {9, 5.64, 951.72},    {8, 5.3, 2352.87},              {6, 2.65, 9437.76},
    {6, 4.67, 4690.48}};
const double kL2[][3] = {
    {52919, 0, 0},       {8720, 1.0721, 6283.0758}, {309, 0.867, 12566.152}, {27, 0.05, 3.52},
    {16, 5.19, 26.3},    {16, 3.68, 155.42},        {10, 0.76, 18849.23},    {9, 2.06, 77713.77},
    {7, 0.83, 775.52},   {5, 4.66, 1577.34},        {4, 1.03, 7.11},         {4, 3.44, 5573.14},
    {3, 5.14, 796.3},    {3, 6.05, 5507.55},        {3, 1.19, 242.73},       {3, 6.12, 529.69},
    {3, 0.31, 398.15},   {3, 2.28, 553.57},         {2, 4.38, 5223.69},      {2, 3.75, 0.98}};
const double kL3[][3] = {{289, 5.844, 6283.076}, {35, 0, 0},          {17, 5.49, 12566.15},
                         {3, 5.2, 155.42},       {1, 4.72, 3.52},     {1, 5.3, 18849.23},
                         {1, 5.97, 242.73}};
const double kL4[][3] = {{114, 3.142, 0}, {8, 4.13, 6283.08}, {1, 3.84, 12566.15}};
const double kL5[][3] = {{1, 3.14, 0}};

// Latitude series B0..B1.
const double kB0[][3] = {{280, 3.199, 84334.662}, {102, 5.422, 5507.553}, {80, 3.88, 5223.69},
                         {44, 3.7, 2352.87},      {32, 4, 1577.34}};
const double kB1[][3] = {{9, 3.9, 5507.55}, {6, 1.73, 5223.69}};

// Radius series R0..R4.
const double kR0[][3] = {
    {100013989, 0, 0},         {1670700, 3.0984635, 6283.07585}, {13956, 3.05525, 12566.1517},
    {3084, 5.1985, 77713.7715}, {1628, 1.1739, 5753.3849},       {1576, 2.8469, 7860.4194},
    {925, 5.453, 11506.77},     {542, 4.564, 3930.21},            {472, 3.661, 5884.927},
    {346, 0.964, 5507.553},     {329, 5.9, 5223.694},             {307, 0.299, 5573.143},
    {243, 4.273, 11790.629},    {212, 5.847, 1577.344},           {186, 5.022, 10977.079},
    {175, 3.012, 18849.228},    {110, 5.055, 5486.778},           {98, 0.89, 6069.78},
    {86, 5.69, 15720.84},       {86, 1.27, 161000.69},            {65, 0.27, 17260.15},
    {63, 0.92, 529.69},         {57, 2.01, 83996.85},             {56, 5.24, 71430.7},
    {49, 3.25, 2544.31},        {47, 2.58, 775.52},               {45, 5.54, 9437.76},
    {43, 6.01, 6275.96},        {39, 5.36, 4694},                 {38, 2.39, 8827.39},
    {37, 0.83, 19651.05},       {37, 4.9, 12139.55},              {36, 1.67, 12036.46},
    {35, 1.84, 2942.46},        {33, 0.24, 7084.9},               {32, 0.18, 5088.63},
    {32, 1.78, 398.15},         {28, 1.21, 6286.6},               {28, 1.9, 6279.55},
    {26, 4.59, 10447.39}};
const double kR1[][3] = {{103019, 1.10749, 6283.07585}, {1721, 1.0644, 12566.1517},
                         {702, 3.142, 0},               {32, 1.02, 18849.23},
                         {31, 2.84, 5507.55},           {25, 1.32, 5223.69},
                         {18, 1.42, 1577.34},           {10, 5.91, 10977.08},
                         {9, 1.42, 6275.96},            {9, 0.27, 5486.78}};
const double kR2[][3] = {{4359, 5.7846, 6283.0758}, {124, 5.579, 12566.152}, {12, 3.14, 0},
                         {9, 3.63, 77713.77},       {6, 1.87, 5573.14},      {3, 5.47, 18849.23}};
const double kR3[][3] = {{145, 4.273, 6283.076}, {7, 3.92, 12566.15}};
const double kR4[][3] = {{4, 2.56, 6283.08}};

// Nutation: multiples of the five fundamental arguments, and the coefficients
// (longitude sine, its rate, obliquity cosine, its rate) in 0.0001 arc seconds.
const int kYTerms[][5] = {
    {0, 0, 0, 0, 1},   {-2, 0, 0, 2, 2},  {0, 0, 0, 2, 2},   {0, 0, 0, 0, 2},   {0, 1, 0, 0, 0},
    {0, 0, 1, 0, 0},   {-2, 1, 0, 2, 2},  {0, 0, 0, 2, 1},   {0, 0, 1, 2, 2},   {-2, -1, 0, 2, 2},
    {-2, 0, 1, 0, 0},  {-2, 0, 0, 2, 1},  {0, 0, -1, 2, 2},  {2, 0, 0, 0, 0},   {0, 0, 1, 0, 1},
    {2, 0, -1, 2, 2},  {0, 0, -1, 0, 1},  {0, 0, 1, 2, 1},   {-2, 0, 2, 0, 0},  {0, 0, -2, 2, 1},
    {2, 0, 0, 2, 2},   {0, 0, 2, 2, 2},   {0, 0, 2, 0, 0},   {-2, 0, 1, 2, 2},  {0, 0, 0, 2, 0},
    {-2, 0, 0, 2, 0},  {0, 0, -1, 2, 1},  {0, 2, 0, 0, 0},   {2, 0, -1, 0, 1},  {-2, 2, 0, 2, 2},
    {0, 1, 0, 0, 1},   {-2, 0, 1, 0, 1},  {0, -1, 0, 0, 1},  {0, 0, 2, -2, 0},  {2, 0, -1, 2, 1},
    {2, 0, 1, 2, 2},   {0, 1, 0, 2, 2},   {-2, 1, 1, 0, 0},  {0, -1, 0, 2, 2},  {2, 0, 0, 2, 1},
    {2, 0, 1, 0, 0},   {-2, 0, 2, 2, 2},  {-2, 0, 1, 2, 1},  {2, 0, -2, 0, 1},  {2, 0, 0, 0, 1},
    {0, -1, 1, 0, 0},  {-2, -1, 0, 2, 1}, {-2, 0, 0, 0, 1},  {0, 0, 2, 2, 1},   {-2, 0, 2, 0, 1},
    {-2, 1, 0, 2, 1},  {0, 0, 1, -2, 0},  {-1, 0, 1, 0, 0},  {-2, 1, 0, 0, 0},  {1, 0, 0, 0, 0},
    {0, 0, 1, 2, 0},   {0, 0, -2, 2, 2},  {-1, -1, 1, 0, 0}, {0, 1, 1, 0, 0},   {0, -1, 1, 2, 2},
    {2, -1, -1, 2, 2}, {0, 0, 3, 2, 2},   {2, -1, 0, 2, 2}};
const double kPETerms[][4] = {
    {-171996, -174.2, 92025, 8.9}, {-13187, -1.6, 5736, -3.1}, {-2274, -0.2, 977, -0.5},
    {2062, 0.2, -895, 0.5},        {1426, -3.4, 54, -0.1},     {712, 0.1, -7, 0},
    {-517, 1.2, 224, -0.6},        {-386, -0.4, 200, 0},       {-301, 0, 129, -0.1},
    {217, -0.5, -95, 0.3},         {-158, 0, 0, 0},            {129, 0.1, -70, 0},
    {123, 0, -53, 0},              {63, 0, 0, 0},              {63, 0.1, -33, 0},
    {-59, 0, 26, 0},               {-58, -0.1, 32, 0},         {-51, 0, 27, 0},
    {48, 0, 0, 0},                 {46, 0, -24, 0},            {-38, 0, 16, 0},
    {-31, 0, 13, 0},               {29, 0, 0, 0},              {29, 0, -12, 0},
    {26, 0, 0, 0},                 {-22, 0, 0, 0},             {21, 0, -10, 0},
    {17, -0.1, 0, 0},              {16, 0, -8, 0},             {-16, 0.1, 7, 0},
    {-15, 0, 9, 0},                {-13, 0, 7, 0},             {-12, 0, 6, 0},
    {11, 0, 0, 0},                 {-10, 0, 5, 0},             {-8, 0, 3, 0},
    {7, 0, -3, 0},                 {-7, 0, 0, 0},              {-7, 0, 3, 0},
    {-7, 0, 3, 0},                 {6, 0, 0, 0},               {6, 0, -3, 0},
    {6, 0, -3, 0},                 {-6, 0, 3, 0},              {-6, 0, 3, 0},
    {5, 0, 0, 0},                  {-5, 0, 3, 0},              {-5, 0, 3, 0},
    {-5, 0, 3, 0},                 {4, 0, 0, 0},               {4, 0, 0, 0},
    {4, 0, 0, 0},                  {-4, 0, 0, 0},              {-4, 0, 0, 0},
    {-4, 0, 0, 0},                 {3, 0, 0, 0},               {-3, 0, 0, 0},
    {-3, 0, 0, 0},                 {-3, 0, 0, 0},              {-3, 0, 0, 0},
    {-3, 0, 0, 0},                 {-3, 0, 0, 0},              {-3, 0, 0, 0}};
// Row i of one table belongs to row i of the other, and Nutation loops over exactly 63 rows. A row
// added to just one table stops the build here.
static_assert(sizeof(kYTerms) / sizeof(kYTerms[0]) == 63);
static_assert(sizeof(kPETerms) / sizeof(kPETerms[0]) == 63);

// Pairs a table with its row count, so that tables of different lengths can stand in one array.
struct Series {
  const double (*terms)[3];
  int count;
};
template <int N>
constexpr Series MakeSeries(const double (&t)[N][3]) {
  return {t, N};
}
// The place in the array is the power of the millennium the series is multiplied by in EarthValue,
// so the order must not change. The callers pass the array lengths 6, 2 and 5 as plain numbers,
// which have to follow any change here.
const Series kLSeries[] = {MakeSeries(kL0), MakeSeries(kL1), MakeSeries(kL2),
                           MakeSeries(kL3), MakeSeries(kL4), MakeSeries(kL5)};
const Series kBSeries[] = {MakeSeries(kB0), MakeSeries(kB1)};
const Series kRSeries[] = {MakeSeries(kR0), MakeSeries(kR1), MakeSeries(kR2), MakeSeries(kR3),
                           MakeSeries(kR4)};

double Rad2Deg(double r) { return 180.0 / kPi * r; }
double Deg2Rad(double d) { return kPi / 180.0 * d; }

// Wraps into 0 to 360. floor rounds down for negative input too: -30 gives 360 * (-0.0833 + 1) =
// 330.
double LimitDegrees(double degrees) {
  double d = degrees / 360.0;
  double limited = 360.0 * (d - std::floor(d));
  if (limited < 0) limited += 360.0;
  return limited;
}

// Wraps to the signed angle nearest zero: 200 becomes -160, and -30 first becomes 330 and then -30
// again.
double LimitDegrees180pm(double degrees) {
  double d = degrees / 360.0;
  double limited = 360.0 * (d - std::floor(d));
  if (limited < -180.0)
    limited += 360.0;
  else if (limited > 180.0)
    limited -= 360.0;
  return limited;
}

// Wraps with a period of 180, not 360: 190 becomes 10.
double LimitDegrees180(double degrees) {
  double d = degrees / 180.0;
  double limited = 180.0 * (d - std::floor(d));
  if (limited < 0) limited += 180.0;
  return limited;
}

// Keeps the fraction of a day and drops whole days, so -0.25 becomes 0.75.
double LimitZero2One(double value) {
  double limited = value - std::floor(value);
  if (limited < 0) limited += 1.0;
  return limited;
}

// Brings a difference that went once round the circle back near zero; 1440 minutes are 360 degrees
// at 4 minutes each. 1435 becomes -5, and values within 20 either way stay as they are.
double LimitMinutes(double minutes) {
  double limited = minutes;
  if (limited < -20.0)
    limited += 1440.0;
  else if (limited > 20.0)
    limited -= 1440.0;
  return limited;
}

double DayfracToLocalHour(double dayfrac, double timezone) {
  return 24.0 * LimitZero2One(dayfrac + timezone / 24.0);
}

// a belongs to the cube of x and d is the constant.
double ThirdOrderPolynomial(double a, double b, double c, double d, double x) {
  return ((a * x + b) * x + c) * x + d;
}

// Returns the code of the first check that fails, or 0. The codes name the field and don't follow
// the order of the checks.
int ValidateInputs(const spa_data* spa) {
  if (spa->year < -2000 || spa->year > 6000) return 1;
  if (spa->month < 1 || spa->month > 12) return 2;
  if (spa->day < 1 || spa->day > 31) return 3;
  if (spa->hour < 0 || spa->hour > 24) return 4;
  if (spa->minute < 0 || spa->minute > 59) return 5;
  if (spa->second < 0 || spa->second > 59) return 6;
  if (spa->pressure < 0 || spa->pressure > 5000) return 12;
  // The limit keeps 273 + temperature above zero, which the refraction formula divides by.
  if (spa->temperature <= -273 || spa->temperature > 6000) return 13;
  // Hour 24 is allowed only as the exact end of the day, 24:00:00.
  if (spa->hour == 24 && spa->minute > 0) return 5;
  if (spa->hour == 24 && spa->second > 0) return 6;
  if (std::fabs(spa->delta_t) > 8000) return 7;
  if (std::fabs(spa->timezone) > 12) return 8;
  if (std::fabs(spa->longitude) > 180) return 9;
  if (std::fabs(spa->latitude) > 90) return 10;
  if (std::fabs(spa->atmos_refract) > 5) return 16;
  if (spa->elevation < -6500000) return 11;
  // Slope and rotation are checked only for the functions that use them; other callers may leave
  // them unset.
  if (spa->function == SPA_ZA_INC || spa->function == SPA_ALL) {
    if (std::fabs(spa->slope) > 360) return 14;
    if (std::fabs(spa->azm_rotation) > 360) return 15;
  }
  return 0;
}

double JulianDay(int year, int month, int day, int hour, int minute, double second, double tz) {
  // Subtracting the time zone turns local time into UT. The day may go below 1 or past the month's
  // end, which the sum below takes as it is.
  double dayDecimal = day + (hour - tz + (minute + second / 60.0) / 60.0) / 24.0;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year.
  if (month < 3) {
    month += 12;
    year--;
  }
  // Noon UT on 1 January 2000 becomes month 13 of 1999: 2452653 + 428 + 1.5 - 1524.5 = 2451558,
  // and the calendar step below takes off 13 to give 2451545.
  double jd = static_cast<int>(365.25 * (year + 4716.0)) + static_cast<int>(30.6001 * (month + 1)) +
              dayDecimal - 1524.5;
  // Later days are in the Gregorian calendar and need the correction for skipped century leap
  // days; earlier ones stay Julian. For 1999, a is 19 and the correction is 2 - 19 + 4 = -13.
  if (jd > 2299160.0) {
    int a = year / 100;
    jd += (2 - a + a / 4);
  }
  return jd;
}

// Sum of the series' powers of the ephemeris millennium, 1e-8 radians.
double EarthValue(const Series* series, int count, double jme) {
  double sum = 0;
  double power = 1;
  for (int i = 0; i < count; i++) {
    double termSum = 0;
    for (int k = 0; k < series[i].count; k++) {
      const double* t = series[i].terms[k];
      // Phase and frequency are in radians and radians per millennium, so no conversion from
      // degrees belongs here.
      termSum += t[TERM_A] * std::cos(t[TERM_B] + t[TERM_C] * jme);
    }
    sum += termSum * power;
    power *= jme;
  }
  // For the radius series the same scale gives astronomical units: the leading amplitude 100013989
  // stands for 1.00013989.
  return sum / 1.0e8;
}

// Needs x0 to x4 and jce set beforehand. It writes the shift in longitude and in obliquity, both
// in degrees.
void Nutation(spa_data* spa) {
  const double x[5] = {spa->x0, spa->x1, spa->x2, spa->x3, spa->x4};
  double sumPsi = 0, sumEpsilon = 0;
  for (int i = 0; i < 63; i++) {
    double xy = 0;
    for (int j = 0; j < 5; j++) xy += x[j] * kYTerms[i][j];
    xy = Deg2Rad(xy);
    // Each amplitude drifts linearly with the centuries since 2000, hence the second coefficient
    // times jce.
    sumPsi += (kPETerms[i][TERM_PSI_A] + spa->jce * kPETerms[i][TERM_PSI_B]) * std::sin(xy);
    sumEpsilon += (kPETerms[i][TERM_EPS_C] + spa->jce * kPETerms[i][TERM_EPS_D]) * std::cos(xy);
  }
  // 36000000 is 3600 * 10000, from 0.0001 arc seconds to degrees. The largest row, -171996, comes
  // to about -0.00478 degrees.
  spa->del_psi = sumPsi / 36000000.0;
  spa->del_epsilon = sumEpsilon / 36000000.0;
}

// Reads only jd and delta_t and derives everything else, which lets SunRiseTransitSet call it
// again for other days by changing those two.
void GeocentricRightAscensionAndDeclination(spa_data* spa) {
  // 2451545 is noon on 1 January 2000, and a Julian century has 36525 days.
  spa->jc = (spa->jd - 2451545.0) / 36525.0;
  // delta_t is in seconds. Two time scales run side by side from here: jd and jc follow the
  // Earth's rotation and feed the sidereal time, jde, jce and jme feed the orbit and nutation.
  spa->jde = spa->jd + spa->delta_t / 86400.0;
  spa->jce = (spa->jde - 2451545.0) / 36525.0;
  spa->jme = spa->jce / 10.0;

  spa->l = LimitDegrees(Rad2Deg(EarthValue(kLSeries, 6, spa->jme)));
  // Latitude is small and signed, so it is not wrapped; a value just below zero would turn into
  // one near 360.
  spa->b = Rad2Deg(EarthValue(kBSeries, 2, spa->jme));
  spa->r = EarthValue(kRSeries, 5, spa->jme);
  // The series place the Earth as seen from the sun. The sun seen from the Earth lies the opposite
  // way: half a turn on in longitude, with the latitude's sign reversed.
  spa->theta = LimitDegrees(spa->l + 180.0);
  spa->beta = -spa->b;

  const double jce = spa->jce;
  // The five arguments of the nutation, in degrees. They grow to many turns and need no wrapping
  // because they only end up in sines and cosines.
  spa->x0 = ThirdOrderPolynomial(1.0 / 189474.0, -0.0019142, 445267.11148, 297.85036, jce);
  spa->x1 = ThirdOrderPolynomial(-1.0 / 300000.0, -0.0001603, 35999.05034, 357.52772, jce);
  spa->x2 = ThirdOrderPolynomial(1.0 / 56250.0, 0.0086972, 477198.867398, 134.96298, jce);
  spa->x3 = ThirdOrderPolynomial(1.0 / 327270.0, -0.0036825, 483202.017538, 93.27191, jce);
  spa->x4 = ThirdOrderPolynomial(1.0 / 450000.0, 0.0020708, -1934.136261, 125.04452, jce);
  Nutation(spa);

  // The polynomial runs in units of ten millennia and gives arc seconds; its constant 84381.448 is
  // about 23.439 degrees.
  const double u = spa->jme / 10.0;
  spa->epsilon0 =
      84381.448 +
      u * (-4680.93 +
           u * (-1.55 +
                u * (1999.25 +
                     u * (-51.38 +
                          u * (-249.67 + u * (-39.05 + u * (7.12 + u * (27.87 + u * (5.79 + u * 2.45)))))))));
  spa->epsilon = spa->del_epsilon + spa->epsilon0 / 3600.0;

  // Aberration, in degrees: at a distance of 1 it is -20.4898 / 3600, about -0.0057.
  spa->del_tau = -20.4898 / (3600.0 * spa->r);
  spa->lamda = spa->theta + spa->del_psi + spa->del_tau;

  // Sidereal time at Greenwich. The Earth turns about 360.9856 degrees a day against the stars,
  // the part over 360 making up for its daily step along the orbit.
  spa->nu0 = LimitDegrees(280.46061837 + 360.98564736629 * (spa->jd - 2451545.0) +
                          spa->jc * spa->jc * (0.000387933 - spa->jc / 38710000.0));
  spa->nu = spa->nu0 + spa->del_psi * std::cos(Deg2Rad(spa->epsilon));

  const double lamdaRad = Deg2Rad(spa->lamda);
  const double epsilonRad = Deg2Rad(spa->epsilon);
  const double betaRad = Deg2Rad(spa->beta);
  // atan2 keeps the quadrant, which a plain arctangent of the quotient would lose. Its result from
  // -180 to 180 is then wrapped to 0 to 360.
  spa->alpha = LimitDegrees(Rad2Deg(std::atan2(
      std::sin(lamdaRad) * std::cos(epsilonRad) - std::tan(betaRad) * std::sin(epsilonRad),
      std::cos(lamdaRad))));
  spa->delta = Rad2Deg(std::asin(std::sin(betaRad) * std::cos(epsilonRad) +
                                 std::cos(betaRad) * std::sin(epsilonRad) * std::sin(lamdaRad)));
}

// Moves the position from the Earth's centre to the observer and then adds refraction. It needs h
// and xi, which spa_calculate sets between the two steps.
void TopocentricValues(spa_data* spa) {
  const double latRad = Deg2Rad(spa->latitude);
  const double xiRad = Deg2Rad(spa->xi);
  const double hRad = Deg2Rad(spa->h);
  const double deltaRad = Deg2Rad(spa->delta);
  // 0.99664719 is the ratio of the Earth's polar to its equatorial radius; u is the latitude
  // corrected for that flattening.
  const double u = std::atan(0.99664719 * std::tan(latRad));
  // x and y are the observer's distances from the axis and from the equator's plane, in equatorial
  // radii. Elevation is in metres, hence the division by 6378140.
  const double y = 0.99664719 * std::sin(u) + spa->elevation * std::sin(latRad) / 6378140.0;
  const double x = std::cos(u) + spa->elevation * std::cos(latRad) / 6378140.0;
  const double delAlphaRad = std::atan2(-x * std::sin(xiRad) * std::sin(hRad),
                                        std::cos(deltaRad) - x * std::sin(xiRad) * std::cos(hRad));
  spa->delta_prime = Rad2Deg(std::atan2((std::sin(deltaRad) - y * std::sin(xiRad)) * std::cos(delAlphaRad),
                                        std::cos(deltaRad) - x * std::sin(xiRad) * std::cos(hRad)));
  spa->del_alpha = Rad2Deg(delAlphaRad);
  spa->alpha_prime = spa->alpha + spa->del_alpha;
  // The hour angle is sidereal time minus right ascension, so it falls by what the right ascension
  // gains.
  spa->h_prime = spa->h - spa->del_alpha;

  const double deltaPrimeRad = Deg2Rad(spa->delta_prime);
  const double hPrimeRad = Deg2Rad(spa->h_prime);
  spa->e0 = Rad2Deg(std::asin(std::sin(latRad) * std::sin(deltaPrimeRad) +
                              std::cos(latRad) * std::cos(deltaPrimeRad) * std::cos(hPrimeRad)));
  // Refraction is added only while the sun's upper edge can still be seen; further down it stays
  // 0. At pressure 1010 and temperature 10 both factors are 1, and a sun at e0 = 0 is lifted by
  // about 0.48 degrees.
  spa->del_e = 0;
  if (spa->e0 >= -1.0 * (kSunRadius + spa->atmos_refract))
    spa->del_e = (spa->pressure / 1010.0) * (283.0 / (273.0 + spa->temperature)) * 1.02 /
                 (60.0 * std::tan(Deg2Rad(spa->e0 + 10.3 / (spa->e0 + 5.11))));
  spa->e = spa->e0 + spa->del_e;
  spa->zenith = 90.0 - spa->e;
  // This azimuth counts from south towards west, the next one from north towards east. At noon
  // with the sun due south the hour angle is 0, atan2 gives 0 here, and the other becomes 180.
  spa->azimuth_astro = LimitDegrees(Rad2Deg(std::atan2(
      std::sin(hPrimeRad), std::cos(hPrimeRad) * std::sin(latRad) - std::tan(deltaPrimeRad) * std::cos(latRad))));
  spa->azimuth = LimitDegrees(spa->azimuth_astro + 180.0);
}

// Puts a parabola through the three daily values, with n in days from the middle one. For 10, 11,
// 13 and n = 0.5: a = 1, b = 2, and the result is 11 + 0.5 * (3 + 0.5) / 2 = 11.875.
double RtsAlphaDeltaPrime(const double ad[3], double n) {
  double a = ad[JD_ZERO] - ad[JD_MINUS];
  double b = ad[JD_PLUS] - ad[JD_ZERO];
  // A large step means the right ascension passed 360 between two days. From 359.5 to 0.4 the
  // difference is -359.1, and its fraction 0.9 is the true step.
  if (std::fabs(a) >= 2.0) a = LimitZero2One(a);
  if (std::fabs(b) >= 2.0) b = LimitZero2One(b);
  return ad[JD_ZERO] + n * (a + b + (b - a) * n) / 2.0;
}

void SunRiseTransitSet(spa_data* spa) {
  const double h0Prime = -1.0 * (kSunRadius + spa->atmos_refract);
  const double m = LimitDegrees(
      280.4664567 +
      spa->jme * (360007.6982779 +
                  spa->jme * (0.03032028 + spa->jme * (1.0 / 49931.0 +
                                                       spa->jme * (-1.0 / 15300.0 + spa->jme * (-1.0 / 2000000.0))))));
  // Uses the right ascension of the requested moment, before the daily values are worked out. It
  // is set even on days without sunrise; a degree is worth 4 minutes.
  spa->eot = LimitMinutes(4.0 * (m - 0.0057183 - spa->alpha + spa->del_psi * std::cos(Deg2Rad(spa->epsilon))));

  // The daily positions go into a copy, since the calls below would otherwise overwrite the
  // finished results for the requested moment.
  spa_data day = *spa;
  day.hour = day.minute = day.second = 0;
  day.timezone = 0;
  day.jd = JulianDay(day.year, day.month, day.day, 0, 0, 0, 0);
  GeocentricRightAscensionAndDeclination(&day);
  // The first call serves only this sidereal time at 0h UT. For the three positions that follow
  // delta_t is 0, and it comes back in through n below.
  const double nu = day.nu;
  day.delta_t = 0;
  day.jd--;
  double alpha[3], delta[3];
  for (int i = 0; i < 3; i++) {
    GeocentricRightAscensionAndDeclination(&day);
    alpha[i] = day.alpha;
    delta[i] = day.delta;
    day.jd++;
  }

  const double latRad = Deg2Rad(spa->latitude);
  double mRts[3];
  // First estimate of the transit as a fraction of the UT day. East longitude is positive: 15
  // degrees further east makes it 1/24 of a day, one hour, earlier.
  mRts[SUN_TRANSIT] = (alpha[JD_ZERO] - spa->longitude - nu) / 360.0;

  double h0 = -99999;
  const double delta0Rad = Deg2Rad(delta[JD_ZERO]);
  // Cosine of the hour angle at which the sun's centre is at h0Prime. Outside -1 to 1 the sun
  // stays above or below the horizon all day, and h0 keeps its negative marker.
  const double argument = (std::sin(Deg2Rad(h0Prime)) - std::sin(latRad) * std::sin(delta0Rad)) /
                          (std::cos(latRad) * std::cos(delta0Rad));
  if (std::fabs(argument) <= 1) h0 = LimitDegrees180(Rad2Deg(std::acos(argument)));

  // On such a day all six outputs get -99999, the transit time and height included, so callers
  // have to test for it before using any of them.
  if (h0 < 0) {
    spa->srha = spa->ssha = spa->sta = -99999;
    spa->suntransit = spa->sunrise = spa->sunset = -99999;
    return;
  }
  // Rise and set lie equally far either side of the transit; an h0 of 90 degrees is a quarter of a
  // day.
  const double h0Dayfrac = h0 / 360.0;
  mRts[SUN_RISE] = LimitZero2One(mRts[SUN_TRANSIT] - h0Dayfrac);
  mRts[SUN_SET] = LimitZero2One(mRts[SUN_TRANSIT] + h0Dayfrac);
  mRts[SUN_TRANSIT] = LimitZero2One(mRts[SUN_TRANSIT]);

  double deltaPrime[3], hPrime[3], hRts[3];
  for (int i = 0; i < 3; i++) {
    const double nuRts = nu + 360.985647 * mRts[i];
    const double n = mRts[i] + spa->delta_t / 86400.0;
    const double alphaPrime = RtsAlphaDeltaPrime(alpha, n);
    deltaPrime[i] = RtsAlphaDeltaPrime(delta, n);
    // The signed range matters because the distance from the meridian is used as a small
    // correction below; 359 degrees has to count as -1.
    hPrime[i] = LimitDegrees180pm(nuRts + spa->longitude - alphaPrime);
    const double dRad = Deg2Rad(deltaPrime[i]);
    hRts[i] = Rad2Deg(std::asin(std::sin(latRad) * std::sin(dRad) +
                                std::cos(latRad) * std::cos(dRad) * std::cos(Deg2Rad(hPrime[i]))));
  }
  spa->srha = hPrime[SUN_RISE];
  spa->ssha = hPrime[SUN_SET];
  spa->sta = hRts[SUN_TRANSIT];

  // One correction step: the height still missing, divided by how fast the height changes per day
  // at that point, is added to the estimate.
  auto riseOrSet = [&](int sun) {
    return mRts[sun] + (hRts[sun] - h0Prime) /
                           (360.0 * std::cos(Deg2Rad(deltaPrime[sun])) * std::cos(latRad) *
                            std::sin(Deg2Rad(hPrime[sun])));
  };
  // An hour angle of 1 degree left over at the estimate means the transit was 1/360 of a day, 4
  // minutes, earlier.
  spa->suntransit = DayfracToLocalHour(mRts[SUN_TRANSIT] - hPrime[SUN_TRANSIT] / 360.0, spa->timezone);
  spa->sunrise = DayfracToLocalHour(riseOrSet(SUN_RISE), spa->timezone);
  spa->sunset = DayfracToLocalHour(riseOrSet(SUN_SET), spa->timezone);
}

}  // namespace

// Returns 0, or the code of the first bad input, in which case no output field has been written.
int spa_calculate(spa_data* spa) {
  const int result = ValidateInputs(spa);
  if (result != 0) return result;

  spa->jd = JulianDay(spa->year, spa->month, spa->day, spa->hour, spa->minute, spa->second, spa->timezone);
  GeocentricRightAscensionAndDeclination(spa);
  // Local hour angle of the sun, from 0 to 360 and counted westwards from the meridian.
  spa->h = LimitDegrees(spa->nu + spa->longitude - spa->alpha);
  // The sun's parallax in degrees, about 0.00244 at a distance of 1.
  spa->xi = 8.794 / (3600.0 * spa->r);
  TopocentricValues(spa);

  if (spa->function == SPA_ZA_INC || spa->function == SPA_ALL) {
    const double zenithRad = Deg2Rad(spa->zenith);
    const double slopeRad = Deg2Rad(spa->slope);
    // azm_rotation is measured from south, like azimuth_astro. With slope 0 the second product
    // vanishes and the incidence equals the zenith angle.
    spa->incidence = Rad2Deg(std::acos(std::cos(zenithRad) * std::cos(slopeRad) +
                                       std::sin(slopeRad) * std::sin(zenithRad) *
                                           std::cos(Deg2Rad(spa->azimuth_astro - spa->azm_rotation))));
  }
  // Comes after the steps above because it reads jme, alpha, del_psi and epsilon for the requested
  // moment.
  if (spa->function == SPA_ZA_RTS || spa->function == SPA_ALL) SunRiseTransitSet(spa);
  return 0;
}
