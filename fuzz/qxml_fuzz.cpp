// Feeds arbitrary text to the XML parser, then queries and writes what it
// built, into a growable and into a small fixed buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzzsupport.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qxml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzzsupport::QuietMessages(), true);
  (void)quiet;
  // An exact copy, so that any read past the end shows.
  std::vector<char> text(reinterpret_cast<const char*>(data),
                         reinterpret_cast<const char*>(data) + size);
  QXml xml;
  const char* stop = xml.Parse(text.data(), static_cast<int>(size));
  if (stop && (stop < text.data() || stop > text.data() + size)) std::abort();

  QXmlNode* top = xml.GetRoot()->GetChild(0);
  if (top && top->GetName()[0] != 0 && !std::strchr(top->GetName(), '.')) {
    xml.CountChildren(top->GetName());
    xml.CountNamed(top->GetName());
    for (int i = 0; i < top->GetChildCount() && i < 8; i++) {
      QXmlNode* child = top->GetChild(i);
      if (child->GetName()[0] == 0 || std::strchr(child->GetName(), '.')) continue;
      std::vector<char> path(std::strlen(top->GetName()) + std::strlen(child->GetName()) + 16);
      std::snprintf(path.data(), path.size(), "%s.%s[%d]", top->GetName(), child->GetName(), i);
      xml.GetValue(path.data());
      xml.GetAttribute(path.data(), "id");
      xml.SetAttribute(path.data(), "id", i);
    }
  }
  xml.SetValue("fuzz.a[3].b", "<&>\"'");
  char* written = xml.Write();
  if (!written) std::abort();
  QXml again;
  again.Parse(written, static_cast<int>(std::strlen(written)));
  qfree(written);
  char small[64];
  xml.Write(small, sizeof(small));
  if (std::strlen(small) >= sizeof(small)) std::abort();
  return 0;
}
