#pragma once

// Whole-process runs for comparing the program's window with a plain one on the same
// installation, each a command of the benchmark program of its own:
//
//   --window DIR   the program's window; shows, runs its set-up pass, and once both trees
//                  are filled and the event loop has nothing left to do prints one line
//                  and exits
//   --plain DIR    a minimal Qt program: a window with two tree widgets that makes the same
//                  file checks (one listing of each folder, one open and one status of each
//                  file the listing holds) and fills the trees with the same items (texts,
//                  tips, keys) in one go, then the same line at the same moment
//   --pairs [N..]  makes an installation of each size given (default 1,000, 5,000, 20,000
//                  and 100,000 entries) and runs the two in turn, A B A B, printing the
//                  medians, the ratio pair by pair and the time per entry
//
// The line: "visible_ms=V pass_ms=P filled_ms=F peak_rss_MB=M cpu_ms=C helper_cpu_ms=H", V and
// F from the start of main, P from the start of the set-up pass (the plain one's fill), C the
// process's processor time (all its threads), H that of its helper processes so far.

#include "BenchInstallation.h"

#include <functional>
#include <vector>

class QWidget;

namespace bench {

int RunWindow(const Installation& installation, int argc, char** argv);
int RunPlainTrees(const Installation& installation, int argc, char** argv);
int RunPairs(const char* self, const std::vector<int>& sizes);

// The moment main was entered, and the moment the set-up pass began, for the figures of the
// line.
void NoteProcessStart();
void NotePassStart();

// Once filled() holds when the event loop is about to wait, prints the line and ends the
// process at once (what is torn down is not timed, and neither program would spend it).
void ReportWhenFilledAndIdle(QWidget& window, std::function<bool()> filled);

} // namespace bench
