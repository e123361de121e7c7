// A plug-in for the dynamic-library tests: a C interface as real plug-ins
// have.
extern "C" {
__attribute__((visibility("default"))) int qtestplugin_answer() { return 42; }
__attribute__((visibility("default"))) int qtestplugin_value = 7;
}
