<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CDatabaseProblem</name>
    <message>
        <source>no answer</source>
        <translation>no answer</translation>
    </message>
    <message>
        <source>The database %1 cannot be opened, so the window shows none of the suite&apos;s texts. Folders searched: %2. The database engine reports: %3</source>
        <translation>The database %1 cannot be opened, so the window shows none of the suite&apos;s texts. Folders searched: %2. The database engine reports: %3</translation>
    </message>
</context>
<context>
    <name>CHttpDownloadDlg</name>
    <message>
        <source>Download progress</source>
        <translation>Download progress</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Time left</source>
        <translation>Time left</translation>
    </message>
    <message>
        <source>Transfer rate</source>
        <translation>Transfer rate</translation>
    </message>
    <message>
        <source>Download animation</source>
        <translation>Download animation</translation>
    </message>
    <message>
        <source>Logo</source>
        <translation>Logo</translation>
    </message>
    <message>
        <source>Time left and transfer rate</source>
        <translation>Time left and transfer rate</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CT7HelperDlg</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Company logo</source>
        <translation>Company logo</translation>
    </message>
    <message>
        <source>Lists every help file of the catalogue for download</source>
        <translation>Lists every help file of the catalogue for download</translation>
    </message>
    <message>
        <source>Product logo</source>
        <translation>Product logo</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>Chooses the folder the help files are copied from</source>
        <translation>Chooses the folder the help files are copied from</translation>
    </message>
    <message>
        <source>Help-file source</source>
        <translation>Help-file source</translation>
    </message>
    <message>
        <source>Searches the help-file source again</source>
        <translation>Searches the help-file source again</translation>
    </message>
    <message>
        <source>Help files of the source</source>
        <translation>Help files of the source</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Opens the selected help file of the source</source>
        <translation>Opens the selected help file of the source</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Installs the selected help files</source>
        <translation>Installs the selected help files</translation>
    </message>
    <message>
        <source>Copy all</source>
        <translation>Copy all</translation>
    </message>
    <message>
        <source>Installs every help file of the source</source>
        <translation>Installs every help file of the source</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Installed help files</source>
        <translation>Installed help files</translation>
    </message>
    <message>
        <source>Opens the selected installed help file</source>
        <translation>Opens the selected installed help file</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Removes the selected installed help files</source>
        <translation>Removes the selected installed help files</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>newer in the source</source>
        <translation>newer in the source</translation>
    </message>
</context>
<context>
    <name>ControlsAccessibility</name>
    <message>
        <source>Good</source>
        <translation>Good</translation>
    </message>
    <message>
        <source>Not available</source>
        <translation>Not available</translation>
    </message>
    <message>
        <source>In progress</source>
        <translation>In progress</translation>
    </message>
</context>
</TS>
