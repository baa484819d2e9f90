// kestrel4's platform on SDL and POSIX: main hands it the options, then the core calls the
// functions of platform/platform.h.
#pragma once

#include "platform/desktop/options.h"

namespace sdlplatform {

// Takes the run's options; called once at start, before the run.
void configure(const desktop::Options& options);

}  // namespace sdlplatform
