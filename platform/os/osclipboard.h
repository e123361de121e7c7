// The clipboard as 8-bit (Latin-1) text, the way the text edit uses it. The
// system clipboard holds UTF-8: text is converted both ways, and a character
// outside Latin-1 arrives as '?'.
#pragma once

#include <string>

// False when there is no clipboard (no display) or the OS refuses.
bool osClipboardSetText(const char* latin1);
// The clipboard's text in Latin-1; empty when there is none.
std::string osClipboardGetText();

// The conversions, also for other users of the layer.
std::string osLatin1ToUtf8(const char* latin1);
std::string osUtf8ToLatin1(const char* utf8);
