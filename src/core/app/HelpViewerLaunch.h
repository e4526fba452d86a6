#pragma once

// Handing a help file to the program's own viewer, t7helpview, as Open in the window and
// "t7helper-cli open" do. The viewer runs apart from whoever starts it: the child in
// between starts it and ends at once (and is reaped), so the viewer is nobody's child here,
// sits in a session of its own and reads no terminal. It outlives its caller, and nothing a
// help file does to it can stop or block the caller.

#include <string>
#include <vector>

inline constexpr const char* kHelpViewerName = "t7helpview";

// A regular file that starts with a help file's signature ("ITSF"). Reads four bytes; never
// blocks on a FIFO or a device.
bool IsHelpFile(const std::string& strPath);

// The viewer next to the running program, else, for programs of this build tree, in the
// build's bin folder. Empty when there is none.
std::string FindHelpViewer();

// path made absolute against the working folder, "." and ".." removed; symbolic links are
// kept. A viewer argument that starts with "/" is never taken for an option.
std::string FullPath(const std::string& strPath);

// Starts strProgram (empty: FindHelpViewer()) with args and returns once it is on its way.
// False, with the reason, when there is no such program or it could not be started. What
// the viewer then makes of its arguments is its own to report, in its window.
bool StartHelpViewer(const std::vector<std::string>& args, std::string& strError, const std::string& strProgram = {});
