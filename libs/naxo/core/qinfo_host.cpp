// Host-address keys of QInfo, kept apart from the tree code because they need the network layer.
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qstring.h"
#include "naxo/net/qnaddress.h"
#include "naxo/net/qnet.h"

namespace {

// The decimal number at the start of a text, as the byte arithmetic takes it (modulo 2^32;
// Renumber reduces it modulo 256).
unsigned NumberAt(const char* text) {
  return static_cast<unsigned>(std::strtol(text, nullptr, 10));
}

// The host text of a key; false (with the default, or "127.0.0.1" for a bad "/" form) when the
// key is missing or malformed.
bool HostText(const QInfo& info, const char* path, const char* def, std::string* out) {
  if (!qnIsStarted()) qnInit();
  qstring value;
  if (!info.GetString(path, &value, def)) {
    *out = value.cstr();
    return false;
  }
  const char* text = value.cstr();
  if (text[0] != '+' && text[0] != '/') {
    *out = text;
    return true;
  }
  QNAddress local;
  if (qnLocalAddress) local = *qnLocalAddress;
  if (text[0] == '+') {
    local.Renumber(10, NumberAt(text + 1), 3);
    if (text[1] && text[2] == '+') local.Renumber(10, NumberAt(text + 3), 2);
  } else {
    const char* plus = std::strchr(text, '+');
    if (!plus) {
      qwarn("QInfo:GetHost(); bad format of host IP (%s) for key '%s'", text, path ? path : "");
      *out = "127.0.0.1";
      return false;
    }
    local.Renumber(NumberAt(text + 1), NumberAt(plus + 1), 3);
  }
  *out = local.ToString();
  return true;
}

}  // namespace

bool QInfo::GetHost(const char* path, char* out, int outSize, const char* def) const {
  std::string hostText;
  bool found = HostText(*this, path, def, &hostText);
  if (out && outSize > 0) {
    size_t n = hostText.size() < static_cast<size_t>(outSize - 1)
                   ? hostText.size()
                   : static_cast<size_t>(outSize - 1);
    std::memcpy(out, hostText.data(), n);
    out[n] = 0;
  }
  return found;
}

bool QInfo::GetHost(const char* path, qstring* out, const char* def) const {
  std::string hostText;
  bool found = HostText(*this, path, def, &hostText);
  if (out) *out = hostText.c_str();
  return found;
}
