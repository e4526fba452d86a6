#pragma once

// What the commands that reach the suite's server (download, outdated --server) share: how
// they reach it, how they show a transfer, and how they word a failed one.

#include "CTerminalProgress.h"
#include "core/download/DownloadRequest.h"
#include "core/download/DownloadSettings.h"

#include <string>

class CDownloadJob;

// As t7helper-cli, and nobody is asked for a login in a script: a 401 or 407 is a failure.
DownloadSettings ScriptDownloadSettings();
// Nothing with --quiet, a line rewritten in place on a terminal, else plain lines.
CTerminalProgress::Mode ProgressMode(bool quiet, bool terminal);
// Why the job's last run failed: the failure text of the dialog, after the real cause where
// the engine named one, or after the local file's error in the system's words (the dialog
// gives its number alone), as install words it.
std::string DescribeDownloadFailure(const CDownloadJob& job, TransferOutcome outcome);
