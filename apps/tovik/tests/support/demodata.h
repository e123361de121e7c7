// The program's tests run on a copy of the demo content: the demo car and track, fonts,
// controls, images and the shipped tovik.ini, copied into the working folder.
#pragma once

void CopyDemoData();
