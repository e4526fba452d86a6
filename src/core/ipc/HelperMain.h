#pragma once

// The helper's side of CHelperProcess: what every helper program does first. It takes the
// socket from "--socket=N", ends with the program (even in the middle of a long request),
// leaves Ctrl-C to the program, closes descriptors it inherited by mistake, sends its
// stderr (the libraries' warnings on damaged files) to /dev/null, and limits its core
// dumps and, except in sanitizer builds, its address space. Then it confines itself
// (Confinement.h), once it has done what needs the system's files.

#include <atomic>
#include <cstddef>
#include <cstdint>

// The socket's descriptor, or -1 (with a note on stderr for a person who ran it by hand)
// when the arguments are not a helper's.
int SetUpHelperProcess(int argc, char** argv, const char* pszName, const char* pszWhat, std::size_t nMemoryLimit);

// True in AddressSanitizer builds, which reserve far more address space than they use.
bool IsSanitizedBuild();

// The word of memory the program shares with the helper ("--progress=N" right after the
// socket's argument), mapped for the helper's lifetime; nullptr when it gave none. Called
// before SetUpHelperProcess, which closes the descriptor.
std::atomic<std::uint32_t>* MapProgressWord(int argc, char** argv);
