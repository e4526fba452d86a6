#pragma once

// The validators of finished downloads: the ETag (else the Last-Modified date) of the answer
// each file came from, so that a later look can ask the server whether its copy changed
// since, without fetching it. They are kept in one note per folder, ".t7helper-validators"
// beside the files: the note goes where the files go (to every user of the folder, into a
// copy of it), and no listing of help files (*.CHM) meets it. Each line holds a file's name,
// the size, time and inode the file had when it was put in place, and the validator; a file
// replaced since (a copy from the source, another download) or changed no longer matches
// its line, which goes at the next write.
//
// Two downloads that finish at the same moment in two programs may lose one line: that file
// is then compared by its size and date, as one copied in is.

#include <string>

inline constexpr const char* kValidatorNoteName = ".t7helper-validators";

// Notes validator for the file now at path; an empty one forgets the file's. What cannot be
// written is not kept (nothing depends on it).
void KeepFinishedValidator(const std::string& path, const std::string& validator);
// The validator kept for the file at path, while it is the file it was kept for; else empty.
std::string FindKeptValidator(const std::string& path);
