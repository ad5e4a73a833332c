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
</TS>
