// The start-up before the main level, and the frame that every end of a run returns to.
#pragma once

namespace runtime {

// One whole run: start-up, the main level, the end. Returns the exit code.
int runProgram();

}  // namespace runtime
