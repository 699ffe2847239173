// quorvane-cli as a function, so that it can also run inside another program (the fuzzing of
// its arguments).
#pragma once

namespace qv {

/// Runs quorvane-cli with the arguments of main (argv[0] is the program's name) and returns
/// its exit status: 0 success, 1 error, 2 usage error. Writes to standard output and error.
int QuorvaneCli(int argc, char** argv);

}  // namespace qv
