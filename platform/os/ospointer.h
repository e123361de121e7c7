// The mouse pointer over the program's windows: shown or hidden.
#pragma once

void osShowPointer(bool show);
// True while the pointer is shown.
bool osIsPointerShown();
