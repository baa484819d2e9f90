// The checks that kestrel_bench makes before it times anything: each false after saying why.
#pragma once

namespace bench {

// The lines drawn through drawLine make the program's own pictures; the limit's writes and SDL's
// renderer draw too.
bool checkLinePictures();
// A timed whole run ends as the recorded one did, with the same final picture.
bool checkWholeRun();

}  // namespace bench
