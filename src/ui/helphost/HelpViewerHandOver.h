#pragma once

// t7helpview's first step: when a viewer runs in the user's session already, the request
// goes to it and this process ends with the answer (0 when the viewer showed what was
// asked, 1 with the reason on stderr when not). This step runs on a QCoreApplication of
// its own, without a window system or the browser engine, so that handing over is quick;
// only a process that finds no viewer goes on to become one.

#include "core/helpview/HelpViewerRequest.h"

#include "ui/helphost/HelpHostCall.h"

// True when the request was dealt with here (nExitCode is then the process's exit code).
bool HandOverToRunningViewer(int& argc, char** argv, const HelpRequest& request, int& nExitCode);

// Hands the request over within a running QCoreApplication; the same answers.
bool HandOverRequest(const HelpRequest& request, const HelpHostEndpoint& endpoint, int& nExitCode);
