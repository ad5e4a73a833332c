<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>QObject</name>
    <message>
        <source>Database</source>
        <translation>Datenbank</translation>
    </message>
    <message>
        <source>Database does not exist
Create new?</source>
        <translation>Die Datenbank existiert nicht
Neu anlegen?</translation>
    </message>
</context>
<context>
    <name>DocTitleBar</name>
    <message>
        <source>TextLabel</source>
        <translation>Textfeld</translation>
    </message>
    <message>
        <source>Lock/unlock database update.</source>
        <translation>Datenbank-Aktualisierung sperren/freigeben.</translation>
    </message>
    <message>
        <source>Float/dock this window</source>
        <translation>Dieses Fenster lösen/andocken</translation>
    </message>
    <message>
        <source>Hide this window</source>
        <translation>Dieses Fenster ausblenden</translation>
    </message>
</context>
<context>
    <name>FlashMessageBox</name>
    <message>
        <source>FlashMessageBox</source>
        <translation>Kurzmeldung</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>Textfeld</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>DbAccess</name>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>Interpret</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Kommentar</translation>
    </message>
    <message>
        <source>Genre</source>
        <translation>Genre</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Bewertung</translation>
    </message>
    <message>
        <source>Song Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Play Count</source>
        <translation>Gespielt</translation>
    </message>
    <message>
        <source>Album</source>
        <translation>Album</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Jahr</translation>
    </message>
    <message>
        <source>Composer</source>
        <translation>Komponist</translation>
    </message>
    <message>
        <source>File Path</source>
        <translation>Dateipfad</translation>
    </message>
    <message>
        <source>Last Time Played</source>
        <translation>Zuletzt gespielt</translation>
    </message>
    <message>
        <source>Bitrate(kBps)</source>
        <translation>Bitrate(kBps)</translation>
    </message>
    <message>
        <source>Replay Gain</source>
        <translation>Replay Gain</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplikat</translation>
    </message>
    <message>
        <source>Performer</source>
        <translation>Ausführender</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source> NOT SET</source>
        <translation>LEER</translation>
    </message>
    <message>
        <source>Cleanup Database</source>
        <translation>Datenbank aufräumen</translation>
    </message>
    <message>
        <source>Create Indexes</source>
        <translation>Indizes anlegen</translation>
    </message>
    <message>
        <source>Process delayed actions</source>
        <translation>Zurückgestellte Aktionen ausführen</translation>
    </message>
    <message>
        <source>Compact Database</source>
        <translation>Datenbank komprimieren</translation>
    </message>
    <message>
        <source>Cannot open database</source>
        <translation>Datenbank kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Unable to establish a database connection to:
</source>
        <translation>Keine Verbindung zur Datenbank möglich:
</translation>
    </message>
</context>
<context>
    <name>Corvessa</name>
    <message>
        <source>Load Genres</source>
        <translation>Lade Genres</translation>
    </message>
    <message>
        <source>Load Settings</source>
        <translation>Lade Einstellungen</translation>
    </message>
    <message>
        <source>Create Player</source>
        <translation>Erzeuge Player</translation>
    </message>
    <message>
        <source>..Archive</source>
        <translation>..Archiv</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archiv</translation>
    </message>
    <message>
        <source>..Genre</source>
        <translation>..Genre</translation>
    </message>
    <message>
        <source>..Queries</source>
        <translation>..Abfragen</translation>
    </message>
    <message>
        <source>..Collections</source>
        <translation>..Sammlungen</translation>
    </message>
    <message>
        <source>.. 2nd.Queries</source>
        <translation>.. 2. Abfragen</translation>
    </message>
    <message>
        <source>.. Histories</source>
        <translation>.. Verläufe</translation>
    </message>
    <message>
        <source>.. 2nd.Collections</source>
        <translation>.. 2. Sammlungen</translation>
    </message>
    <message>
        <source>.. Imports</source>
        <translation>.. Importe</translation>
    </message>
    <message>
        <source>.. Navigator</source>
        <translation>.. Navigator</translation>
    </message>
    <message>
        <source>.. Quick Search</source>
        <translation>.. Schnellsuche</translation>
    </message>
    <message>
        <source>.. Cortinas</source>
        <translation>.. Cortinas</translation>
    </message>
    <message>
        <source>Load Style</source>
        <translation>Lade Stil</translation>
    </message>
    <message>
        <source>Request to Close</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>You really want to exit Corvessa?</source>
        <translation>Wollen Sie Corvessa wirklich beenden?</translation>
    </message>
</context>
<context>
    <name>Player</name>
    <message>
        <source>Player</source>
        <translation>Player</translation>
    </message>
</context>
<context>
    <name>MusicTree</name>
    <message>
        <source>MusicTree</source>
        <translation>Musikbaum</translation>
    </message>
</context>
<context>
    <name>CortinaDlg</name>
    <message>
        <source>Cortinas</source>
        <translation>Cortinas</translation>
    </message>
</context>
<context>
    <name>CollectionView</name>
    <message>
        <source>Collection Viewer</source>
        <translation>Sammlungsansicht</translation>
    </message>
    <message>
        <source>Collection</source>
        <translation>Sammlung</translation>
    </message>
</context>
</TS>
