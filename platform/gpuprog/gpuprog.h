// GPU programs of the platform layer: GLSL over OpenGL shader objects, in the
// shape of a shader runtime with a context, profiles per pipeline stage,
// programs compiled from source files, named parameters with annotations and
// one pending error per thread. Each program is a separable GL program; the
// context's program pipeline binds the enabled stages, so a stage without a
// program keeps fixed-function processing. Rendering thread, GL context current.
#pragma once

struct GpContext;
struct GpProgram;
struct GpParameter;
struct GpAnnotation;

enum GpError {
  GP_NO_ERROR = 0,
  GP_COMPILER_ERROR = 1,  // the listing of the context tells why
  GP_INVALID_PARAMETER = 2,
  GP_INVALID_PROFILE = 3,
  GP_FILE_READ_ERROR = 4,
  GP_INVALID_PROGRAM = 5,
  GP_NO_GL_SUPPORT = 6,
  GP_INVALID_CONTEXT = 7,
};

enum GpProfile {
  GP_PROFILE_UNKNOWN = 0,
  GP_PROFILE_GLSLV = 1,  // vertex
  GP_PROFILE_GLSLF = 2,  // fragment
  GP_PROFILE_GLSLG = 3,  // geometry
};

enum GpProfileClass { GP_GL_VERTEX = 0, GP_GL_FRAGMENT = 1, GP_GL_GEOMETRY = 2 };

// Programs are compiled from source text.
enum { GP_SOURCE = 1 };

// Longest source file a program is compiled from.
constexpr long kGpMaxSourceBytes = 1 << 20;

// The pending error (cleared by reading it) and its text.
GpError gpGetError();
const char* gpGetErrorString(GpError error);

// Null with GP_NO_GL_SUPPORT when the current OpenGL has no shader objects.
GpContext* gpCreateContext();
// Destroys the programs still made in the context.
void gpDestroyContext(GpContext* context);
// The compiler's output of the latest compile or link in the context.
const char* gpGetLastListing(GpContext* context);

// Kept for the callers; GL errors are theirs to check on this platform.
void gpGLSetDebugMode(bool on);
// The stage's profile, GP_PROFILE_UNKNOWN when OpenGL lacks the stage.
GpProfile gpGLGetLatestProfile(GpProfileClass profileClass);
void gpGLSetOptimalOptions(GpProfile profile);

// Compiles and links a program from the file. `args` is a null-terminated
// list of compiler arguments; only "-DNAME" and "-DNAME=VALUE" are known
// (they become #define lines). The entry point must be "main". Null on
// failure with the error set (GP_COMPILER_ERROR with the listing).
GpProgram* gpCreateProgramFromFile(GpContext* context, int sourceKind, const char* fileName,
                                   GpProfile profile, const char* entry, const char** args);
void gpDestroyProgram(GpProgram* program);
void gpGLLoadProgram(GpProgram* program);
bool gpGLIsProgramLoaded(const GpProgram* program);
GpProfile gpGetProgramProfile(const GpProgram* program);
// The GL program object (for tests and debugging).
unsigned gpGetProgramGLName(const GpProgram* program);

// A uniform or vertex attribute of the program by its exact name, or the
// pseudo parameter "Annotations" when the source has "#pragma annotation"
// lines; null when there is none.
GpParameter* gpGetNamedParameter(GpProgram* program, const char* name);
const char* gpGetParameterName(const GpParameter* parameter);
// An annotation of the "Annotations" parameter: a source line
// "#pragma annotation NAME INT ..." (at most 4 integers).
GpAnnotation* gpGetNamedParameterAnnotation(GpParameter* parameter, const char* name);
const int* gpGetIntAnnotationValues(GpAnnotation* annotation, int* count);

// Values of uniform parameters (attributes and annotations are refused with
// GP_INVALID_PARAMETER).
void gpSetParameter1f(GpParameter* parameter, float x);
void gpSetParameter1i(GpParameter* parameter, int x);
void gpSetParameter3fv(GpParameter* parameter, const float* v);
void gpSetParameter4fv(GpParameter* parameter, const float* v);
// Column-major 4 x 4.
void gpSetMatrixParameterfc(GpParameter* parameter, const float* m);
// `count` column-major 4 x 4 matrices into an array parameter; only as many
// as the program's array holds are set (one for a plain matrix).
void gpSetMatrixParameterArrayfc(GpParameter* parameter, int count, const float* m);

// A stage runs its bound program only while its profile is enabled.
void gpGLEnableProfile(GpContext* context, GpProfile profile);
void gpGLDisableProfile(GpContext* context, GpProfile profile);
void gpGLBindProgram(GpProgram* program);
// The program of the stage that is bound and enabled, null when none.
GpProgram* gpGLGetActiveProgram(GpContext* context, GpProfile profile);
