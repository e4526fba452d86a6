#pragma once

// What may replace an installed help file: the check that each finished copy and each
// finished download of a help file passes before it is renamed over the installed file
// (CopyHelpFiles, CopyAllFromSource, UpdateInstalledFromSource, DownloadHelpFiles). Every
// file may, for now; a rule (size, signature, checksum) written here holds for copies and
// downloads alike.

#include "platform/PlacementCheck.h"

#include <optional>

// The check for the help files of the installed folder; empty while every file may.
platform::PlacementCheck InstalledHelpFileCheck();

// Test seam: check stands for the rule until it is reset (nullopt).
void OverrideInstalledHelpFileCheck(std::optional<platform::PlacementCheck> check);
