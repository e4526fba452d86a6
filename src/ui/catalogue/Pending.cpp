// Stand-ins until the file details and the download land (then this file goes).
#include "ui/app/CT7HelperDlg.h"

std::string GetFileTimeText(const std::string& path)
{
    return path;
}

std::string GetVersionField(const std::string&, int)
{
    return {};
}

void CT7HelperDlg::DownloadHelpFile() {}
std::string CT7HelperDlg::ReadDownloadBase(const std::string&) { return {}; }
