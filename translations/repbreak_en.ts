<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>HistoryView</name>
    <message numerus="yes">
        <source>Streak: %n day(s)</source>
        <translation>
            <numerusform>Streak: %n day</numerusform>
            <numerusform>Streak: %n days</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RepBreak</name>
    <message numerus="yes">
        <source>%n workout(s) today</source>
        <translation>
            <numerusform>%n workout today</numerusform>
            <numerusform>%n workouts today</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n agent(s) working</source>
        <translation>
            <numerusform>%n agent working</numerusform>
            <numerusform>%n agents working</numerusform>
        </translation>
    </message>
</context>
</TS>
