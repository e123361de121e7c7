// Renders the texture fonts that the programs ship (data/fonts) from the
// installed system fonts with the library's font generator. Run by
// scripts/make_fonts.sh: make_texfonts [output folder]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/app/qfont.h"
#include "naxo/core/qrect.h"
#include "zq/texture/dtexfont.h"

namespace {

struct ShippedFont {
  const char* name;
  const char* family;
  int size;
  int atlasWidth, atlasHeight;
};

// Printable Latin-1 in two ranges, the control block 127..159 left out.
constexpr ShippedFont kFonts[] = {
    {"din14", "DejaVu Sans Condensed", 14, 256, 256},
    {"arial24", "DejaVu Sans", 24, 512, 256},
    // The info line's large font.
    {"realvirtue40", "DejaVu Sans", 40, 1024, 512},
};

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "data/fonts";
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto* app = new QApp("make_texfonts", "make_texfonts");
  QRect rect(0, 0, 128, 128);
  app->SetWindowRect(&rect);
  app->DisableBC();
  app->Create();
  int failures = 0;
  for (const ShippedFont& f : kFonts) {
    const std::string path = folder + "/" + f.name;
    QFont font(f.family, f.size);
    DTexFont generator;
    const bool made =
        font.Create() &&
        generator.Create(&font, f.atlasWidth, f.atlasHeight, 32, 126, path.c_str(), 1, 2, 160, 255,
                         0, 0, true) &&
        generator.Create(&font, f.atlasWidth, f.atlasHeight, 32, 126, path.c_str(), 1, 2, 160, 255);
    printf("%s: %s\n", path.c_str(), made ? "written" : "FAILED");
    if (!made) failures++;
  }
  delete app;
  return failures ? 1 : 0;
}
