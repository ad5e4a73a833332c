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
        <translation>Die Datenbank existiert nicht.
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
    <message>
        <source>DataBase is locked</source>
        <translation>Datenbank ist gesperrt</translation>
    </message>
    <message>
        <source>Adding music to the database is currently not allowed
Please uncheck lock!</source>
        <translation>Musik kann der Datenbank zurzeit nicht hinzugefügt werden
Bitte die Sperre aufheben!</translation>
    </message>
    <message>
        <source>Audio files (*.mp3 *.flac *.ogg *.wav)</source>
        <translation>Audiodateien (*.mp3 *.flac *.ogg *.wav)</translation>
    </message>
    <message>
        <source>Video files (*.mp4)</source>
        <translation>Videodateien (*.mp4)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>These files could not be added to the library:</source>
        <translation>Diese Dateien konnten der Bibliothek nicht hinzugefügt werden:</translation>
    </message>
    <message>
        <source>Relocate Import Pathes</source>
        <translation>Importpfade verlagern</translation>
    </message>
    <message>
        <source>The file: 
</source>
        <translation>Die Datei: 
</translation>
    </message>
    <message>
        <source>The files:
</source>
        <translation>Die Dateien:
</translation>
    </message>
    <message>
        <source>
 - cannot be automatically relocated
You should save the collection into a playlist
and review/reimport it manually!</source>
        <translation>
 - kann nicht automatisch wiedergefunden werden
Speichern Sie die Sammlung als Playlist
und prüfen oder importieren Sie sie von Hand neu!</translation>
    </message>
    <message>
        <source>Automatic Relocation failed</source>
        <translation>Automatisches Wiederfinden fehlgeschlagen</translation>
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
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Cont</source>
        <translation>Fortl.</translation>
    </message>
    <message>
        <source>Single</source>
        <translation>Einzeln</translation>
    </message>
    <message>
        <source>The audio interface is not set up correctly
Please check your configuration</source>
        <translation>Die Audioschnittstelle ist nicht richtig eingerichtet
Bitte prüfen Sie Ihre Einstellungen</translation>
    </message>
    <message>
        <source>Cannot play %1</source>
        <translation>%1 kann nicht abgespielt werden</translation>
    </message>
    <message>
        <source>The sound device &quot;%1&quot; has gone.
Press Play once it is back, or choose another device.</source>
        <translation>Das Audiogerät „%1“ ist nicht mehr da.
Drücken Sie Abspielen, sobald es wieder da ist, oder wählen Sie ein anderes Gerät.</translation>
    </message>
    <message>
        <source>&lt;p&gt;Undo last Add/Del action&lt;/p&gt;</source>
        <translation>&lt;p&gt;Letztes Hinzufügen/Löschen rückgängig machen&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>Player</translation>
    </message>
    <message>
        <source>dB</source>
        <translation>dB</translation>
    </message>
    <message>
        <source>Set the balance slider into the middle</source>
        <translation>Den Balanceregler in die Mitte stellen</translation>
    </message>
    <message>
        <source>The space between two tracks in seconds</source>
        <translation>Die Pause zwischen zwei Titeln in Sekunden</translation>
    </message>
    <message>
        <source>Increase the wait time between tracks</source>
        <translation>Die Pause zwischen den Titeln verlängern</translation>
    </message>
    <message>
        <source>Decrease the wait time between tracks</source>
        <translation>Die Pause zwischen den Titeln verkürzen</translation>
    </message>
    <message>
        <source>Pause: </source>
        <translation>Pause: </translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Speed Adjustment</source>
        <translation>Geschwindigkeit anpassen</translation>
    </message>
    <message>
        <source>Blend tracks when click Next.</source>
        <translation>Bei Weiter die Titel überblenden.</translation>
    </message>
    <message>
        <source>Disable Compressor</source>
        <translation>Kompressor ausschalten</translation>
    </message>
    <message>
        <source>Enable Compressor</source>
        <translation>Kompressor einschalten</translation>
    </message>
    <message>
        <source>Display the elapsed time of the current track. </source>
        <translation>Zeigt die gespielte Zeit des laufenden Titels. </translation>
    </message>
    <message>
        <source>Display the remaining time of the current track.</source>
        <translation>Zeigt die Restzeit des laufenden Titels.</translation>
    </message>
    <message>
        <source>Switch between continous and single play mode</source>
        <translation>Zwischen fortlaufendem und einzelnem Abspielen umschalten</translation>
    </message>
    <message>
        <source>   Played</source>
        <translation>   Gespielt</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>Balance</translation>
    </message>
    <message>
        <source>Remaining  </source>
        <translation>Restzeit  </translation>
    </message>
    <message>
        <source>Stop playing but does not remove from the queue</source>
        <translation>Hält die Wiedergabe an, ohne den Titel aus der Warteschlange zu nehmen</translation>
    </message>
    <message>
        <source>Start the next track from the queue.</source>
        <translation>Startet den nächsten Titel der Warteschlange.</translation>
    </message>
    <message>
        <source>start playing the loaded track or if empty the next from te queue</source>
        <translation>Spielt den geladenen Titel oder, wenn keiner geladen ist, den nächsten der Warteschlange</translation>
    </message>
    <message>
        <source>Drag here tracks to remove from the queue.</source>
        <translation>Titel hierher ziehen, um sie aus der Warteschlange zu entfernen.</translation>
    </message>
    <message>
        <source> KB</source>
        <translation> TA</translation>
    </message>
    <message>
        <source>Enable/Disable keyboard input for the main player </source>
        <translation>Tastatursteuerung des Hauptplayers ein- oder ausschalten </translation>
    </message>
    <message>
        <source>Switches between large and small player interface.</source>
        <translation>Wechselt zwischen großer und kleiner Playeransicht.</translation>
    </message>
    <message>
        <source>Close the application</source>
        <translation>Programm beenden</translation>
    </message>
    <message>
        <source>Switch to the frameless window mode.</source>
        <translation>In den rahmenlosen Vollbildmodus wechseln.</translation>
    </message>
    <message>
        <source>Opens the configuration dialog for audio and display</source>
        <translation>Öffnet die Einstellungen für Audio und Anzeige</translation>
    </message>
    <message>
        <source>Queue again</source>
        <translation>Erneut einreihen</translation>
    </message>
    <message>
        <source>Remove from Queue</source>
        <translation>Aus der Warteschlange entfernen</translation>
    </message>
    <message>
        <source>Save to Playlist</source>
        <translation>Als Playlist speichern</translation>
    </message>
    <message>
        <source>Play now</source>
        <translation>Jetzt spielen</translation>
    </message>
    <message>
        <source>Add to Archiv</source>
        <translation>Zum Archiv hinzufügen</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>Show in Filesystem</source>
        <translation>Im Dateisystem zeigen</translation>
    </message>
    <message>
        <source>Add to Quick Collection</source>
        <translation>Zur Schnellsammlung hinzufügen</translation>
    </message>
    <message>
        <source>Export Music+Playlist</source>
        <translation>Musik+Playlist exportieren</translation>
    </message>
    <message>
        <source>Show track properties</source>
        <translation>Titeleigenschaften zeigen</translation>
    </message>
    <message>
        <source>Track not found in database , deleted?</source>
        <translation>Titel nicht in der Datenbank gefunden, gelöscht?</translation>
    </message>
</context>
<context>
    <name>MusicTree</name>
    <message>
        <source>Edit Playlist</source>
        <translation>Playlist bearbeiten</translation>
    </message>
    <message>
        <source>Export Music+Playlist</source>
        <translation>Musik+Playlist exportieren</translation>
    </message>
    <message>
        <source>Create empty Playlist</source>
        <translation>Leere Playlist anlegen</translation>
    </message>
    <message>
        <source>Insert Playlist</source>
        <translation>Playlist einfügen</translation>
    </message>
    <message>
        <source>Create Folder</source>
        <translation>Ordner anlegen</translation>
    </message>
    <message>
        <source>Queue into Player</source>
        <translation>In den Player einreihen</translation>
    </message>
    <message>
        <source>Save to Playlist</source>
        <translation>Als Playlist speichern</translation>
    </message>
    <message>
        <source>Copy Collection</source>
        <translation>Sammlung kopieren</translation>
    </message>
    <message>
        <source>Set as new Collection</source>
        <translation>Als neue Sammlung anlegen</translation>
    </message>
    <message>
        <source>Save as Playlist</source>
        <translation>Als Playlist speichern</translation>
    </message>
    <message>
        <source>Show in separate table</source>
        <translation>In eigener Tabelle zeigen</translation>
    </message>
    <message>
        <source>Edit Query</source>
        <translation>Abfrage bearbeiten</translation>
    </message>
    <message>
        <source>Delete Query</source>
        <translation>Abfrage löschen</translation>
    </message>
    <message>
        <source>Remove Folder</source>
        <translation>Ordner entfernen</translation>
    </message>
    <message>
        <source>Remove Playlist</source>
        <translation>Playlist entfernen</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Delete History</source>
        <translation>Verlauf löschen</translation>
    </message>
    <message>
        <source>Delete Collection</source>
        <translation>Sammlung löschen</translation>
    </message>
    <message>
        <source>Replace Path globally</source>
        <translation>Pfad global ersetzen</translation>
    </message>
    <message>
        <source>Delete this Import</source>
        <translation>Diesen Import löschen</translation>
    </message>
    <message>
        <source>Remap Import Path</source>
        <translation>Importpfad neu zuordnen</translation>
    </message>
    <message>
        <source>Delete from Database</source>
        <translation>Aus der Datenbank löschen</translation>
    </message>
    <message>
        <source>Delete Playlist Folder</source>
        <translation>Playlist-Ordner löschen</translation>
    </message>
    <message>
        <source>Really delete this folder?</source>
        <translation>Diesen Ordner wirklich löschen?</translation>
    </message>
    <message>
        <source>Delete the %1 tracks in &quot;%2&quot; and its subfolders from the library?</source>
        <translation>Die %1 Titel in „%2“ und seinen Unterordnern aus der Bibliothek löschen?</translation>
    </message>
    <message>
        <source>MusicTree</source>
        <translation>Musikbaum</translation>
    </message>
    <message>
        <source>Import Playlists</source>
        <translation>Playlists importieren</translation>
    </message>
    <message>
        <source>Playlists (*.m3u *.m3u8 *.wpl *.nml)</source>
        <translation>Playlists (*.m3u *.m3u8 *.wpl *.nml)</translation>
    </message>
    <message>
        <source>Playlist</source>
        <translation>Playlist</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archiv</translation>
    </message>
    <message>
        <source>Lock/Unlock the database preventing  accidently changing its contents.</source>
        <translation>Datenbank sperren/entsperren, damit ihr Inhalt nicht versehentlich geändert wird.</translation>
    </message>
    <message>
        <source>Opens the Quicksearch window</source>
        <translation>Öffnet das Fenster der Schnellsuche</translation>
    </message>
    <message>
        <source>Shows the window list menu</source>
        <translation>Zeigt das Menü der Fensterliste</translation>
    </message>
    <message>
        <source>Add Music</source>
        <translation>Musik hinzufügen</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Opens a file dialog for selecting music to add to the database&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Öffnet einen Dateidialog zur Auswahl von Musik, die der Datenbank hinzugefügt wird&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Load Import Tree</source>
        <translation>Lade Importbaum</translation>
    </message>
    <message>
        <source>Load Filesystem Tree</source>
        <translation>Lade Dateisystembaum</translation>
    </message>
    <message>
        <source>Quick Collection</source>
        <translation>Schnellsammlung</translation>
    </message>
    <message>
        <source>Genre</source>
        <translation>Genre</translation>
    </message>
    <message>
        <source>User Queries 1</source>
        <translation>Benutzerabfragen 1</translation>
    </message>
    <message>
        <source>User Queries 2</source>
        <translation>Benutzerabfragen 2</translation>
    </message>
    <message>
        <source>Playlists</source>
        <translation>Playlisten</translation>
    </message>
    <message>
        <source>Collection 1</source>
        <translation>Sammlung 1</translation>
    </message>
    <message>
        <source>Collection 2</source>
        <translation>Sammlung 2</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Quick Search</source>
        <translation>Schnellsuche</translation>
    </message>
    <message>
        <source>Cortinas</source>
        <translation>Cortinas</translation>
    </message>
    <message>
        <source>Navigation</source>
        <translation>Navigation</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>Player</translation>
    </message>
    <message>
        <source>Show track in Tree</source>
        <translation>Titel im Baum zeigen</translation>
    </message>
    <message>
        <source>Track not found in database , deleted?</source>
        <translation>Titel nicht in der Datenbank gefunden, gelöscht?</translation>
    </message>
    <message>
        <source>Defect MP3</source>
        <translation>Defect MP3</translation>
    </message>
    <message>
        <source>The tracks could not be added to &quot;%1&quot;: the library refused them, and the collection stays as it was.
%2</source>
        <translation>Die Titel konnten „%1“ nicht hinzugefügt werden: Die Bibliothek hat sie abgelehnt, die Sammlung bleibt, wie sie war.
%2</translation>
    </message>
    <message>
        <source>a name cannot hold &quot;/&quot;</source>
        <translation>ein Name darf kein „/“ enthalten</translation>
    </message>
    <message>
        <source>&quot;.&quot; and &quot;..&quot; are no names</source>
        <translation>„.“ und „..“ sind keine Namen</translation>
    </message>
    <message>
        <source>a name cannot hold line breaks, tabs or other control characters</source>
        <translation>ein Name darf keine Zeilenumbrüche, Tabulatoren oder anderen Steuerzeichen enthalten</translation>
    </message>
    <message>
        <source>the name is longer than the file system takes (%1 bytes at most)</source>
        <translation>der Name ist länger, als das Dateisystem erlaubt (höchstens %1 Bytes)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be renamed, and the old name stays: %2</source>
        <translation>„%1“ konnte nicht umbenannt werden, der alte Name bleibt: %2</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; could not be created: %2</source>
        <translation>Der Ordner „%1“ konnte nicht angelegt werden: %2</translation>
    </message>
</context>
<context>
    <name>NFileDialog</name>
    <message>
        <source>Import this folder</source>
        <translation>Diesen Ordner importieren</translation>
    </message>
</context>
<context>
    <name>CortinaDlg</name>
    <message>
        <source>Cortinas</source>
        <translation>Cortinas</translation>
    </message>
    <message>
        <source>Stop Here</source>
        <translation>Hier stoppen</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>Leer</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Drop here or on button from database list!&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Hierher oder auf einen Knopf aus einer Datenbankliste ziehen!&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Drop here or on button from database list!</source>
        <translation>Hierher oder auf einen Knopf aus einer Datenbankliste ziehen!</translation>
    </message>
    <message>
        <source>Remove the next clicked button</source>
        <translation>Den nächsten angeklickten Knopf entfernen</translation>
    </message>
    <message>
        <source>Add a new, empty Cortina button</source>
        <translation>Einen neuen, leeren Cortina-Knopf hinzufügen</translation>
    </message>
    <message>
        <source> dB</source>
        <translation> dB</translation>
    </message>
    <message>
        <source>Cancel and close. </source>
        <translation>Abbrechen und schließen. </translation>
    </message>
    <message>
        <source>Save the current setings </source>
        <translation>Die aktuellen Einstellungen speichern </translation>
    </message>
    <message>
        <source>Instead of queing the cortina, the track will be played in the prelisten player</source>
        <translation>Statt die Cortina einzureihen, wird der Titel im Vorhör-Player gespielt</translation>
    </message>
    <message>
        <source>Opens the configuration dialog to add,edit and remove Cortinas</source>
        <translation>Öffnet die Einstellungen zum Hinzufügen, Bearbeiten und Entfernen von Cortinas</translation>
    </message>
    <message>
        <source>Enter name...</source>
        <translation>Namen eingeben...</translation>
    </message>
    <message>
        <source>-- Stop here --</source>
        <translation>-- Hier anhalten --</translation>
    </message>
    <message>
        <source>Delete all Cortinas from List</source>
        <translation>Alle Cortinas aus der Liste löschen</translation>
    </message>
    <message>
        <source>Delete Cortinas</source>
        <translation>Cortinas löschen</translation>
    </message>
    <message>
        <source>Really delete all from list?</source>
        <translation>Wirklich alle aus der Liste löschen?</translation>
    </message>
    <message>
        <source>Music (*.mp3)</source>
        <translation>Musik (*.mp3)</translation>
    </message>
    <message>
        <source>The cortinas could not be stored; those stored before are kept.
%1</source>
        <translation>Die Cortinas konnten nicht gespeichert werden; die zuvor gespeicherten bleiben erhalten.
%1</translation>
    </message>
</context>
<context>
    <name>CollectionTable</name>
    <message>
        <source>Failed to open Playlist</source>
        <translation>Wiedergabeliste konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>The Playlist: 
%1
does not exist!</source>
        <translation>Die Wiedergabeliste: 
%1
existiert nicht!</translation>
    </message>
    <message>
        <source>None of the songs in the playlist: 
&apos;%1&apos;
could be found!
Review and edit it manually!</source>
        <translation>Keiner der Titel der Wiedergabeliste: 
&apos;%1&apos;
wurde gefunden!
Bitte prüfen und von Hand bearbeiten!</translation>
    </message>
    <message>
        <source>The list could not be saved. It shows what is stored again.</source>
        <translation>Die Liste konnte nicht gespeichert werden. Sie zeigt wieder den gespeicherten Stand.</translation>
    </message>
    <message>
        <source>The track: &apos;%1&apos; does not exist!</source>
        <translation>Der Titel: &apos;%1&apos; existiert nicht!</translation>
    </message>
    <message>
        <source>The tracks: 
</source>
        <translation>Die Titel: 
</translation>
    </message>
    <message>
        <source>do not exist!</source>
        <translation>existieren nicht!</translation>
    </message>
    <message>
        <source>Database is locked</source>
        <translation>Datenbank ist gesperrt</translation>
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
    <message>
        <source> Playlist: </source>
        <translation> Wiedergabeliste: </translation>
    </message>
    <message>
        <source> Collection: </source>
        <translation> Sammlung: </translation>
    </message>
    <message>
        <source> Play history from </source>
        <translation> Wiedergabeverlauf vom </translation>
    </message>
    <message>
        <source>Collection: </source>
        <translation>Sammlung: </translation>
    </message>
</context>
<context>
    <name>ImportProgress</name>
    <message>
        <source>Import Progress</source>
        <translation>Importfortschritt</translation>
    </message>
    <message>
        <source>Files imported:</source>
        <translation>Importierte Dateien:</translation>
    </message>
    <message>
        <source>Files already in Database:</source>
        <translation>Bereits in der Datenbank:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Fertig</translation>
    </message>
</context>
<context>
    <name>FileDialog</name>
    <message>
        <source>Add Music/Video</source>
        <translation>Musik/Video hinzufügen</translation>
    </message>
    <message>
        <source>Add Music/Video from complete directories</source>
        <translation>Musik/Video aus ganzen Verzeichnissen hinzufügen</translation>
    </message>
    <message>
        <source>Include Subdirs</source>
        <translation>Mit Unterverzeichnissen</translation>
    </message>
    <message>
        <source>Dirs Only</source>
        <translation>Nur Verzeichnisse</translation>
    </message>
</context>
<context>
    <name>NTableWidget</name>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>Interpret</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Genre</source>
        <translation>Genre</translation>
    </message>
    <message>
        <source>Wait</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>-- Stop here --</source>
        <translation>-- Hier anhalten --</translation>
    </message>
    <message>
        <source>Queue tracks</source>
        <translation>Titel einreihen</translation>
    </message>
    <message>
        <source>Not all of the tracks could be found!</source>
        <translation>Nicht alle Titel wurden gefunden!</translation>
    </message>
    <message>
        <source>None of the tracks exist!</source>
        <translation>Keiner der Titel ist vorhanden!</translation>
    </message>
    <message>
        <source>The file is missing: %1</source>
        <translation>Die Datei fehlt: %1</translation>
    </message>
</context>
<context>
    <name>TreeWidget</name>
    <message>
        <source>Searches</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Collections</source>
        <translation>Sammlungen</translation>
    </message>
    <message>
        <source>Genres</source>
        <translation>Genres</translation>
    </message>
    <message>
        <source>Playlists</source>
        <translation>Playlisten</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Imports</source>
        <translation>Importe</translation>
    </message>
    <message>
        <source>Filesystem</source>
        <translation>Dateisystem</translation>
    </message>
    <message>
        <source>New Search</source>
        <translation>Neue Suche</translation>
    </message>
    <message>
        <source>New Collection</source>
        <translation>Neue Sammlung</translation>
    </message>
    <message>
        <source>Import Playlist</source>
        <translation>Playlist importieren</translation>
    </message>
    <message>
        <source>Add Music</source>
        <translation>Musik hinzufügen</translation>
    </message>
    <message>
        <source>The playlist &quot;%1&quot; could not be moved, and it stays where it was: %2</source>
        <translation>Die Playlist „%1“ konnte nicht verschoben werden und bleibt, wo sie war: %2</translation>
    </message>
    <message>
        <source>the library refused the change.
%1</source>
        <translation>die Bibliothek hat die Änderung abgelehnt.
%1</translation>
    </message>
    <message>
        <source>a file or folder named &quot;%1&quot; is already there</source>
        <translation>dort gibt es schon eine Datei oder einen Ordner namens „%1“</translation>
    </message>
    <message>
        <source>the file system refused the new name</source>
        <translation>das Dateisystem hat den neuen Namen abgelehnt</translation>
    </message>
</context>
<context>
    <name>TagFileRewrite</name>
    <message>
        <source>it cannot be read as an audio file</source>
        <translation>sie lässt sich nicht als Audiodatei lesen</translation>
    </message>
    <message>
        <source>the file is write-protected</source>
        <translation>die Datei ist schreibgeschützt</translation>
    </message>
    <message>
        <source>its folder takes no copy (write-protected or full)</source>
        <translation>ihr Ordner nimmt keine Kopie auf (schreibgeschützt oder voll)</translation>
    </message>
    <message>
        <source>the tags could not be saved</source>
        <translation>die Tags konnten nicht gespeichert werden</translation>
    </message>
    <message>
        <source>the changed copy did not read back whole</source>
        <translation>die geänderte Kopie ließ sich nicht vollständig zurücklesen</translation>
    </message>
    <message>
        <source>the changed copy could not be stored</source>
        <translation>die geänderte Kopie konnte nicht gesichert werden</translation>
    </message>
    <message>
        <source>the changed copy could not take its place</source>
        <translation>die geänderte Kopie konnte ihren Platz nicht einnehmen</translation>
    </message>
</context>
<context>
    <name>TagWriteWarning</name>
    <message>
        <source>Tags not written to %1: %2</source>
        <translation>Tags nicht in %1 geschrieben: %2</translation>
    </message>
    <message numerus="yes">
        <source>Tags not written to %n files, among them %1: %2</source>
        <translation>
            <numerusform>Tags nicht in %n Datei geschrieben, darunter %1: %2</numerusform>
            <numerusform>Tags nicht in %n Dateien geschrieben, darunter %1: %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>und %n weitere</numerusform>
            <numerusform>und %n weitere</numerusform>
        </translation>
    </message>
    <message>
        <source>Tags not written</source>
        <translation>Tags nicht geschrieben</translation>
    </message>
    <message>
        <source>These files keep their old tags; the library holds the new ones:

%1</source>
        <translation>Diese Dateien behalten ihre alten Tags; die Datenbank enthält die neuen:

%1</translation>
    </message>
</context>
<context>
    <name>UpdateTagThread</name>
    <message>
        <source>no time was left to write it</source>
        <translation>es blieb keine Zeit mehr, sie zu schreiben</translation>
    </message>
    <message>
        <source>it was still playing</source>
        <translation>sie wurde noch gespielt</translation>
    </message>
</context>
<context>
    <name>QueryTableWidget</name>
    <message>
        <source>Export Music+Playlist</source>
        <translation>Musik+Playlist exportieren</translation>
    </message>
    <message>
        <source>Add to Quick Collection</source>
        <translation>Zur Schnellsammlung hinzufügen</translation>
    </message>
    <message>
        <source>Save to Playlist</source>
        <translation>Als Playlist speichern</translation>
    </message>
    <message>
        <source>Search Similar</source>
        <translation>Ähnliche suchen</translation>
    </message>
    <message>
        <source>title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>artist</source>
        <translation>Interpret</translation>
    </message>
    <message>
        <source>comment</source>
        <translation>Kommentar</translation>
    </message>
    <message>
        <source>performer</source>
        <translation>Ausführende</translation>
    </message>
    <message>
        <source>Search similar </source>
        <translation>Ähnliche suchen: </translation>
    </message>
    <message>
        <source> like </source>
        <translation> wie </translation>
    </message>
    <message>
        <source>File does not exist!</source>
        <translation>Datei existiert nicht!</translation>
    </message>
    <message>
        <source>The track: &apos;%1&apos; does not exist!</source>
        <translation>Der Titel: &apos;%1&apos; existiert nicht!</translation>
    </message>
    <message>
        <source>Do you want to remove it from the list?</source>
        <translation>Soll er aus der Liste entfernt werden?</translation>
    </message>
    <message>
        <source>Do you want to remove it from the database?</source>
        <translation>Soll er aus der Datenbank entfernt werden?</translation>
    </message>
    <message>
        <source>Set for all Lists</source>
        <translation>Für alle Listen übernehmen</translation>
    </message>
    <message>
        <source>The tracks: 
</source>
        <translation>Die Titel: 
</translation>
    </message>
    <message>
        <source>do not exist!</source>
        <translation>existieren nicht!</translation>
    </message>
    <message>
        <source>Do you want to remove them from the database?</source>
        <translation>Sollen sie aus der Datenbank entfernt werden?</translation>
    </message>
    <message>
        <source>Queue into Player</source>
        <translation>In Player einreihen</translation>
    </message>
    <message>
        <source>Delete from Database</source>
        <translation>Aus Datenbank löschen</translation>
    </message>
    <message>
        <source>Delete from Filesystem</source>
        <translation>Aus Dateisystem löschen</translation>
    </message>
    <message>
        <source>Edit ID3 Tags</source>
        <translation>ID3-Tags bearbeiten</translation>
    </message>
    <message>
        <source>Reload ID3 Tags</source>
        <translation>ID3-Tags neu laden</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>Remove from list</source>
        <translation>Aus Liste entfernen</translation>
    </message>
    <message>
        <source>Remap track</source>
        <translation>Titel neu zuordnen</translation>
    </message>
    <message>
        <source>Show in Filesystem</source>
        <translation>Im Dateisystem zeigen</translation>
    </message>
    <message>
        <source>Check &amp;&amp; Fix MP3</source>
        <translation>MP3 prüfen &amp;&amp; reparieren</translation>
    </message>
    <message>
        <source>Delete 1 track from the database and its file from the disk?</source>
        <translation>1 Titel aus der Datenbank und seine Datei von der Festplatte löschen?</translation>
    </message>
    <message>
        <source>Delete %1 tracks from the database and their files from the disk?</source>
        <translation>%1 Titel aus der Datenbank und ihre Dateien von der Festplatte löschen?</translation>
    </message>
    <message>
        <source>These files could not be removed from the disk:</source>
        <translation>Diese Dateien konnten nicht von der Festplatte gelöscht werden:</translation>
    </message>
    <message>
        <source>Remap File</source>
        <translation>Datei neu zuordnen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Checking MP3 files…</source>
        <translation>MP3-Dateien werden geprüft …</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>SearchSimilar</name>
    <message>
        <source>SearchSimilar</source>
        <translation>Ähnliche suchen</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Search for similar </source>
        <translation>Ähnliche suchen nach </translation>
    </message>
</context>
<context>
    <name>QuickQueryTableWidget</name>
    <message>
        <source>Quick Search - </source>
        <translation>Schnellsuche - </translation>
    </message>
    <message>
        <source> Results</source>
        <translation> Treffer</translation>
    </message>
</context>
<context>
    <name>QuickQueryView</name>
    <message>
        <source>QuickQuery Viewer</source>
        <translation>Schnellsuche</translation>
    </message>
    <message>
        <source>Quick Search</source>
        <translation>Schnellsuche</translation>
    </message>
</context>
<context>
    <name>RemapDlg</name>
    <message>
        <source>Remap Import Database  Pathes</source>
        <translation>Importpfade in der Datenbank ändern</translation>
    </message>
    <message>
        <source>Current Import Path:</source>
        <translation>Aktueller Importpfad:</translation>
    </message>
    <message>
        <source>New Import Path:</source>
        <translation>Neuer Importpfad:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Remap</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>Replace Path Globally in Database</source>
        <translation>Pfad in der ganzen Datenbank ersetzen</translation>
    </message>
    <message>
        <source>Current Path:</source>
        <translation>Aktueller Pfad:</translation>
    </message>
    <message>
        <source>Replace by new Path:</source>
        <translation>Ersetzen durch neuen Pfad:</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Verzeichnis öffnen</translation>
    </message>
    <message>
        <source>Remap failed</source>
        <translation>Ändern fehlgeschlagen</translation>
    </message>
    <message>
        <source>The library could not be changed. Every stored path is as it was.</source>
        <translation>Die Datenbank konnte nicht geändert werden. Alle gespeicherten Pfade sind unverändert.</translation>
    </message>
    <message>
        <source>nothing found under %1</source>
        <translation>nichts gefunden unter %1</translation>
    </message>
    <message>
        <source>The library could not be changed completely.</source>
        <translation>Die Datenbank konnte nicht vollständig geändert werden.</translation>
    </message>
    <message>
        <source>Which stored paths changed could not be read.</source>
        <translation>Welche gespeicherten Pfade geändert sind, ließ sich nicht lesen.</translation>
    </message>
    <message>
        <source>These stored paths now lie below %1, all others are as they were:</source>
        <translation>Diese gespeicherten Pfade liegen jetzt unter %1, alle anderen sind unverändert:</translation>
    </message>
    <message>
        <source>Press Remap again to finish the change; otherwise the next start puts them back below %1.</source>
        <translation>Ein erneutes „Ändern“ schließt die Änderung ab; sonst setzt der nächste Start sie zurück unter %1.</translation>
    </message>
    <message>
        <source>track folders</source>
        <translation>Ordner von Titeln</translation>
    </message>
    <message>
        <source>track files</source>
        <translation>Dateien von Titeln</translation>
    </message>
    <message>
        <source>cortinas</source>
        <translation>Cortinas</translation>
    </message>
    <message>
        <source>import folders</source>
        <translation>Importordner</translation>
    </message>
    <message>
        <source>collection entries</source>
        <translation>Einträge von Sammlungen</translation>
    </message>
</context>
<context>
    <name>FixResultDlg</name>
    <message>
        <source>Fix &amp;&amp; Repair MP3 files</source>
        <translation>MP3-Dateien prüfen &amp;&amp; reparieren</translation>
    </message>
    <message>
        <source> Files have been fixed
 The original files has been stored with file suffix &apos;.org&apos;</source>
        <translation> Dateien wurden repariert
 Die Originaldateien wurden mit der Endung &apos;.org&apos; aufbewahrt</translation>
    </message>
    <message>
        <source> Files has been fixed
 The original files has been stored with file suffix &apos;.org&apos;</source>
        <translation> Datei(en) wurde(n) repariert
 Die Originaldateien wurden mit der Endung &apos;.org&apos; aufbewahrt</translation>
    </message>
    <message>
        <source>No file has been fixed
 No original file has been stored with file suffix &apos;.org&apos;</source>
        <translation>Keine Datei wurde repariert
 Keine Originaldatei wurde mit der Endung &apos;.org&apos; aufbewahrt</translation>
    </message>
</context>
<context>
    <name>TrackPropertyDlg</name>
    <message>
        <source>Rating:</source>
        <translation>Bewertung:</translation>
    </message>
    <message>
        <source>Title:	 </source>
        <translation>Titel:	 </translation>
    </message>
    <message>
        <source>Title:		n/a</source>
        <translation>Titel:		k. A.</translation>
    </message>
    <message>
        <source>Artist:	 </source>
        <translation>Interpret:	 </translation>
    </message>
    <message>
        <source>Artist:		n/a</source>
        <translation>Interpret:		k. A.</translation>
    </message>
    <message>
        <source>Album:	 </source>
        <translation>Album:	 </translation>
    </message>
    <message>
        <source>Album:		n/a</source>
        <translation>Album:		k. A.</translation>
    </message>
    <message>
        <source>Composer:	 </source>
        <translation>Komponist:	 </translation>
    </message>
    <message>
        <source>Composer:		n/a</source>
        <translation>Komponist:		k. A.</translation>
    </message>
    <message>
        <source>Performer:	 </source>
        <translation>Ausführende:	 </translation>
    </message>
    <message>
        <source>Performer:		n/a</source>
        <translation>Ausführende:		k. A.</translation>
    </message>
    <message>
        <source>Genre:	 </source>
        <translation>Genre:	 </translation>
    </message>
    <message>
        <source>Genre:		n/a</source>
        <translation>Genre:		k. A.</translation>
    </message>
    <message>
        <source>Song Length: </source>
        <translation>Länge: </translation>
    </message>
    <message>
        <source>Song Length: 	n/a</source>
        <translation>Länge: 	k. A.</translation>
    </message>
    <message>
        <source>Bitrate:		n/a</source>
        <translation>Bitrate:		k. A.</translation>
    </message>
    <message>
        <source>Bitrate: </source>
        <translation>Bitrate: </translation>
    </message>
    <message>
        <source>ReplayGain:	 </source>
        <translation>ReplayGain:	 </translation>
    </message>
    <message>
        <source>ReplayGain:		n/a</source>
        <translation>ReplayGain:		k. A.</translation>
    </message>
    <message>
        <source>File does not exist !</source>
        <translation>Datei existiert nicht !</translation>
    </message>
    <message>
        <source>Playcount:	 </source>
        <translation>Gespielt:	 </translation>
    </message>
    <message>
        <source>Playcount:		n/a</source>
        <translation>Gespielt:		k. A.</translation>
    </message>
    <message>
        <source>Filepath:</source>
        <translation>Dateipfad:</translation>
    </message>
    <message>
        <source>Filepath:		n/a</source>
        <translation>Dateipfad:		k. A.</translation>
    </message>
    <message>
        <source>Year: </source>
        <translation>Jahr: </translation>
    </message>
    <message>
        <source>Year:		n/a</source>
        <translation>Jahr:		k. A.</translation>
    </message>
    <message>
        <source>Comment:</source>
        <translation>Kommentar:</translation>
    </message>
    <message>
        <source>Comment:		n/a</source>
        <translation>Kommentar:		k. A.</translation>
    </message>
    <message>
        <source>Database ID:   </source>
        <translation>Datenbank-ID:   </translation>
    </message>
    <message>
        <source>Database ID:   n/a</source>
        <translation>Datenbank-ID:   k. A.</translation>
    </message>
    <message>
        <source>Last time played: </source>
        <translation>Zuletzt gespielt: </translation>
    </message>
    <message>
        <source>Last time played:		n/a</source>
        <translation>Zuletzt gespielt:		k. A.</translation>
    </message>
</context>
<context>
    <name>microplayer</name>
    <message>
        <source>The audio interface is not set up correctly
Please check your configuration</source>
        <translation>Die Audioschnittstelle ist nicht richtig eingerichtet
Bitte überprüfen Sie Ihre Konfiguration</translation>
    </message>
    <message>
        <source>The pre-listen device &quot;%1&quot; has gone.
Pre-listen again once it is back, or choose another device.</source>
        <translation>Das Vorhörgerät „%1“ ist nicht mehr da.
Hören Sie erneut vor, sobald es wieder da ist, oder wählen Sie ein anderes Gerät.</translation>
    </message>
</context>
<context>
    <name>miniplayerClass</name>
    <message>
        <source>PreListen Player</source>
        <translation>Vorhör-Player</translation>
    </message>
</context>
<context>
    <name>VideoLauncher</name>
    <message>
        <source>The video program %1 could not be started.</source>
        <translation>Das Videoprogramm %1 konnte nicht gestartet werden.</translation>
    </message>
</context>
<context>
    <name>ID3MultEditDlg</name>
    <message>
        <source>Edit Multiple ID3 Tags</source>
        <translation>Mehrere ID3-Tags bearbeiten</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>Interpret</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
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
        <source>Genre</source>
        <translation>Genre</translation>
    </message>
    <message>
        <source>Composer</source>
        <translation>Komponist</translation>
    </message>
    <message>
        <source>Performer</source>
        <translation>Ausführende</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Kommentar</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Bewertung</translation>
    </message>
    <message>
        <source> Set in Database only</source>
        <translation> Nur in der Datenbank setzen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
</context>
<context>
    <name>tagupdatedlg</name>
    <message>
        <source>Read Tags from all files into Database</source>
        <translation>Tags aller Dateien in die Datenbank einlesen</translation>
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
        <source>Album</source>
        <translation>Album</translation>
    </message>
    <message>
        <source>Composer</source>
        <translation>Komponist</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Jahr</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Bewertung</translation>
    </message>
    <message>
        <source>Genre</source>
        <translation>Genre</translation>
    </message>
    <message>
        <source>Songlength</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Bitrate</source>
        <translation>Bitrate</translation>
    </message>
    <message>
        <source>Replay Gain (Reset)</source>
        <translation>Replay Gain (zurücksetzen)</translation>
    </message>
    <message>
        <source>Performer</source>
        <translation>Ausführende</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Kommentar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Update Tags</source>
        <translation>Tags einlesen</translation>
    </message>
</context>
<context>
    <name>LibraryUpgrade</name>
    <message>
        <source>No backup copy of the library could be made:</source>
        <translation>Es konnte keine Sicherungskopie der Bibliothek angelegt werden:</translation>
    </message>
    <message>
        <source>Library upgrade</source>
        <translation>Aktualisierung der Bibliothek</translation>
    </message>
    <message>
        <source>The library could not be upgraded to this version of Corvessa.</source>
        <translation>Die Bibliothek konnte nicht auf diese Version von Corvessa aktualisiert werden.</translation>
    </message>
    <message>
        <source>The library is unchanged. The upgrade is tried again at the next start.</source>
        <translation>Die Bibliothek ist unverändert. Die Aktualisierung wird beim nächsten Start erneut versucht.</translation>
    </message>
</context>
<context>
    <name>DSavePls</name>
    <message>
        <source>Save Playlist</source>
        <translation>Playlist speichern</translation>
    </message>
    <message>
        <source>Name of the new Playlist:</source>
        <translation>Name der neuen Playlist:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Name for the new folder:</source>
        <translation>Name des neuen Ordners:</translation>
    </message>
    <message>
        <source>Create new Folder</source>
        <translation>Neuen Ordner anlegen</translation>
    </message>
    <message>
        <source>The name must name a playlist inside the playlists folder.</source>
        <translation>Der Name muss eine Playlist im Playlist-Ordner benennen.</translation>
    </message>
    <message>
        <source>Save Playlist..</source>
        <translation>Playlist speichern..</translation>
    </message>
    <message>
        <source>Playlist exist - Overwrite?</source>
        <translation>Playlist existiert - Überschreiben?</translation>
    </message>
    <message>
        <source>The playlist could not be written:
%1</source>
        <translation>Die Playlist konnte nicht geschrieben werden:
%1</translation>
    </message>
</context>
<context>
    <name>NewQueryDlg</name>
    <message>
        <source>New Query</source>
        <translation>Neue Suche</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Titel:</translation>
    </message>
    <message>
        <source>Exact</source>
        <translation>Exakt</translation>
    </message>
    <message>
        <source>Search exact for the given strings. If not checked you may find all entries containing the given sub strings. Multiple entries must be double-quoted.
  </source>
        <translation>Exakt nach den angegebenen Texten suchen. Ohne Haken werden alle Einträge gefunden, die die Texte enthalten. Mehrere Einträge müssen in doppelten Anführungszeichen stehen.
  </translation>
    </message>
    <message>
        <source>Artist      </source>
        <translation>Interpret   </translation>
    </message>
    <message>
        <source>Search exact for the given strings. If not checked you may find all entries containing the given sub strings. Multiple entries must be double-quoted.</source>
        <translation>Exakt nach den angegebenen Texten suchen. Ohne Haken werden alle Einträge gefunden, die die Texte enthalten. Mehrere Einträge müssen in doppelten Anführungszeichen stehen.</translation>
    </message>
    <message>
        <source>Performer</source>
        <translation>Ausführender</translation>
    </message>
    <message>
        <source>Composer:</source>
        <translation>Komponist:</translation>
    </message>
    <message>
        <source>Comment:</source>
        <translation>Kommentar:</translation>
    </message>
    <message>
        <source>Genre:</source>
        <translation>Genre:</translation>
    </message>
    <message>
        <source>Album:</source>
        <translation>Album:</translation>
    </message>
    <message>
        <source>Year:</source>
        <translation>Jahr:</translation>
    </message>
    <message>
        <source>&lt;</source>
        <translation>&lt;</translation>
    </message>
    <message>
        <source>Search tracks released before the given year.</source>
        <translation>Titel suchen, die vor dem angegebenen Jahr erschienen sind.</translation>
    </message>
    <message>
        <source>=</source>
        <translation>=</translation>
    </message>
    <message>
        <source>Search tracks released in the given year(s).</source>
        <translation>Titel suchen, die im angegebenen Jahr (in den angegebenen Jahren) erschienen sind.</translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation>&gt;</translation>
    </message>
    <message>
        <source>Search tracks released after the given year.</source>
        <translation>Titel suchen, die nach dem angegebenen Jahr erschienen sind.</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Bewertung</translation>
    </message>
    <message>
        <source>better</source>
        <translation>besser</translation>
    </message>
    <message>
        <source>Search tracks with a rating better than the set number of stars.</source>
        <translation>Titel mit einer besseren Bewertung als die eingestellte Zahl der Sterne suchen.</translation>
    </message>
    <message>
        <source>equal</source>
        <translation>gleich</translation>
    </message>
    <message>
        <source>Search tracks with a rating exactly acc. to the set number of stars.</source>
        <translation>Titel mit genau der eingestellten Zahl der Sterne suchen.</translation>
    </message>
    <message>
        <source>less</source>
        <translation>weniger</translation>
    </message>
    <message>
        <source>Search tracks with a rating worse than the set number of stars.</source>
        <translation>Titel mit einer schlechteren Bewertung als die eingestellte Zahl der Sterne suchen.</translation>
    </message>
    <message>
        <source>Playcount:</source>
        <translation>Abspielzähler:</translation>
    </message>
    <message>
        <source>Case sensitive</source>
        <translation>Groß-/Kleinschreibung</translation>
    </message>
    <message>
        <source>Search case-sensitive</source>
        <translation>Groß- und Kleinschreibung beachten</translation>
    </message>
    <message>
        <source>Seacrh strings are case sensitive</source>
        <translation>Suchtexte beachten Groß- und Kleinschreibung</translation>
    </message>
    <message>
        <source>No Duplicates</source>
        <translation>Keine Duplikate</translation>
    </message>
    <message>
        <source>AND</source>
        <translation>UND</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;The fields are joined with &lt;span style=&quot; font-weight:700; color:#ff0000;&quot;&gt;AND&lt;/span&gt;: a track must match every filled field.&lt;/p&gt;&lt;p&gt;Example: two artists in the artist field and a year: tracks of either artist that are, in addition, from that year.&lt;/p&gt;&lt;p&gt;The terms inside one field are always joined with OR.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Die Felder werden mit &lt;span style=&quot; font-weight:700; color:#ff0000;&quot;&gt;UND&lt;/span&gt; verknüpft: ein Titel muss zu jedem ausgefüllten Feld passen.&lt;/p&gt;&lt;p&gt;Beispiel: zwei Interpreten im Feld Interpret und ein Jahr: Titel eines der beiden Interpreten, die zudem aus diesem Jahr sind.&lt;/p&gt;&lt;p&gt;Die Begriffe innerhalb eines Feldes werden immer mit ODER verknüpft.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>OR</source>
        <translation>ODER</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;The fields are joined with &lt;span style=&quot; font-weight:700; color:#ff0000;&quot;&gt;OR&lt;/span&gt;: a track must match one of the filled fields.&lt;/p&gt;&lt;p&gt;Example: two genres in the genre field and five stars: tracks of either genre, or any track rated with five stars.&lt;/p&gt;&lt;p&gt;The terms inside one field are always joined with OR.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Die Felder werden mit &lt;span style=&quot; font-weight:700; color:#ff0000;&quot;&gt;ODER&lt;/span&gt; verknüpft: ein Titel muss zu einem der ausgefüllten Felder passen.&lt;/p&gt;&lt;p&gt;Beispiel: zwei Genres im Feld Genre und fünf Sterne: Titel eines der beiden Genres oder jeder Titel mit fünf Sternen.&lt;/p&gt;&lt;p&gt;Die Begriffe innerhalb eines Feldes werden immer mit ODER verknüpft.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Query Name:</source>
        <translation>Name der Suche:</translation>
    </message>
    <message>
        <source>A name  showing up in the Tree.</source>
        <translation>Ein Name, der im Baum erscheint.</translation>
    </message>
    <message>
        <source>Expert &gt;&gt;</source>
        <translation>Experte &gt;&gt;</translation>
    </message>
    <message>
        <source>Execute</source>
        <translation>Ausführen</translation>
    </message>
    <message>
        <source>Rebuild</source>
        <translation>Neu erstellen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Search-</source>
        <translation>Suche-</translation>
    </message>
    <message>
        <source>Search-1</source>
        <translation>Suche-1</translation>
    </message>
    <message>
        <source>&lt;&lt; Expert</source>
        <translation>&lt;&lt; Experte</translation>
    </message>
    <message>
        <source>No Error</source>
        <translation>Kein Fehler</translation>
    </message>
    <message>
        <source>Save Search</source>
        <translation>Suche speichern</translation>
    </message>
    <message>
        <source>The search could not be saved; the library may be busy. Please try again.</source>
        <translation>Die Suche konnte nicht gespeichert werden; die Bibliothek ist vielleicht belegt. Bitte noch einmal versuchen.</translation>
    </message>
</context>
<context>
    <name>NQueryView</name>
    <message>
        <source> Genre: </source>
        <translation> Genre: </translation>
    </message>
    <message>
        <source> User Query: </source>
        <translation> Abfrage: </translation>
    </message>
    <message>
        <source> Import Folder: </source>
        <translation> Importordner: </translation>
    </message>
    <message>
        <source> Archive: </source>
        <translation> Archiv: </translation>
    </message>
    <message>
        <source> Entries </source>
        <translation> Einträge </translation>
    </message>
    <message>
        <source>Queries</source>
        <translation>Abfragen</translation>
    </message>
    <message>
        <source>NQuery Viewer</source>
        <translation>Abfrageansicht</translation>
    </message>
</context>
<context>
    <name>CortinaButton</name>
    <message>
        <source>-- Stop here --</source>
        <translation>-- Hier anhalten --</translation>
    </message>
</context>
<context>
    <name>VisWidget</name>
    <message>
        <source>The file:
</source>
        <translation>Die Datei:
</translation>
    </message>
    <message>
        <source>
could not be read.</source>
        <translation>
konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Check if corrupt!</source>
        <translation>Ist sie beschädigt?</translation>
    </message>
</context>
<context>
    <name>VlcAdapter</name>
    <message>
        <source>VLC player no found</source>
        <translation>VLC-Player nicht gefunden</translation>
    </message>
    <message>
        <source>Please start VLC-player to display video content!</source>
        <translation>Bitte starten Sie den VLC-Player, um Videos anzuzeigen!</translation>
    </message>
    <message>
        <source>Video path too long</source>
        <translation>Videopfad zu lang</translation>
    </message>
    <message>
        <source>The video player takes file paths of at most %1 bytes:
%2</source>
        <translation>Der Videoplayer nimmt Dateipfade von höchstens %1 Bytes:
%2</translation>
    </message>
</context>
<context>
    <name>TonGenerator</name>
    <message>
        <source>Tone Generator</source>
        <translation>Tongenerator</translation>
    </message>
    <message>
        <source>The audio interface is not set up correctly
Please check your configuration</source>
        <translation>Die Audioschnittstelle ist nicht richtig eingerichtet
Bitte prüfen Sie Ihre Einstellungen</translation>
    </message>
</context>
<context>
    <name>OptionDialog</name>
    <message>
        <source>Player Options</source>
        <translation>Player-Optionen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Compressor</source>
        <translation>Kompressor</translation>
    </message>
    <message>
        <source>Tone Generator</source>
        <translation>Tongenerator</translation>
    </message>
    <message>
        <source>List Colors</source>
        <translation>Listenfarben</translation>
    </message>
    <message>
        <source>Style &amp;&amp; Lang</source>
        <translation>Stil &amp;&amp; Sprache</translation>
    </message>
    <message>
        <source>Database</source>
        <translation>Datenbank</translation>
    </message>
    <message>
        <source>Misc</source>
        <translation>Verschiedenes</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Fadeon</source>
        <translation>Überblenden</translation>
    </message>
    <message>
        <source>Player Colors</source>
        <translation>Player-Farben</translation>
    </message>
</context>
<context>
    <name>AudioOptTab</name>
    <message>
        <source>Audio Interface</source>
        <translation>Audioschnittstelle</translation>
    </message>
    <message>
        <source>Player:</source>
        <translation>Player:</translation>
    </message>
    <message>
        <source>PreListen</source>
        <translation>Vorhören</translation>
    </message>
    <message>
        <source>Large Interface</source>
        <translation>Große Bedienelemente</translation>
    </message>
    <message>
        <source>Stop PreListen after each track</source>
        <translation>Vorhören nach jedem Titel anhalten</translation>
    </message>
    <message>
        <source>Unused</source>
        <translation>Nicht benutzt</translation>
    </message>
    <message>
        <source>default device</source>
        <translation>Standardgerät</translation>
    </message>
</context>
<context>
    <name>Compressordlg</name>
    <message>
        <source>Compressor Settings</source>
        <translation>Kompressor-Einstellungen</translation>
    </message>
    <message>
        <source>Compressor settings</source>
        <translation>Kompressor-Einstellungen</translation>
    </message>
    <message>
        <source>Gain:</source>
        <translation>Verstärkung:</translation>
    </message>
    <message>
        <source>Output gain of signal after Compressor. Minimal Value:-60, Maximal Value: 60.0</source>
        <translation>Ausgangsverstärkung des Signals nach dem Kompressor. Kleinster Wert: -60, größter Wert: 60.0</translation>
    </message>
    <message>
        <source>dB</source>
        <translation>dB</translation>
    </message>
    <message>
        <source>Use AGC</source>
        <translation>AGC verwenden</translation>
    </message>
    <message>
        <source>Enable Automatic Replay Gain control</source>
        <translation>Automatische Lautstärkeanpassung einschalten</translation>
    </message>
    <message>
        <source>Write  Gain values into Database</source>
        <translation>Verstärkungswerte in die Datenbank schreiben</translation>
    </message>
    <message>
        <source>Attack</source>
        <translation>Ansprechzeit</translation>
    </message>
    <message>
        <source>Time before Compressor reaches its full value. Minimal Value:0.01, Maximal Value:500.0</source>
        <translation>Zeit, bis der Kompressor seinen vollen Wert erreicht. Kleinster Wert: 0.01, größter Wert: 500.0</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>Abklingzeit</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Speed at which Compressor is stopped after input drops below Threshold. Minimal Value:50, Maximal Value:3000.0&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Geschwindigkeit, mit der der Kompressor endet, wenn das Eingangssignal unter die Schwelle fällt. Kleinster Wert: 50, größter Wert: 3000.0&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Threshold:</source>
        <translation>Schwelle:</translation>
    </message>
    <message>
        <source>Point at which Compressor begins, in decibels. Minimal Value:-60, Maximal Value:0.0</source>
        <translation>Pegel in Dezibel, ab dem der Kompressor wirkt. Kleinster Wert: -60, größter Wert: 0.0</translation>
    </message>
    <message>
        <source>Ratio</source>
        <translation>Verhältnis</translation>
    </message>
    <message>
        <source>Compressor ratio. Minimal Value:1, Maximal Value:100.0</source>
        <translation>Kompressionsverhältnis. Kleinster Wert: 1, größter Wert: 100.0</translation>
    </message>
    <message>
        <source>Predelay</source>
        <translation>Vorlauf</translation>
    </message>
    <message>
        <source>Time after lThreshold is reached before attack phase is started, in milliseconds. Minimal Value:0, Maximal Value:4.0</source>
        <translation>Zeit in Millisekunden nach Erreichen der Schwelle, bevor die Ansprechphase beginnt. Kleinster Wert: 0, größter Wert: 4.0</translation>
    </message>
    <message>
        <source>Compressor</source>
        <translation>Kompressor</translation>
    </message>
    <message>
        <source>Speed Control</source>
        <translation>Temporegelung</translation>
    </message>
</context>
<context>
    <name>Fadeon</name>
    <message>
        <source>Fadeon</source>
        <translation>Überblenden</translation>
    </message>
    <message>
        <source>  Blendfunction </source>
        <translation>  Blendfunktion </translation>
    </message>
    <message>
        <source>slow</source>
        <translation>langsam</translation>
    </message>
    <message>
        <source>fast</source>
        <translation>schnell</translation>
    </message>
</context>
<context>
    <name>AboutDlg</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>This program is free of charge and not limited in any way.</source>
        <translation>Dieses Programm ist kostenlos und in keiner Weise eingeschränkt.</translation>
    </message>
    <message>
        <source>You may pass it on to others, but you may not sell it.</source>
        <translation>Sie dürfen es weitergeben, aber nicht verkaufen.</translation>
    </message>
    <message>
        <source>Comments and suggestions send please to</source>
        <translation>Kommentare und Vorschläge bitte an</translation>
    </message>
    <message>
        <source>Version: %1/ %2 </source>
        <translation>Version: %1/ %2 </translation>
    </message>
</context>
<context>
    <name>StyleSelectorDlg</name>
    <message>
        <source>Style Selector</source>
        <translation>Stilauswahl</translation>
    </message>
    <message>
        <source>Styles:</source>
        <translation>Stile:</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Englisch</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Russisch</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spanisch</translation>
    </message>
</context>
<context>
    <name>VideoCfgDlg</name>
    <message>
        <source>Video Settings</source>
        <translation>Video-Einstellungen</translation>
    </message>
    <message>
        <source>Video Preview</source>
        <translation>Videovorschau</translation>
    </message>
    <message>
        <source>Video Player:</source>
        <translation>Videoplayer:</translation>
    </message>
    <message>
        <source>Parameter:</source>
        <translation>Parameter:</translation>
    </message>
    <message>
        <source>Minimize Lumavo when playing Video</source>
        <translation>Lumavo minimieren, während ein Video läuft</translation>
    </message>
    <message>
        <source>Search VideoPlayer App</source>
        <translation>Videoplayer-Programm suchen</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>%1
is not a program that can be started.</source>
        <translation>%1
ist kein Programm, das gestartet werden kann.</translation>
    </message>
</context>
<context>
    <name>TonGeneratorDlg</name>
    <message>
        <source>Tone Generator Settings</source>
        <translation>Tongenerator-Einstellungen</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Frequenz</translation>
    </message>
    <message>
        <source>Left (Hz) </source>
        <translation>Links (Hz) </translation>
    </message>
    <message>
        <source>Right (Hz)</source>
        <translation>Rechts (Hz)</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>100</source>
        <translation>100</translation>
    </message>
    <message>
        <source>300</source>
        <translation>300</translation>
    </message>
    <message>
        <source>1000</source>
        <translation>1000</translation>
    </message>
    <message>
        <source>3000</source>
        <translation>3000</translation>
    </message>
    <message>
        <source>8000</source>
        <translation>8000</translation>
    </message>
    <message>
        <source>Alternating</source>
        <translation>Abwechselnd</translation>
    </message>
    <message>
        <source>Noise</source>
        <translation>Rauschen</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Ein</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Pegel</translation>
    </message>
    <message>
        <source> 0 dB</source>
        <translation> 0 dB</translation>
    </message>
    <message>
        <source>-6 dB</source>
        <translation>-6 dB</translation>
    </message>
    <message>
        <source>-10 dB</source>
        <translation>-10 dB</translation>
    </message>
    <message>
        <source>-20 dB</source>
        <translation>-20 dB</translation>
    </message>
    <message>
        <source>Tone Generator</source>
        <translation>Tongenerator</translation>
    </message>
    <message>
        <source>The audio interface is not set up correctly
Please check your configuration</source>
        <translation>Die Audioschnittstelle ist nicht richtig eingerichtet
Bitte prüfen Sie Ihre Einstellungen</translation>
    </message>
</context>
<context>
    <name>PlayerColorOptTab</name>
    <message>
        <source>PlayerColorOptTab</source>
        <translation>Player-Farben</translation>
    </message>
    <message>
        <source>Coloring Genres</source>
        <translation>Genres einfärben</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Setzen</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Hintergrund</translation>
    </message>
    <message>
        <source>Alternate</source>
        <translation>Wechselnd</translation>
    </message>
    <message>
        <source>Text Color</source>
        <translation>Textfarbe</translation>
    </message>
</context>
<context>
    <name>ViewColorOptions</name>
    <message>
        <source>ViewColorOptions</source>
        <translation>Listenfarben</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Setzen</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Hintergrund</translation>
    </message>
    <message>
        <source>Alternate</source>
        <translation>Wechselnd</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Text Color</source>
        <translation>Textfarbe</translation>
    </message>
    <message>
        <source>Show Grid</source>
        <translation>Gitter zeigen</translation>
    </message>
    <message>
        <source>Set for all Lists</source>
        <translation>Für alle Listen setzen</translation>
    </message>
</context>
<context>
    <name>GeneralOptDlg</name>
    <message>
        <source>General Options</source>
        <translation>Allgemeine Einstellungen</translation>
    </message>
    <message>
        <source>Rebuild Indexes</source>
        <translation>Indizes neu aufbauen</translation>
    </message>
    <message>
        <source>Compact Database</source>
        <translation>Datenbank verdichten</translation>
    </message>
    <message>
        <source>Remove all Histories</source>
        <translation>Alle Verläufe entfernen</translation>
    </message>
    <message>
        <source>Find Misssing Entries</source>
        <translation>Fehlende Einträge suchen</translation>
    </message>
    <message>
        <source>Remove Empty Imports</source>
        <translation>Leere Importe entfernen</translation>
    </message>
    <message>
        <source>Rescan Playlist directory</source>
        <translation>Playlist-Verzeichnis neu einlesen</translation>
    </message>
    <message>
        <source>Building indexes speed up search operations on the indexed fields but may slow down write operations.</source>
        <translation>Indizes beschleunigen die Suche in den indizierten Feldern, können aber das Schreiben verlangsamen.</translation>
    </message>
    <message>
        <source>Indexes</source>
        <translation>Indizes</translation>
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
        <source>Album</source>
        <translation>Album</translation>
    </message>
    <message>
        <source>Composer</source>
        <translation>Komponist</translation>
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
        <source>Year</source>
        <translation>Jahr</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>Filename+Path</source>
        <translation>Dateiname+Pfad</translation>
    </message>
    <message>
        <source>Playcount</source>
        <translation>Wiedergaben</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Bewertung</translation>
    </message>
    <message>
        <source>Performer</source>
        <translation>Ausführender</translation>
    </message>
    <message>
        <source>Remove missing entries from Database</source>
        <translation>Fehlende Einträge aus der Datenbank entfernen</translation>
    </message>
    <message>
        <source>The library creates this index again at the start after the next one.</source>
        <translation>Die Bibliothek legt diesen Index beim übernächsten Start wieder an.</translation>
    </message>
    <message>
        <source>The library keeps this index: unticking it does not remove it.</source>
        <translation>Die Bibliothek behält diesen Index: Abwählen entfernt ihn nicht.</translation>
    </message>
    <message>
        <source>The database is currently in use</source>
        <translation>Die Datenbank wird gerade benutzt</translation>
    </message>
    <message>
        <source>The requested actions will be processed at the next startup</source>
        <translation>Die gewünschten Aktionen werden beim nächsten Start ausgeführt</translation>
    </message>
    <message>
        <source>The requested action will be processed at the next startup</source>
        <translation>Die gewünschte Aktion wird beim nächsten Start ausgeführt</translation>
    </message>
    <message>
        <source>Removed %1 empty Imports.</source>
        <translation>%1 leere Importe entfernt.</translation>
    </message>
    <message>
        <source>Found no empty Imports.</source>
        <translation>Keine leeren Importe gefunden.</translation>
    </message>
    <message>
        <source>Found %1 missing Files
 Remove from Database?</source>
        <translation>%1 fehlende Dateien gefunden
 Aus der Datenbank entfernen?</translation>
    </message>
    <message>
        <source>Found no missing Files.</source>
        <translation>Keine fehlenden Dateien gefunden.</translation>
    </message>
    <message>
        <source>The library could not be changed; it is as it was.</source>
        <translation>Die Datenbank konnte nicht geändert werden; sie ist unverändert.</translation>
    </message>
    <message>
        <source>This will remove all Playlists and add new from Playlist directory.
     Continue?</source>
        <translation>Alle Playlisten werden entfernt und aus dem Playlist-Verzeichnis neu eingelesen.
     Fortfahren?</translation>
    </message>
</context>
<context>
    <name>MiscDlg</name>
    <message>
        <source>Miscelaneous</source>
        <translation>Verschiedenes</translation>
    </message>
    <message>
        <source>Allow Tabbed tables</source>
        <translation>Tabellen als Reiter erlauben</translation>
    </message>
    <message>
        <source>Show only already existing genres in selection box</source>
        <translation>Nur vorhandene Genres in der Auswahl zeigen</translation>
    </message>
    <message>
        <source>Show Imports in Tree</source>
        <translation>Importe im Baum zeigen</translation>
    </message>
    <message>
        <source>Enable History</source>
        <translation>Verlauf aufzeichnen</translation>
    </message>
    <message>
        <source>Show Filesystem tree</source>
        <translation>Dateisystem im Baum zeigen</translation>
    </message>
    <message>
        <source>Skip silence at track start</source>
        <translation>Stille am Titelanfang überspringen</translation>
    </message>
    <message>
        <source>Skip silence at track end</source>
        <translation>Stille am Titelende überspringen</translation>
    </message>
    <message>
        <source>Set wait duration individually for each song</source>
        <translation>Wartezeit für jeden Titel einzeln setzen</translation>
    </message>
    <message>
        <source>Write Tags in Database only</source>
        <translation>Tags nur in die Datenbank schreiben</translation>
    </message>
    <message>
        <source>Enable Check &amp;&amp; Repair for MP3 files</source>
        <translation>Prüfen &amp;&amp; Reparieren von MP3-Dateien erlauben</translation>
    </message>
    <message>
        <source>Run Player with higher Priority</source>
        <translation>Player mit höherer Priorität ausführen</translation>
    </message>
    <message>
        <source>Search corrupted MP3 files</source>
        <translation>Defekte MP3-Dateien suchen</translation>
    </message>
    <message>
        <source>Reset all Window Settings</source>
        <translation>Alle Fenstereinstellungen zurücksetzen</translation>
    </message>
    <message>
        <source>Do you really want to reset all Window
position,size and styles?</source>
        <translation>Wirklich alle Fenster-
positionen, -größen und Stile zurücksetzen?</translation>
    </message>
    <message>
        <source>Please close and restart the program!</source>
        <translation>Bitte das Programm schließen und neu starten!</translation>
    </message>
    <message>
        <source>The window settings could not be reset:
%1
The settings stay as they were.</source>
        <translation>Die Fenstereinstellungen konnten nicht zurückgesetzt werden:
%1
Die Einstellungen bleiben, wie sie waren.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be written.</source>
        <translation>&quot;%1&quot; kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be removed.</source>
        <translation>&quot;%1&quot; kann nicht entfernt werden.</translation>
    </message>
    <message>
        <source>The search could not read the library:
%1
No file was looked at.</source>
        <translation>Die Suche konnte die Datenbank nicht lesen:
%1
Keine Datei wurde geprüft.</translation>
    </message>
</context>
<context>
    <name>DExportMusic</name>
    <message>
        <source>Export to Directory</source>
        <translation>In Verzeichnis exportieren</translation>
    </message>
    <message>
        <source>The export to %1 is incomplete. These files are missing there:</source>
        <translation>Der Export nach %1 ist unvollständig. Diese Dateien fehlen dort:</translation>
    </message>
</context>
<context>
    <name>FileProcessProgress</name>
    <message>
        <source>FileProcessProgress</source>
        <translation>Dateiverarbeitung</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>PlsEdit</name>
    <message>
        <source>Playlist Editor</source>
        <translation>Playlist-Editor</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Replace Next</source>
        <translation>Nächstes ersetzen</translation>
    </message>
    <message>
        <source>Replace All</source>
        <translation>Alle ersetzen</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>Prüfen</translation>
    </message>
    <message>
        <source>Load as Local8</source>
        <translation>Als Local8 laden</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Cannot open </source>
        <translation>Kann nicht öffnen: </translation>
    </message>
    <message>
        <source>%1 is larger than 16 MiB: it is not loaded.</source>
        <translation>%1 ist größer als 16 MiB und wird nicht geladen.</translation>
    </message>
    <message>
        <source>%1 holds NUL bytes and is no playlist: it is not loaded.</source>
        <translation>%1 enthält NUL-Bytes und ist keine Playlist; sie wird nicht geladen.</translation>
    </message>
    <message>
        <source>entries</source>
        <translation>Einträge</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>fehlen</translation>
    </message>
    <message>
        <source>The playlist %1 could not be saved.</source>
        <translation>Die Playlist %1 konnte nicht gespeichert werden.</translation>
    </message>
</context>
</TS>
