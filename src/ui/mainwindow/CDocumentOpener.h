#pragma once

// Opens a document the user chose: a help file in the program's own viewer, anything else,
// or any file when no viewer starts, on the desktop. A help file goes to the viewer that
// runs in the session (the help host), without a process per click; only when none runs is
// the viewer started, in a process of its own so that nothing the file does can stop the
// window. The outcome is not examined either way.

#include "ui/helphost/HelpHostCall.h"

#include <functional>
#include <optional>
#include <string>

class CDocumentOpener final
{
public:
    using DesktopOpener = std::function<void(const std::string& path)>;

    // Replaces the desktop (tests).
    void SetDesktopOpener(DesktopOpener opener) { m_opener = std::move(opener); }
    // The viewer program; empty: t7helpview where it is found. A viewer program of the
    // caller's own is started for every file, unless SetHelpHost names where a running
    // viewer is found.
    void SetHelpViewer(std::string program) { m_strHelpViewer = std::move(program); }
    // Where the running viewer is reached; the session's by default (tests).
    void SetHelpHost(HelpHostEndpoint endpoint) { m_helpHost = std::move(endpoint); }

    void OpenDocument(const std::string& path) const;

private:
    DesktopOpener m_opener;
    std::string m_strHelpViewer;
    std::optional<HelpHostEndpoint> m_helpHost;
};
