// kestrel4: the program's entry.
#include "runtime/startup/startup.h"

int main() { return runtime::runProgram(); }
