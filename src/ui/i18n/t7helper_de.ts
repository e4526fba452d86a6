<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CDatabaseProblem</name>
    <message>
        <source>no answer</source>
        <translation>keine Antwort</translation>
    </message>
    <message>
        <source>The database %1 cannot be opened, so the window shows none of the suite&apos;s texts. Folders searched: %2. The database engine reports: %3</source>
        <translation>Die Datenbank %1 lässt sich nicht öffnen, daher zeigt das Fenster keinen Text der Suite. Durchsuchte Ordner: %2. Die Datenbank-Engine meldet: %3</translation>
    </message>
</context>
<context>
    <name>CHttpDownloadDlg</name>
    <message>
        <source>Download progress</source>
        <translation>Fortschritt des Downloads</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Time left</source>
        <translation>Restzeit</translation>
    </message>
    <message>
        <source>Transfer rate</source>
        <translation>Übertragungsrate</translation>
    </message>
    <message>
        <source>Download animation</source>
        <translation>Download-Animation</translation>
    </message>
    <message>
        <source>Logo</source>
        <translation>Logo</translation>
    </message>
    <message>
        <source>Time left and transfer rate</source>
        <translation>Restzeit und Übertragungsrate</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>CT7HelperDlg</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Company logo</source>
        <translation>Firmenlogo</translation>
    </message>
    <message>
        <source>Lists every help file of the catalogue for download</source>
        <translation>Listet jede Hilfedatei des Katalogs zum Herunterladen auf</translation>
    </message>
    <message>
        <source>Product logo</source>
        <translation>Produktlogo</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Chooses the folder the help files are copied from</source>
        <translation>Wählt den Ordner, aus dem die Hilfedateien kopiert werden</translation>
    </message>
    <message>
        <source>Help-file source</source>
        <translation>Quelle der Hilfedateien</translation>
    </message>
    <message>
        <source>Searches the help-file source again</source>
        <translation>Sucht die Quelle der Hilfedateien erneut</translation>
    </message>
    <message>
        <source>Help files of the source</source>
        <translation>Hilfedateien der Quelle</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Opens the selected help file of the source</source>
        <translation>Öffnet die gewählte Hilfedatei der Quelle</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Installs the selected help files</source>
        <translation>Installiert die gewählten Hilfedateien</translation>
    </message>
    <message>
        <source>Copy all</source>
        <translation>Alle kopieren</translation>
    </message>
    <message>
        <source>Installs every help file of the source</source>
        <translation>Installiert jede Hilfedatei der Quelle</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Installed help files</source>
        <translation>Installierte Hilfedateien</translation>
    </message>
    <message>
        <source>Opens the selected installed help file</source>
        <translation>Öffnet die gewählte installierte Hilfedatei</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Removes the selected installed help files</source>
        <translation>Entfernt die gewählten installierten Hilfedateien</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>newer in the source</source>
        <translation>neuer in der Quelle</translation>
    </message>
</context>
<context>
    <name>ControlsAccessibility</name>
    <message>
        <source>Good</source>
        <translation>In Ordnung</translation>
    </message>
    <message>
        <source>Not available</source>
        <translation>Nicht vorhanden</translation>
    </message>
    <message>
        <source>In progress</source>
        <translation>In Arbeit</translation>
    </message>
</context>
</TS>
