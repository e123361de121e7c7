/*
 * Compiles GLSL files into separable GL programs and plugs them into one program pipeline per
 * context. Source text is read, given its #define lines, compiled, linked and scanned for
 * annotations; the program must then be marked loaded before it can be bound. Binding, enabling,
 * disabling and destroying change the context's per-stage tables and then call ApplyStages, which
 * makes the GL state follow. Parameter values go straight into the GL program, bound or not.
 * Errors are kept as one pending value per thread, separate from the context.
 */
#include "platform/gpuprog/gpuprog.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/osgl.h"

namespace {

// The entry points beyond OpenGL 1.1, resolved per context.
struct GpGL {
  PFNGLCREATESHADERPROC CreateShader = nullptr;
  PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
  PFNGLCOMPILESHADERPROC CompileShader = nullptr;
  PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
  PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
  PFNGLDELETESHADERPROC DeleteShader = nullptr;
  PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
  PFNGLATTACHSHADERPROC AttachShader = nullptr;
  PFNGLDETACHSHADERPROC DetachShader = nullptr;
  PFNGLPROGRAMPARAMETERIPROC ProgramParameteri = nullptr;
  PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
  PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
  PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
  PFNGLUSEPROGRAMPROC UseProgram = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
  PFNGLGETATTRIBLOCATIONPROC GetAttribLocation = nullptr;
  PFNGLGENPROGRAMPIPELINESPROC GenProgramPipelines = nullptr;
  PFNGLDELETEPROGRAMPIPELINESPROC DeleteProgramPipelines = nullptr;
  PFNGLBINDPROGRAMPIPELINEPROC BindProgramPipeline = nullptr;
  PFNGLUSEPROGRAMSTAGESPROC UseProgramStages = nullptr;
  PFNGLPROGRAMUNIFORM1FPROC ProgramUniform1f = nullptr;
  PFNGLPROGRAMUNIFORM1IPROC ProgramUniform1i = nullptr;
  PFNGLPROGRAMUNIFORM3FVPROC ProgramUniform3fv = nullptr;
  PFNGLPROGRAMUNIFORM4FVPROC ProgramUniform4fv = nullptr;
  PFNGLPROGRAMUNIFORMMATRIX4FVPROC ProgramUniformMatrix4fv = nullptr;
};

// Looks up one entry point by its GL name and casts it to the type of the field it fills. False
// means the lookup gave null.
template <class Fn>
bool Resolve(Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(osGLGetProcAddress(name));
  return fn != nullptr;
}

// Fills the whole table and reports whether it is complete. The &= does not short-circuit, so the
// remaining names are still looked up after a miss; gpCreateContext refuses a context with an
// incomplete table, which is why later code calls the pointers without testing them.
bool ResolveAll(GpGL* gl) {
  bool ok = true;
  ok &= Resolve(gl->CreateShader, "glCreateShader");
  ok &= Resolve(gl->ShaderSource, "glShaderSource");
  ok &= Resolve(gl->CompileShader, "glCompileShader");
  ok &= Resolve(gl->GetShaderiv, "glGetShaderiv");
  ok &= Resolve(gl->GetShaderInfoLog, "glGetShaderInfoLog");
  ok &= Resolve(gl->DeleteShader, "glDeleteShader");
  ok &= Resolve(gl->CreateProgram, "glCreateProgram");
  ok &= Resolve(gl->AttachShader, "glAttachShader");
  ok &= Resolve(gl->DetachShader, "glDetachShader");
  ok &= Resolve(gl->ProgramParameteri, "glProgramParameteri");
  ok &= Resolve(gl->LinkProgram, "glLinkProgram");
  ok &= Resolve(gl->GetProgramiv, "glGetProgramiv");
  ok &= Resolve(gl->GetProgramInfoLog, "glGetProgramInfoLog");
  ok &= Resolve(gl->DeleteProgram, "glDeleteProgram");
  ok &= Resolve(gl->UseProgram, "glUseProgram");
  ok &= Resolve(gl->GetUniformLocation, "glGetUniformLocation");
  ok &= Resolve(gl->GetAttribLocation, "glGetAttribLocation");
  ok &= Resolve(gl->GenProgramPipelines, "glGenProgramPipelines");
  ok &= Resolve(gl->DeleteProgramPipelines, "glDeleteProgramPipelines");
  ok &= Resolve(gl->BindProgramPipeline, "glBindProgramPipeline");
  ok &= Resolve(gl->UseProgramStages, "glUseProgramStages");
  ok &= Resolve(gl->ProgramUniform1f, "glProgramUniform1f");
  ok &= Resolve(gl->ProgramUniform1i, "glProgramUniform1i");
  ok &= Resolve(gl->ProgramUniform3fv, "glProgramUniform3fv");
  ok &= Resolve(gl->ProgramUniform4fv, "glProgramUniform4fv");
  ok &= Resolve(gl->ProgramUniformMatrix4fv, "glProgramUniformMatrix4fv");
  return ok;
}

// Length of the per-stage arrays here and in GpContext; StageIndex yields the index into them.
constexpr int kStages = 3;
constexpr int kMaxAnnotationValues = 4;

// Thread-local, so an error set on one thread is not seen by gpGetError on another.
thread_local GpError pendingError = GP_NO_ERROR;

// Overwrites an error that was not read yet, so gpGetError reports the latest one.
void SetError(GpError e) {
  pendingError = e;
}

// Maps a profile to its slot: vertex 0, fragment 1, geometry 2. The -1 for other values doubles as
// the test for a valid profile, so callers check it before indexing.
int StageIndex(GpProfile p) {
  switch (p) {
    case GP_PROFILE_GLSLV:
      return 0;
    case GP_PROFILE_GLSLF:
      return 1;
    case GP_PROFILE_GLSLG:
      return 2;
    default:
      return -1;
  }
}

// Both tables are indexed by StageIndex and must keep its order. The first gives the type for
// glCreateShader, the second the bit for glUseProgramStages.
constexpr GLenum kShaderTypes[kStages] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER};
constexpr GLbitfield kStageBits[kStages] = {GL_VERTEX_SHADER_BIT, GL_FRAGMENT_SHADER_BIT,
                                            GL_GEOMETRY_SHADER_BIT};

// The OpenGL version of the current context as major * 10 + minor, 0 without one.
int GLVersion() {
  // glGetString returns null when no context is current, which ends as version 0 and fails the
  // version checks of the callers.
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!v) return 0;
  int major = 0, minor = 0;
  // One number is enough: the minor part stays 0 if it is absent. "4.6 ..." gives 46 and "3.2 ..."
  // gives 32, while a string that does not start with a number gives 0.
  if (std::sscanf(v, "%d.%d", &major, &minor) < 1) return 0;
  return major * 10 + minor;
}

// Accepts letters, digits and underscores with no digit in front, so "CSM" passes and "1X" does
// not. The casts to unsigned char are needed because the ctype functions are undefined for
// negative char values.
bool IsIdentifier(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

// Limits a macro value to one plain token such as 4, -1.5 or NAME. Spaces and newlines are
// refused, so a value cannot start another source line. An empty value passes: "-DX=" becomes a
// define with nothing after the name.
bool IsDefineValue(const std::string& s) {
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '-' &&
        c != '+')
      return false;
  }
  return true;
}

}  // namespace

// One annotation line of a source. Of the values, the first count entries come from the line and
// the rest stay 0.
struct GpAnnotation {
  std::string name;
  int values[kMaxAnnotationValues] = {};
  int count = 0;
};

// A name looked up in a program. It is owned by that program and dies with it, so the back pointer
// stays valid for as long as the parameter exists.
struct GpParameter {
  enum Kind { UNIFORM, ATTRIBUTE, ANNOTATIONS };
  GpProgram* program = nullptr;
  std::string name;
  Kind kind = UNIFORM;
  // Uniform or attribute location, depending on kind; stays -1 for the annotations parameter,
  // which has no GL counterpart.
  int location = -1;
  int arraySize = 0;  // elements of an array uniform, found on first use
};

// State of one GL context. The bound and enabled arrays hold what the callers asked for, while
// active and pipelineBound mirror what GL was last told; ApplyStages is the place where the two
// are brought together.
struct GpContext {
  GpGL gl;
  GLuint pipeline = 0;
  // Not owned through this array. gpDestroyProgram clears the entry before the program goes, so a
  // slot never outlives its program.
  GpProgram* bound[kStages] = {};
  bool enabled[kStages] = {};
  GLuint active[kStages] = {};  // what the pipeline has per stage
  bool pipelineBound = false;
  // Programs not yet destroyed, in order of creation; gpDestroyContext works through what is left
  // here.
  std::vector<GpProgram*> programs;
  std::string listing;
};

// A linked GL program with what was read from its source. It belongs to one context and is freed
// by gpDestroyProgram, either directly or through gpDestroyContext.
struct GpProgram {
  GpContext* context = nullptr;
  GpProfile profile = GP_PROFILE_UNKNOWN;
  GLuint glName = 0;
  bool loaded = false;
  std::string fileName;
  // Held by pointer so that the GpParameter addresses given to callers stay valid when the vector
  // grows.
  std::vector<std::unique_ptr<GpParameter>> parameters;
  // Filled once at creation and not changed afterwards, which keeps the GpAnnotation pointers
  // given to callers valid until the program is destroyed.
  std::vector<GpAnnotation> annotations;
};

namespace {

// Brings the pipeline in line with the enabled and bound stages.
void ApplyStages(GpContext* c) {
  bool any = false;
  for (int s = 0; s < kStages; s++) {
    // A stage counts only if it is both enabled and bound; otherwise it wants name 0, which
    // empties that stage of the pipeline.
    GLuint want = (c->enabled[s] && c->bound[s]) ? c->bound[s]->glName : 0;
    // Comparing with the mirror skips GL calls for stages that did not change.
    if (want != c->active[s]) {
      c->gl.UseProgramStages(c->pipeline, kStageBits[s], want);
      c->active[s] = want;
    }
    any |= want != 0;
  }
  if (any && !c->pipelineBound) {
    // A program made current with glUseProgram takes precedence over a bound pipeline, so it has
    // to be cleared or the pipeline would have no effect.
    c->gl.UseProgram(0);
    c->gl.BindProgramPipeline(c->pipeline);
    c->pipelineBound = true;
  } else if (!any && c->pipelineBound) {
    // With no stage left, unbinding the pipeline hands drawing back to fixed-function processing.
    c->gl.BindProgramPipeline(0);
    c->pipelineBound = false;
  }
}

// Appends the file to out in blocks. On failure out may hold part of the text, so the caller must
// not use it. An empty file succeeds with nothing appended.
bool ReadSource(const char* fileName, std::string* out) {
  std::FILE* f = std::fopen(fileName, "rb");
  if (!f) return false;
  bool ok = true;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    // Checked before appending, so out never grows past the limit: a file of exactly 1048576 bytes
    // passes and one byte more fails.
    if (static_cast<long>(out->size() + n) > kGpMaxSourceBytes) {
      ok = false;
      break;
    }
    out->append(buffer, n);
  }
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart.
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  return ok;
}

// "#define" lines for the arguments, after a leading #version line.
bool ApplyArguments(const char** args, std::string* source, std::string* listing) {
  std::string defines;
  for (int i = 0; args && args[i]; i++) {
    std::string a = args[i];
    if (a.empty()) continue;
    if (a.compare(0, 2, "-D") != 0) {
      *listing = "unsupported compiler argument '" + a + "'";
      return false;
    }
    std::string def = a.substr(2), value = "1";
    size_t eq = def.find('=');
    if (eq != std::string::npos) {
      value = def.substr(eq + 1);
      def.resize(eq);
    }
    if (!IsIdentifier(def) || !IsDefineValue(value)) {
      *listing = "bad compiler argument '" + a + "'";
      return false;
    }
    defines += "#define " + def + " " + value + "\n";
  }
  if (defines.empty()) return true;
  // GLSL wants #version ahead of other directives, so defines go to the very start only when the
  // text does not open with that line.
  size_t at = 0;
  size_t first = source->find_first_not_of(" \t\r\n");
  if (first != std::string::npos && source->compare(first, 8, "#version") == 0) {
    size_t eol = source->find('\n', first);
    at = eol == std::string::npos ? source->size() : eol + 1;
    // The #version line is the whole text and has no line end; without the added newline the first
    // define would run on from it.
    if (eol == std::string::npos) defines.insert(0, "\n");
  }
  source->insert(at, defines);
  return true;
}

// "#pragma annotation NAME INT ..." lines of the source.
void ReadAnnotations(const std::string& source, std::vector<GpAnnotation>* out) {
  size_t pos = 0;
  while (pos < source.size()) {
    size_t eol = source.find('\n', pos);
    if (eol == std::string::npos) eol = source.size();
    std::string line = source.substr(pos, eol - pos);
    pos = eol + 1;
    char name[64];
    int consumed = 0;
    // The width 63 leaves room for the terminator in name. %n stores where the name ended and is
    // not counted in the result, so a match returns 1. Blanks in the format match runs of white
    // space, which allows indented lines.
    if (std::sscanf(line.c_str(), " #pragma annotation %63s%n", name, &consumed) != 1) continue;
    GpAnnotation a;
    a.name = name;
    const char* p = line.c_str() + consumed;
    while (a.count < kMaxAnnotationValues) {
      char* end = nullptr;
      long v = std::strtol(p, &end, 10);
      // strtol leaves end at p when it finds no number, which ends the list at the line's end, at
      // a carriage return or at a word. A fifth integer is not read.
      if (end == p) break;
      a.values[a.count++] = static_cast<int>(v);
      p = end;
    }
    out->push_back(a);
  }
}

// GL counts the terminator in the log length, so the buffer is filled at that size and then cut at
// the first zero byte. A length of 0 means there is no log and gives an empty string.
std::string ShaderLog(const GpGL& gl, GLuint shader) {
  GLint length = 0;
  gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  if (length <= 0) return {};
  std::string log(static_cast<size_t>(length), '\0');
  gl.GetShaderInfoLog(shader, length, nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  return log;
}

// Same procedure as ShaderLog, with the program queries, for link failures.
std::string ProgramLog(const GpGL& gl, GLuint program) {
  GLint length = 0;
  gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  if (length <= 0) return {};
  std::string log(static_cast<size_t>(length), '\0');
  gl.GetProgramInfoLog(program, length, nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  return log;
}

}  // namespace

// Reading resets the error, so a second call in a row returns GP_NO_ERROR.
GpError gpGetError() {
  GpError e = pendingError;
  pendingError = GP_NO_ERROR;
  return e;
}

const char* gpGetErrorString(GpError error) {
  switch (error) {
    case GP_NO_ERROR:
      return "No error.";
    case GP_COMPILER_ERROR:
      return "The compile returned an error.";
    case GP_INVALID_PARAMETER:
      return "The parameter used is invalid.";
    case GP_INVALID_PROFILE:
      return "The profile is not supported.";
    case GP_FILE_READ_ERROR:
      return "The file could not be read.";
    case GP_INVALID_PROGRAM:
      return "The program handle is invalid.";
    case GP_NO_GL_SUPPORT:
      return "The current OpenGL has no shader objects.";
    case GP_INVALID_CONTEXT:
      return "The context handle is invalid.";
  }
  return "Unknown error.";
}

GpContext* gpCreateContext() {
  auto c = std::make_unique<GpContext>();
  // The version is tested first, which also covers a missing GL context (version 0), before entry
  // points are looked up. 20 stands for OpenGL 2.0. On failure the unique_ptr frees the half-made
  // context.
  if (GLVersion() < 20 || !ResolveAll(&c->gl)) {
    SetError(GP_NO_GL_SUPPORT);
    return nullptr;
  }
  c->gl.GenProgramPipelines(1, &c->pipeline);
  if (c->pipeline == 0) {
    SetError(GP_NO_GL_SUPPORT);
    return nullptr;
  }
  return c.release();
}

void gpDestroyContext(GpContext* context) {
  if (!context) return;
  // gpDestroyProgram removes the program from this list, which is what ends the loop. Taking the
  // last one avoids shifting the others.
  while (!context->programs.empty())
    gpDestroyProgram(context->programs.back());
  // Without a current GL context the GL objects have gone with it already.
  if (osGLCurrentHandle()) {
    if (context->pipelineBound) context->gl.BindProgramPipeline(0);
    context->gl.DeleteProgramPipelines(1, &context->pipeline);
  }
  delete context;
}

// The text lives in the context: it is replaced by a later gpCreateProgramFromFile and gone after
// gpDestroyContext, so a caller that keeps it must copy it.
const char* gpGetLastListing(GpContext* context) {
  if (!context) {
    SetError(GP_INVALID_CONTEXT);
    return "";
  }
  return context->listing.c_str();
}

void gpGLSetDebugMode(bool) {}

GpProfile gpGLGetLatestProfile(GpProfileClass profileClass) {
  int version = GLVersion();
  switch (profileClass) {
    case GP_GL_VERTEX:
      return version >= 20 ? GP_PROFILE_GLSLV : GP_PROFILE_UNKNOWN;
    case GP_GL_FRAGMENT:
      return version >= 20 ? GP_PROFILE_GLSLF : GP_PROFILE_UNKNOWN;
    // Geometry shaders entered core OpenGL with 3.2, hence 32; 3.1 gives 31 and the stage is
    // reported as unknown.
    case GP_GL_GEOMETRY:
      return version >= 32 ? GP_PROFILE_GLSLG : GP_PROFILE_UNKNOWN;
  }
  return GP_PROFILE_UNKNOWN;
}

// Sets no options; the call just reports a profile that has no stage.
void gpGLSetOptimalOptions(GpProfile profile) {
  if (StageIndex(profile) < 0) SetError(GP_INVALID_PROFILE);
}

// Checks the arguments, then reads, compiles, links and registers the program. Each failure after
// a GL object exists deletes that object before returning. The result is not loaded yet, so
// gpGLBindProgram refuses it until gpGLLoadProgram was called.
GpProgram* gpCreateProgramFromFile(GpContext* context, int sourceKind, const char* fileName,
                                   GpProfile profile, const char* entry, const char** args) {
  if (!context) {
    SetError(GP_INVALID_CONTEXT);
    return nullptr;
  }
  int stage = StageIndex(profile);
  if (stage < 0) {
    SetError(GP_INVALID_PROFILE);
    return nullptr;
  }
  // A null entry is taken as "main", the one entry point GLSL has.
  if (sourceKind != GP_SOURCE || !fileName || (entry && std::strcmp(entry, "main") != 0)) {
    SetError(GP_INVALID_PARAMETER);
    return nullptr;
  }
  // Cleared after the argument checks, so a call refused above leaves the previous listing
  // readable.
  context->listing.clear();
  std::string source;
  if (!ReadSource(fileName, &source)) {
    context->listing = std::string("cannot read '") + fileName + "'";
    SetError(GP_FILE_READ_ERROR);
    return nullptr;
  }
  if (!ApplyArguments(args, &source, &context->listing)) {
    SetError(GP_COMPILER_ERROR);
    return nullptr;
  }
  const GpGL& gl = context->gl;
  GLuint shader = gl.CreateShader(kShaderTypes[stage]);
  if (shader == 0) {
    SetError(GP_INVALID_PROFILE);
    return nullptr;
  }
  const GLchar* text = source.c_str();
  GLint length = static_cast<GLint>(source.size());
  gl.ShaderSource(shader, 1, &text, &length);
  gl.CompileShader(shader);
  GLint ok = GL_FALSE;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    context->listing = std::string(fileName) + ":\n" + ShaderLog(gl, shader);
    gl.DeleteShader(shader);
    SetError(GP_COMPILER_ERROR);
    return nullptr;
  }
  GLuint program = gl.CreateProgram();
  // Must come before glLinkProgram, since the setting takes effect at link time, and
  // glUseProgramStages accepts only programs linked as separable.
  gl.ProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
  gl.AttachShader(program, shader);
  gl.LinkProgram(program);
  // The linked program keeps its own executable, so the shader is no longer needed. Detaching it
  // lets the delete free it now; while attached it would only be marked for deletion.
  gl.DetachShader(program, shader);
  gl.DeleteShader(shader);
  gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    context->listing = std::string(fileName) + ":\n" + ProgramLog(gl, program);
    gl.DeleteProgram(program);
    SetError(GP_COMPILER_ERROR);
    return nullptr;
  }
  auto p = std::make_unique<GpProgram>();
  p->context = context;
  p->profile = profile;
  p->glName = program;
  p->fileName = fileName;
  ReadAnnotations(source, &p->annotations);
  // The list holds a plain pointer, and the caller receives the same one. Registering before
  // release keeps the unique_ptr in charge if push_back throws.
  context->programs.push_back(p.get());
  return p.release();
}

// Order matters: the program leaves the stage table, the pipeline is updated, and then the GL
// object is deleted. GL may hand out a deleted name again, and a stale name in active would make
// ApplyStages take a new program for the old one. Parameters and annotations obtained from the
// program become invalid here.
void gpDestroyProgram(GpProgram* program) {
  if (!program) return;
  GpContext* c = program->context;
  for (int s = 0; s < kStages; s++) {
    if (c->bound[s] == program) c->bound[s] = nullptr;
  }
  // Without a current GL context no GL function may be called, so only the bookkeeping and the
  // memory are dealt with.
  const bool haveGL = osGLCurrentHandle() != nullptr;
  if (haveGL) ApplyStages(c);
  for (size_t i = 0; i < c->programs.size(); i++) {
    if (c->programs[i] == program) {
      c->programs.erase(c->programs.begin() + static_cast<long>(i));
      break;
    }
  }
  if (haveGL) c->gl.DeleteProgram(program->glName);
  delete program;
}

// Makes no GL call, because the program was already linked at creation; it sets the flag that
// gpGLBindProgram requires.
void gpGLLoadProgram(GpProgram* program) {
  if (!program) {
    SetError(GP_INVALID_PROGRAM);
    return;
  }
  program->loaded = true;
}

bool gpGLIsProgramLoaded(const GpProgram* program) {
  return program && program->loaded;
}

GpProfile gpGetProgramProfile(const GpProgram* program) {
  return program ? program->profile : GP_PROFILE_UNKNOWN;
}

unsigned gpGetProgramGLName(const GpProgram* program) {
  return program ? program->glName : 0;
}

// Finds a parameter once and then returns the same object for the same name. A name the program
// does not have gives null without setting an error and is not remembered, so GL is asked again
// next time.
GpParameter* gpGetNamedParameter(GpProgram* program, const char* name) {
  if (!program || !name) {
    SetError(program ? GP_INVALID_PARAMETER : GP_INVALID_PROGRAM);
    return nullptr;
  }
  for (const auto& p : program->parameters) {
    if (p->name == name) return p.get();
  }
  auto p = std::make_unique<GpParameter>();
  p->program = program;
  p->name = name;
  // The special name applies only if the source had annotation lines; otherwise it is looked up
  // like an ordinary uniform.
  if (std::strcmp(name, "Annotations") == 0 && !program->annotations.empty()) {
    p->kind = GpParameter::ANNOTATIONS;
  } else {
    const GpGL& gl = program->context->gl;
    p->location = gl.GetUniformLocation(program->glName, name);
    // Uniforms are tried first. Attributes are inputs of the vertex stage, so the second lookup is
    // made for vertex programs alone.
    if (p->location < 0 && program->profile == GP_PROFILE_GLSLV) {
      p->location = gl.GetAttribLocation(program->glName, name);
      p->kind = GpParameter::ATTRIBUTE;
    }
    if (p->location < 0) return nullptr;
  }
  program->parameters.push_back(std::move(p));
  return program->parameters.back().get();
}

const char* gpGetParameterName(const GpParameter* parameter) {
  return parameter ? parameter->name.c_str() : "";
}

// A parameter of another kind, or an unknown name, gives null without an error; null arguments set
// one.
GpAnnotation* gpGetNamedParameterAnnotation(GpParameter* parameter, const char* name) {
  if (!parameter || !name) {
    SetError(GP_INVALID_PARAMETER);
    return nullptr;
  }
  if (parameter->kind != GpParameter::ANNOTATIONS) return nullptr;
  for (GpAnnotation& a : parameter->program->annotations) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

// Accepts a null annotation and then gives null with count 0, so the result of a failed lookup can
// be passed in directly. The array belongs to the annotation and must not be freed.
const int* gpGetIntAnnotationValues(GpAnnotation* annotation, int* count) {
  if (count) *count = annotation ? annotation->count : 0;
  return annotation ? annotation->values : nullptr;
}

namespace {

// Gate for the setters: returns the parameter if it is a uniform, otherwise sets the error and
// returns null, so the setter makes no GL call.
const GpParameter* Uniform(const GpParameter* parameter) {
  if (!parameter || parameter->kind != GpParameter::UNIFORM) {
    SetError(GP_INVALID_PARAMETER);
    return nullptr;
  }
  return parameter;
}

}  // namespace

// Like the other setters, uses the glProgramUniform form, which names its program. The value can
// therefore be set before the program is bound and stays with it.
void gpSetParameter1f(GpParameter* parameter, float x) {
  if (const GpParameter* p = Uniform(parameter))
    p->program->context->gl.ProgramUniform1f(p->program->glName, p->location, x);
}

void gpSetParameter1i(GpParameter* parameter, int x) {
  if (const GpParameter* p = Uniform(parameter))
    p->program->context->gl.ProgramUniform1i(p->program->glName, p->location, x);
}

void gpSetParameter3fv(GpParameter* parameter, const float* v) {
  if (!v) {
    SetError(GP_INVALID_PARAMETER);
    return;
  }
  if (const GpParameter* p = Uniform(parameter))
    p->program->context->gl.ProgramUniform3fv(p->program->glName, p->location, 1, v);
}

void gpSetParameter4fv(GpParameter* parameter, const float* v) {
  if (!v) {
    SetError(GP_INVALID_PARAMETER);
    return;
  }
  if (const GpParameter* p = Uniform(parameter))
    p->program->context->gl.ProgramUniform4fv(p->program->glName, p->location, 1, v);
}

void gpSetMatrixParameterfc(GpParameter* parameter, const float* m) {
  if (!m) {
    SetError(GP_INVALID_PARAMETER);
    return;
  }
  // GL_FALSE means no transposing, so the floats are taken column by column as given.
  if (const GpParameter* p = Uniform(parameter))
    p->program->context->gl.ProgramUniformMatrix4fv(p->program->glName, p->location, 1, GL_FALSE,
                                                    m);
}

void gpSetMatrixParameterArrayfc(GpParameter* parameter, int count, const float* m) {
  if (!m || count < 1) {
    SetError(GP_INVALID_PARAMETER);
    return;
  }
  GpParameter* p = parameter;
  if (!Uniform(p)) return;
  const GpGL& gl = p->program->context->gl;
  // GL refuses more values than a plain uniform holds; the elements that
  // exist are found by their names.
  if (p->arraySize == 0) {
    p->arraySize = 1;
    for (int i = 1; i < 64; i++) {
      const std::string element = p->name + "[" + std::to_string(i) + "]";
      if (gl.GetUniformLocation(p->program->glName, element.c_str()) < 0) break;
      p->arraySize = i + 1;
    }
  }
  // Passing 4 matrices to an array of two sends min(4, 2) = 2; the surplus is ignored without an
  // error.
  gl.ProgramUniformMatrix4fv(p->program->glName, p->location, std::min(count, p->arraySize),
                             GL_FALSE, m);
}

void gpGLEnableProfile(GpContext* context, GpProfile profile) {
  int s = StageIndex(profile);
  if (!context || s < 0) {
    SetError(context ? GP_INVALID_PROFILE : GP_INVALID_CONTEXT);
    return;
  }
  context->enabled[s] = true;
  ApplyStages(context);
}

// The program stays in the bound table, so enabling the profile again brings it back without
// another bind.
void gpGLDisableProfile(GpContext* context, GpProfile profile) {
  int s = StageIndex(profile);
  if (!context || s < 0) {
    SetError(context ? GP_INVALID_PROFILE : GP_INVALID_CONTEXT);
    return;
  }
  context->enabled[s] = false;
  ApplyStages(context);
}

// Replaces the stage's previous program. If the profile is disabled, the choice is just recorded
// and takes effect on enabling.
void gpGLBindProgram(GpProgram* program) {
  if (!program) {
    SetError(GP_INVALID_PROGRAM);
    return;
  }
  if (!program->loaded) {
    SetError(GP_INVALID_PROGRAM);
    return;
  }
  GpContext* c = program->context;
  // The index needs no check, since creation refuses profiles without a stage.
  c->bound[StageIndex(program->profile)] = program;
  ApplyStages(c);
}

// Null for a bad context or profile as well, without setting an error.
GpProgram* gpGLGetActiveProgram(GpContext* context, GpProfile profile) {
  int s = StageIndex(profile);
  if (!context || s < 0) return nullptr;
  return context->enabled[s] ? context->bound[s] : nullptr;
}
