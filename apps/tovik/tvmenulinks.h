// The menus' side of the multiview and auto-join links: while the menus are open a master
// serves its slaves and a slave waits for its master's start, showing whether it is connected.
// The menus keep an auto-join link of their own (the race's belongs to the race manager).
// Main thread only.
#pragma once

class QInfo;
class RAutoJoin;

// With the menus opened on the main ini (not owned).
void tvMenuLinksOpen(QInfo* mainIni);
void tvMenuLinksClose();
// One menu pass: TV_LINK_RACE (1) when a master's start says the race begins, else 0.
int tvMenuLinksPass();
// The status line of a slave ("Connected. Waiting for action..." or "Searching for
// master..."), empty on a master.
const char* tvMenuLinksStatus();
// A race starts from the menus: the settings and the start go to the connected slaves.
void tvMenuLinksStartSlaves();
// The menus' auto-join link (null while the menus are closed).
RAutoJoin* tvMenuAutoJoin();
