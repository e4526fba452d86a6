#pragma once

// Opens a document the user chose: a help file in the program's own viewer, in a process
// of its own so that nothing the file does can stop the window; anything else, or any file
// when no viewer starts, on the desktop. The outcome is not examined either way.

#include <functional>
#include <string>

class CDocumentOpener final
{
public:
    using DesktopOpener = std::function<void(const std::string& path)>;

    // Replaces the desktop (tests).
    void SetDesktopOpener(DesktopOpener opener) { m_opener = std::move(opener); }
    // The viewer program; empty: t7helpview where it is found.
    void SetHelpViewer(std::string program) { m_strHelpViewer = std::move(program); }

    void OpenDocument(const std::string& path) const;

private:
    DesktopOpener m_opener;
    std::string m_strHelpViewer;
};
