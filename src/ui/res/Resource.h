#pragma once

// Resource and control numbers, as the suite's dialogs number them.

// Dialog results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Templates, strings, icon and clip.
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_T7HELPER_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_INFO = 131;
inline constexpr int IDD_DOWNLOAD = 132;
inline constexpr int IDR_DOWNLOAD_AVI = 133;

// Main dialog.
inline constexpr int IDC_TREE_SOURCE = 1001;
inline constexpr int IDC_TREE_INSTALLED = 1003;
inline constexpr int IDC_COPY = 1005;
inline constexpr int IDC_COPY_ALL = 1006;
inline constexpr int IDC_LABEL_SOURCE = 1007;
inline constexpr int IDC_LABEL_INSTALLED = 1008;
inline constexpr int IDC_OPEN_SOURCE = 1009;
inline constexpr int IDC_OPEN_INSTALLED = 1010;
inline constexpr int IDC_DELETE = 1011;
inline constexpr int IDC_STATUS = 1012;
inline constexpr int IDC_LOGO_PRODUCT = 1013;
inline constexpr int IDC_LOGO_COMPANY = 1014;
inline constexpr int IDC_BROWSE = 1015;

// Message dialog.
inline constexpr int IDC_INFO_MESSAGE = 1017;

// Download dialog.
inline constexpr int IDC_ANIMATION = 1018;
inline constexpr int IDC_PROGRESS = 1019;
inline constexpr int IDC_STATUS_TEXT = 1020;
inline constexpr int IDC_FILE_TEXT = 1021;
inline constexpr int IDC_TIME_LEFT = 1022;
inline constexpr int IDC_RATE = 1023;
inline constexpr int IDC_DOWNLOAD_LOGO = 1013;

// System menu command of the about item (no system menu on this platform).
inline constexpr int IDM_ABOUTBOX = 0x0010;

// The main dialog's start-up timer.
inline constexpr int kSetupTimerId = 1000;
