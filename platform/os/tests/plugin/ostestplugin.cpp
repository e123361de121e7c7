// A plug-in with a C interface, loaded by the dynamic-library tests.
extern "C" {
__attribute__((visibility("default"))) int osTestPluginAdd(int a, int b) {
  return a + b;
}
__attribute__((visibility("default"))) const char* osTestPluginName() {
  return "ostestplugin";
}
}
