#pragma once

// How the database engine's helper confines itself (core/ipc/Confinement.h). libmdb loads a
// character converter from the system's files when it opens a Jet 3 file, which a confined
// process cannot do; the converters of Jet 4 files are built into the C library once its
// list of them is read. So the helper reads that list at start, and confines itself once
// libmdb has read the first page of the first database it is given (fixed fields, before
// any table is read). From then on it opens Jet 4 files only: a Jet 3 file is answered
// with engineipc::kOpenInNewChild, and the program gives it to a new helper.

#include "core/data/CMdbEngine.h"

// The engine's steps of opening for the helper; the converters are prepared here.
CMdbEngine::OpeningSteps ConfiningOpeningSteps();
