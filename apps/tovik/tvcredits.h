// The credits screen (thanks, and Back) and the documentation screen (six
// buttons that open pages of the product's web site in the system's
// browser, and Back). Main thread only.
#pragma once

// Always true.
bool tvCredits();
void tvDocumentation();
// The documentation page of button i (0..5): documentation.site (an http or
// https address) followed by the page's path; empty when i is out of range.
const char* tvDocumentationPage(int i, char* buffer, int size);
// Opens an http or https address with xdg-open (one argument, no shell);
// false, with a warning, for any other address or when it cannot start.
bool tvOpenWebPage(const char* url);
