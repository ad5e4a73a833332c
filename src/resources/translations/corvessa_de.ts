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
</TS>
