#pragma once

// A helper's confinement. The helpers run libraries that trust the files they read; a
// crafted file that takes one of them over must find a process that can do no more than
// its work: read the files the program opened and passed to it, talk over the socket it
// was given, use memory and the clock, and end. ConfineHelperProcess sets
// PR_SET_NO_NEW_PRIVS and loads a seccomp filter (libseccomp) that allows just that; any
// other system call (opening or even looking up a path, a new socket, connect, fork,
// exec, ptrace) ends the process at once with SIGSYS, which its owner takes for a crash.
// The filter stays for the rest of the process's life.
//
// In AddressSanitizer builds the filter is wider by one call, so that a fault in a helper
// still gives a whole report: the sanitizer is told first and reads the process's memory
// map, and the old open call it would read the map with later fails (EACCES) instead of
// ending the process; the C library opens with openat, which stays forbidden. The reports
// give frames as module and offset (naming source lines would read files), and the leak
// check at exit is off (it needs a thread of its own).

#include <string>

// False, with strError saying why, when the system cannot confine the process; the helper
// must not go on to serve then.
bool ConfineHelperProcess(std::string& strError);
