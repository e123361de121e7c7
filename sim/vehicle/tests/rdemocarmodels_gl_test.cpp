// The demo car's models as the painter draws them: every triangle of every mesh reaches OpenGL,
// with no mesh refused for its polygon kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "naxo/core/qfile.h"
#include "testsupport/dglobalstate.h"
#include "testsupport/glcontext.h"
#include "testsupport/primitivecount.h"
#include "testsupport/warningcapture.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"

class RDemoCarModelsGL : public GLContextTest {};

TEST_F(RDemoCarModelsGL, EveryPartDrawsAllItsTriangles) {
  DGlobalState global;
  namespace fs = std::filesystem;
  int models = 0;
  const fs::path folder = fs::path(TOVIK_SOURCE_DIR) / "data/cars/tovik_r1";
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".dof") continue;
    const std::string path = entry.path().string();
    DGeode model(path.c_str());
    QFile file(path.c_str(), QFile::READ);
    ASSERT_TRUE(model.ImportDOF(&file)) << path;
    long triangles = 0;
    for (int g = 0; g < model.GetGeobCount(); g++)
      triangles += model.GetGeob(g)->GetIndexCount() / 3;
    WarningCapture w(WarningCapture::MUTE_DEBUG);
    // The first (opaque) pass draws every burst, blended or not.
    const long drawn = tsCountPrimitives([&] {
      for (int g = 0; g < model.GetGeobCount(); g++)
        model.GetGeob(g)->Paint();
    });
    ASSERT_GE(drawn, 0) << "no primitive queries";
    EXPECT_GT(triangles, 0) << path;
    EXPECT_EQ(drawn, triangles) << path;
    EXPECT_EQ(w.Total(), 0) << path << ": " << w.All();
    models++;
  }
  EXPECT_EQ(models, 12);
}
