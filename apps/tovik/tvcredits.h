// The credits screen (thanks, and Back) and the documentation screen (six
// buttons that open pages of the product's web site in the system's
// browser, and Back). Main thread only.
#pragma once

// Always true.
class RButton;

bool tvCredits();
void tvDocumentation();
// The documentation page of button i (0..5): documentation.site (an http or
// https address) followed by the page's path; empty when i is out of range.
const char* tvDocumentationPage(int i, char* buffer, int size);
// Opens an http or https address with xdg-open (one argument, no shell);
// false, with a warning, for any other address or when it cannot start.
bool tvOpenWebPage(const char* url);

// The language screen: a flag button for each of the fifteen languages; a
// click (or Left/Right) shows the menus in that language at once, OK (Enter)
// stores it in ini.locale_uc, Esc goes back to the language it started with.
// True when a language was stored.
bool tvSelectLanguage();
void tvApplyLanguage(int index);
int tvGetCurrentLanguage();
RButton* tvGetLanguageButton(int index);
const char* tvGetLanguageName(int index);
