// Stand-ins until the download lands (then this file goes).
#include "ui/app/CT7HelperDlg.h"

void CT7HelperDlg::DownloadHelpFile() {}
std::string CT7HelperDlg::ReadDownloadBase(const std::string&) { return {}; }
