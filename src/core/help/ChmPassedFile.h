#pragma once

// chmlib 0.40 opens its file by name (chm_open) and has no call that takes an open one,
// while a confined helper may open no path. OpenChmFromFile lets chm_open read a file that
// is already open: for the length of the call, the open() that chm_open makes of a name of
// ours gives it that descriptor, without a system call. This program's own open() stands
// in for the C library's for that; every other name it passes on to the system unchanged.

struct chmFile;

// chm_open on the open file fd. fd becomes -1 when chmlib took the descriptor over (it
// closes it in chm_close, also when chm_open fails after it); otherwise it is still the
// caller's.
chmFile* OpenChmFromFile(int& fd);
