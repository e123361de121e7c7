// The shader services that the model library needs from the shader library
// above it: materials look their shader up in the registered world and name
// a shader's first texture, and meshes read a shader's flags. The shader
// library fills these in when it makes a world; until then a look-up finds
// nothing.
#pragma once

class DShader;
class DTexture;
class DWorld;

struct DShaderHooks {
  DShader* (*findShader)(const DWorld* world, const char* name) = nullptr;
  DTexture* (*firstTexture)(const DShader* shader) = nullptr;
  int (*shaderFlags)(const DShader* shader) = nullptr;
};

void zqSetShaderHooks(const DShaderHooks& hooks);
// The world's shader with exactly that name; null without a world or hooks.
DShader* zqFindWorldShader(const DWorld* world, const char* name);
// The shader's first-layer texture; null without a shader or hooks.
DTexture* zqShaderFirstTexture(const DShader* shader);
// The shader's flags word; 0 without a shader or hooks.
int zqShaderFlags(const DShader* shader);
