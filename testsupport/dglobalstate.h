// Keeps the graphics global as a test found it: the texture defaults and
// library flags, the search path and the registered objects go back when the
// guard ends, so that the tests of one program pass together and alone. The
// global is looked up again at the end (a test may have replaced it).
#pragma once

#include <string>
#include <vector>

#include "zq/texture/dglobal.h"
#include "zq/texture/zqbuild.h"

class DGlobalState {
 public:
  DGlobalState() {
    const DGlobal* g = zqGetDGlobal();
    defaults = g->textureDefaults;
    flags = g->flags;
    for (int i = 0; i < g->searchPath.GetCount(); i++)
      searchPath.emplace_back(g->searchPath.GetPath(i));
    environmentMap = g->environmentMap;
    environmentCubeMap = g->environmentCubeMap;
    liveEnvironmentMap = g->liveEnvironmentMap;
    world = g->GetWorld();
    renderer = g->GetRenderer();
    environmentSource = g->GetEnvironmentSource();
    sortBase = g->sortBase;
    group = g->group;
    skin = g->skin;
    build = zqGetBuild();
  }
  ~DGlobalState() {
    DGlobal* g = zqGetDGlobal();
    g->textureDefaults = defaults;
    g->flags = flags;
    g->searchPath.Clear();
    for (const std::string& dir : searchPath)
      g->searchPath.Add(dir.c_str());
    g->environmentMap = environmentMap;
    g->environmentCubeMap = environmentCubeMap;
    g->liveEnvironmentMap = liveEnvironmentMap;
    g->SetWorld(world);
    g->SetRenderer(renderer);
    g->SetEnvironmentSource(environmentSource);
    g->sortBase = sortBase;
    g->group = group;
    g->skin = skin;
    zqSetBuild(build);
  }
  DGlobalState(const DGlobalState&) = delete;
  DGlobalState& operator=(const DGlobalState&) = delete;

 private:
  DTextureDefaults defaults{};
  int flags = 0;
  std::vector<std::string> searchPath;
  DTexture* environmentMap = nullptr;
  DTexture* environmentCubeMap = nullptr;
  DTexture* liveEnvironmentMap = nullptr;
  DWorld* world = nullptr;
  DEnvironmentSource* renderer = nullptr;
  DEnvironmentSource* environmentSource = nullptr;
  int sortBase = 0;
  int group = 0;
  int skin = 0;
  ZQBuild build = ZQBuild::Editor;
};
