<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AgentHooksSection</name>
    <message>
        <source>Agents</source>
        <translation>Agenten</translation>
    </message>
    <message>
        <source>Hooks that tell Rep-Break when the agent works:</source>
        <translation>Hooks, die Rep-Break sagen, wann der Agent arbeitet:</translation>
    </message>
    <message>
        <source>%1 left as it is: %2</source>
        <translation>%1 bleibt unverändert: %2</translation>
    </message>
</context>
<context>
    <name>HistoryView</name>
    <message>
        <source>No workout history</source>
        <translation>Kein Trainingsverlauf</translation>
    </message>
    <message>
        <source>Today: %1</source>
        <translation>Heute: %1</translation>
    </message>
    <message numerus="yes">
        <source>Streak: %n day(s)</source>
        <translation>
            <numerusform>Serie: %n Tag</numerusform>
            <numerusform>Serie: %n Tage</numerusform>
        </translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Erledigt</translation>
    </message>
    <message>
        <source>Declined</source>
        <translation>Abgelehnt</translation>
    </message>
</context>
<context>
    <name>MonitoringDisplay</name>
    <message>
        <source>Dismiss for this session</source>
        <translation>Für diese Sitzung ausblenden</translation>
    </message>
    <message>
        <source>SKIP</source>
        <translation>ÜBERSPRINGEN</translation>
    </message>
    <message>
        <source>WORKOUT</source>
        <translation>TRAINING</translation>
    </message>
    <message>
        <source>%1s / %2s until workout</source>
        <translation>%1 s / %2 s bis zum Training</translation>
    </message>
</context>
<context>
    <name>RepBreak</name>
    <message>
        <source>Waiting: %1...</source>
        <translation>Wartet: %1 …</translation>
    </message>
    <message>
        <source>In: %1</source>
        <translation>In: %1</translation>
    </message>
    <message>
        <source>Snoozed until %1</source>
        <translation>Pausiert bis %1</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 Sekunden</translation>
    </message>
    <message>
        <source>Auto-Respond After (%1s)</source>
        <translation>Training nach (%1 s)</translation>
    </message>
    <message>
        <source>In %1 - type or wait...</source>
        <translation>In %1 – tippen oder warten …</translation>
    </message>
    <message>
        <source>Waiting in %1... %2s</source>
        <translation>Wartet in %1 … %2 s</translation>
    </message>
    <message numerus="yes">
        <source>%n workout(s) today</source>
        <translation>
            <numerusform>%n Training heute</numerusform>
            <numerusform>%n Trainings heute</numerusform>
        </translation>
    </message>
    <message>
        <source>Show Trainer</source>
        <translation>Trainer anzeigen</translation>
    </message>
    <message>
        <source>Start Workout</source>
        <translation>Training starten</translation>
    </message>
    <message>
        <source>Snooze 1 Hour</source>
        <translation>1 Stunde pausieren</translation>
    </message>
    <message>
        <source>Hide Trainer</source>
        <translation>Trainer ausblenden</translation>
    </message>
    <message>
        <source>Status: Idle</source>
        <translation>Status: Leerlauf</translation>
    </message>
    <message>
        <source>Status: Active</source>
        <translation>Status: Aktiv</translation>
    </message>
    <message>
        <source>Snooze</source>
        <translation>Pausieren</translation>
    </message>
    <message>
        <source>15 minutes</source>
        <translation>15 Minuten</translation>
    </message>
    <message>
        <source>30 minutes</source>
        <translation>30 Minuten</translation>
    </message>
    <message>
        <source>1 hour</source>
        <translation>1 Stunde</translation>
    </message>
    <message>
        <source>2 hours</source>
        <translation>2 Stunden</translation>
    </message>
    <message>
        <source>Until tomorrow</source>
        <translation>Bis morgen</translation>
    </message>
    <message>
        <source>Resume Now</source>
        <translation>Jetzt fortsetzen</translation>
    </message>
    <message>
        <source>Quit Rep-Break</source>
        <translation>Rep-Break beenden</translation>
    </message>
    <message>
        <source>Scanning for vibe...</source>
        <translation>Suche nach dem Vibe …</translation>
    </message>
    <message>
        <source>Time to move!</source>
        <translation>Zeit für Bewegung!</translation>
    </message>
    <message>
        <source>Time for a micro-workout!</source>
        <translation>Zeit für ein Mikro-Training!</translation>
    </message>
    <message>
        <source>You&apos;ve been waiting on AI for a while. Let&apos;s stretch!</source>
        <translation>Du wartest schon eine Weile auf die KI. Zeit zum Dehnen!</translation>
    </message>
    <message>
        <source>Rep-Break Needs Accessibility Permissions</source>
        <translation>Rep-Break braucht die Berechtigung für Bedienungshilfen</translation>
    </message>
    <message>
        <source>Rep-Break monitors your keyboard activity to detect when you&apos;re waiting for AI tools.

This desktop session lets Rep-Break see neither your typing nor when your input goes idle. The help page explains how to grant input access on your desktop; start Rep-Break again afterwards.</source>
        <translation>Rep-Break beobachtet deine Tastatur, um zu erkennen, wann du auf KI-Werkzeuge wartest.

Diese Desktop-Sitzung lässt Rep-Break weder dein Tippen noch das Ruhen deiner Eingaben sehen. Die Hilfeseite erklärt, wie du auf deinem Desktop Zugriff auf die Eingaben gewährst; starte Rep-Break danach neu.</translation>
    </message>
    <message>
        <source>Open System Settings</source>
        <translation>Systemeinstellungen öffnen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Stretch</source>
        <translation>Dehnen</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation>Kraft</translation>
    </message>
    <message>
        <source>Eye Care</source>
        <translation>Augenpflege</translation>
    </message>
    <message>
        <source>Posture</source>
        <translation>Haltung</translation>
    </message>
    <message>
        <source>Chest Opener</source>
        <translation>Brustöffner</translation>
    </message>
    <message>
        <source>Clasp hands behind back, lift arms, open chest. Hold 15s.</source>
        <translation>Hände hinter dem Rücken falten, Arme heben, Brust öffnen. 15 s halten.</translation>
    </message>
    <message>
        <source>Neck Rolls</source>
        <translation>Nackenkreisen</translation>
    </message>
    <message>
        <source>Slowly roll your head in a circle. 5 times each direction.</source>
        <translation>Den Kopf langsam im Kreis rollen. 5-mal in jede Richtung.</translation>
    </message>
    <message>
        <source>Shoulder Shrugs</source>
        <translation>Schulterheben</translation>
    </message>
    <message>
        <source>Raise shoulders to ears, hold 3s, release. Repeat 5 times.</source>
        <translation>Schultern zu den Ohren heben, 3 s halten, lösen. 5-mal wiederholen.</translation>
    </message>
    <message>
        <source>Wrist Circles</source>
        <translation>Handgelenkkreisen</translation>
    </message>
    <message>
        <source>Rotate wrists slowly. 10 circles each direction.</source>
        <translation>Handgelenke langsam drehen. 10 Kreise in jede Richtung.</translation>
    </message>
    <message>
        <source>Hip Flexor Stretch</source>
        <translation>Hüftbeuger-Dehnung</translation>
    </message>
    <message>
        <source>Step forward into lunge, push hips forward. Hold 15s each side.</source>
        <translation>Ausfallschritt nach vorn, Hüfte vorschieben. Je Seite 15 s halten.</translation>
    </message>
    <message>
        <source>Chair Squats</source>
        <translation>Stuhl-Kniebeugen</translation>
    </message>
    <message>
        <source>Stand up from chair, sit back down slowly. 10 reps.</source>
        <translation>Vom Stuhl aufstehen, langsam wieder hinsetzen. 10 Wdh.</translation>
    </message>
    <message>
        <source>Calf Raises</source>
        <translation>Wadenheben</translation>
    </message>
    <message>
        <source>Rise onto toes, hold 2s, lower. 15 reps.</source>
        <translation>Auf die Zehenspitzen, 2 s halten, absenken. 15 Wdh.</translation>
    </message>
    <message>
        <source>Desk Push-Ups</source>
        <translation>Tisch-Liegestütze</translation>
    </message>
    <message>
        <source>Hands on desk, do 10 push-ups at an angle.</source>
        <translation>Hände auf den Tisch, 10 schräge Liegestütze.</translation>
    </message>
    <message>
        <source>Wall Sits</source>
        <translation>Wandsitzen</translation>
    </message>
    <message>
        <source>Back against wall, slide down to 90° knee bend. Hold 30s.</source>
        <translation>Rücken an die Wand, bis 90° Kniewinkel hinabgleiten. 30 s halten.</translation>
    </message>
    <message>
        <source>Tricep Dips</source>
        <translation>Trizeps-Dips</translation>
    </message>
    <message>
        <source>Hands on chair edge, lower body, push back up. 10 reps.</source>
        <translation>Hände auf die Stuhlkante, Körper senken, hochdrücken. 10 Wdh.</translation>
    </message>
    <message>
        <source>20-20-20 Rule</source>
        <translation>20-20-20-Regel</translation>
    </message>
    <message>
        <source>Look at something 20 feet away for 20 seconds.</source>
        <translation>20 Sekunden lang auf etwas in 6 m Entfernung schauen.</translation>
    </message>
    <message>
        <source>Eye Circles</source>
        <translation>Augenkreisen</translation>
    </message>
    <message>
        <source>Roll eyes slowly in circles. 5 times each direction.</source>
        <translation>Die Augen langsam kreisen lassen. 5-mal in jede Richtung.</translation>
    </message>
    <message>
        <source>Palming</source>
        <translation>Palmieren</translation>
    </message>
    <message>
        <source>Cup warm palms over closed eyes. Breathe deeply for 20s.</source>
        <translation>Warme Handflächen auf die geschlossenen Augen legen, 20 s tief atmen.</translation>
    </message>
    <message>
        <source>Focus Shifts</source>
        <translation>Fokuswechsel</translation>
    </message>
    <message>
        <source>Focus on finger close to face, then far object. Repeat 10x.</source>
        <translation>Finger nah am Gesicht fixieren, dann etwas Fernes. 10-mal.</translation>
    </message>
    <message>
        <source>Blinking Breaks</source>
        <translation>Blinzelpausen</translation>
    </message>
    <message>
        <source>Blink rapidly 20 times, then close eyes and relax for 10s.</source>
        <translation>20-mal schnell blinzeln, dann Augen schließen, 10 s entspannen.</translation>
    </message>
    <message>
        <source>Wall Angels</source>
        <translation>Wandengel</translation>
    </message>
    <message>
        <source>Back against wall, slide arms up and down like snow angel. 10 reps.</source>
        <translation>Rücken an die Wand, Arme wie ein Schneeengel auf und ab. 10 Wdh.</translation>
    </message>
    <message>
        <source>Chin Tucks</source>
        <translation>Kinn zurückziehen</translation>
    </message>
    <message>
        <source>Pull chin back, creating a double chin. Hold 5s. 8 reps.</source>
        <translation>Kinn nach hinten ziehen, bis ein Doppelkinn entsteht. 5 s halten. 8 Wdh.</translation>
    </message>
    <message>
        <source>Thoracic Extension</source>
        <translation>Brustwirbel-Streckung</translation>
    </message>
    <message>
        <source>Hands behind head, arch upper back over chair. Hold 10s. 5 reps.</source>
        <translation>Hände hinter den Kopf, oberen Rücken über die Lehne strecken. 10 s, 5 Wdh.</translation>
    </message>
    <message>
        <source>Shoulder Blade Squeeze</source>
        <translation>Schulterblätter pressen</translation>
    </message>
    <message>
        <source>Squeeze shoulder blades together, hold 5s. Repeat 10 times.</source>
        <translation>Schulterblätter zusammenziehen, 5 s halten. 10-mal wiederholen.</translation>
    </message>
    <message>
        <source>Cat-Cow Stretch</source>
        <translation>Katze-Kuh-Dehnung</translation>
    </message>
    <message>
        <source>Arch back up (cat), then dip down (cow). Alternate 10 times.</source>
        <translation>Rücken rund machen (Katze), dann durchhängen (Kuh). 10-mal im Wechsel.</translation>
    </message>
    <message>
        <source>Quick Stretch</source>
        <translation>Kurzes Dehnen</translation>
    </message>
    <message>
        <source>Stand up, stretch your arms overhead, and breathe deeply.</source>
        <translation>Aufstehen, die Arme über den Kopf strecken und tief durchatmen.</translation>
    </message>
    <message numerus="yes">
        <source>%n agent(s) working</source>
        <translation>
            <numerusform>%n Agent arbeitet</numerusform>
            <numerusform>%n Agenten arbeiten</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 in %2 needs your approval</source>
        <translation>%1 in %2 braucht deine Freigabe</translation>
    </message>
    <message>
        <source>%1 in %2 is done</source>
        <translation>%1 in %2 ist fertig</translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>Rep-Break Settings</source>
        <translation>Rep-Break-Einstellungen</translation>
    </message>
    <message>
        <source>Workout Settings</source>
        <translation>Trainingseinstellungen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Developer fitness for the vibe coding era</source>
        <translation>Entwickler-Fitness fürs Vibe-Coding</translation>
    </message>
    <message>
        <source>Trigger after: %1s of waiting</source>
        <translation>Auslösen nach: %1 s Wartezeit</translation>
    </message>
    <message>
        <source>Desktop</source>
        <translation>Desktop</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Beim Anmelden starten</translation>
    </message>
    <message>
        <source>Could not change %1: %2</source>
        <translation>%1 konnte nicht geändert werden: %2</translation>
    </message>
    <message>
        <source>Changes cannot be saved to %1; they last until Rep-Break quits.</source>
        <translation>Änderungen können nicht in %1 gespeichert werden; sie gelten, bis Rep-Break beendet wird.</translation>
    </message>
</context>
<context>
    <name>WorkoutPromptView</name>
    <message>
        <source>You&apos;ve been waiting a while...</source>
        <translation>Du wartest schon eine Weile …</translation>
    </message>
    <message>
        <source>Perfect time for a quick stretch!</source>
        <translation>Zeit für eine kurze Dehnung!</translation>
    </message>
    <message>
        <source>LET&apos;S GO</source>
        <translation>LOS GEHT&apos;S</translation>
    </message>
    <message>
        <source>NOT NOW</source>
        <translation>NICHT JETZT</translation>
    </message>
</context>
<context>
    <name>WorkoutView</name>
    <message>
        <source>%1s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>MICRO-WORKOUT</source>
        <translation>MIKRO-TRAINING</translation>
    </message>
    <message>
        <source>NICE WORK!</source>
        <translation>GUT GEMACHT!</translation>
    </message>
    <message>
        <source>Returning to monitor...</source>
        <translation>Zurück zur Überwachung …</translation>
    </message>
    <message>
        <source>SKIP</source>
        <translation>ÜBERSPRINGEN</translation>
    </message>
    <message>
        <source>START</source>
        <translation>START</translation>
    </message>
    <message>
        <source>SHUFFLE</source>
        <translation>ZUFALL</translation>
    </message>
</context>
</TS>
