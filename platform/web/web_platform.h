// kestrel4's platform in a browser tab: the page's entry hands it the options and the key presses,
// then the core calls the functions of platform/platform.h.
#pragma once

#include <optional>
#include <string_view>

#include "platform/web/browser_keys.h"

namespace webplatform {

// Before each run: the lines per second to draw (nothing: at full speed); drops what the last run
// left behind.
void configure(std::optional<int> linesPerSecond);

// A keydown of the page; the program's keys wait for its polls.
webkeys::PageAction pressKey(const webkeys::KeyPress& press);

// Text for the page's console line, in UTF-8.
void writeText(std::string_view text);

}  // namespace webplatform
