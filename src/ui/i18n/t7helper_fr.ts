<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>CDatabaseProblem</name>
    <message>
        <source>no answer</source>
        <translation>aucune réponse</translation>
    </message>
    <message>
        <source>The database %1 cannot be opened, so the window shows none of the suite&apos;s texts. Folders searched: %2. The database engine reports: %3</source>
        <translation>La base de données %1 ne peut pas être ouverte, la fenêtre n’affiche donc aucun texte de la suite. Dossiers parcourus : %2. Le moteur de base de données signale : %3</translation>
    </message>
</context>
<context>
    <name>CHttpDownloadDlg</name>
    <message>
        <source>Download progress</source>
        <translation>Progression du téléchargement</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Time left</source>
        <translation>Temps restant</translation>
    </message>
    <message>
        <source>Transfer rate</source>
        <translation>Débit</translation>
    </message>
    <message>
        <source>Download animation</source>
        <translation>Animation du téléchargement</translation>
    </message>
    <message>
        <source>Logo</source>
        <translation>Logo</translation>
    </message>
    <message>
        <source>Time left and transfer rate</source>
        <translation>Temps restant et débit</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>CT7HelperDlg</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Company logo</source>
        <translation>Logo de l’entreprise</translation>
    </message>
    <message>
        <source>Lists every help file of the catalogue for download</source>
        <translation>Affiche tous les fichiers d’aide du catalogue à télécharger</translation>
    </message>
    <message>
        <source>Product logo</source>
        <translation>Logo du produit</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Parcourir</translation>
    </message>
    <message>
        <source>Chooses the folder the help files are copied from</source>
        <translation>Choisit le dossier d’où les fichiers d’aide sont copiés</translation>
    </message>
    <message>
        <source>Help-file source</source>
        <translation>Source des fichiers d’aide</translation>
    </message>
    <message>
        <source>Searches the help-file source again</source>
        <translation>Recherche de nouveau la source des fichiers d’aide</translation>
    </message>
    <message>
        <source>Help files of the source</source>
        <translation>Fichiers d’aide de la source</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Opens the selected help file of the source</source>
        <translation>Ouvre le fichier d’aide choisi de la source</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Installs the selected help files</source>
        <translation>Installe les fichiers d’aide choisis</translation>
    </message>
    <message>
        <source>Copy all</source>
        <translation>Tout copier</translation>
    </message>
    <message>
        <source>Installs every help file of the source</source>
        <translation>Installe tous les fichiers d’aide de la source</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Installed help files</source>
        <translation>Fichiers d’aide installés</translation>
    </message>
    <message>
        <source>Opens the selected installed help file</source>
        <translation>Ouvre le fichier d’aide installé choisi</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Removes the selected installed help files</source>
        <translation>Supprime les fichiers d’aide installés choisis</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>newer in the source</source>
        <translation>plus récent dans la source</translation>
    </message>
</context>
<context>
    <name>ControlsAccessibility</name>
    <message>
        <source>Good</source>
        <translation>Correct</translation>
    </message>
    <message>
        <source>Not available</source>
        <translation>Absent</translation>
    </message>
    <message>
        <source>In progress</source>
        <translation>En cours</translation>
    </message>
</context>
</TS>
