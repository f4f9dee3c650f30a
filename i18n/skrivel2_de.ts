<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>skrivel::ApplicationInfo</name>
    <message>
        <source>Draw, spin and mirror: a toy for idle hands</source>
        <translation>Zeichnen, drehen, spiegeln: ein Spielzeug für müßige Hände</translation>
    </message>
</context>
<context>
    <name>skrivel::DesktopEntry</name>
    <message>
        <source>Skrivel 2</source>
        <translation>Skrivel 2</translation>
    </message>
    <message>
        <source>Drawing Toy</source>
        <translation>Zeichenspielzeug</translation>
    </message>
    <message>
        <source>Draw freehand strokes that are spun and mirrored as in a kaleidoscope</source>
        <translation>Freihändig Striche zeichnen, die wie in einem Kaleidoskop gedreht und gespiegelt werden</translation>
    </message>
    <message>
        <source>draw;paint;doodle;kaleidoscope;mirror;rotate;</source>
        <translation>zeichnen;malen;kritzeln;Kaleidoskop;Spiegel;drehen;</translation>
    </message>
    <message>
        <source>Skrivel 2 is a drawing toy. Drag with the left mouse button on the white canvas to draw freehand strokes; a right or middle click fills an area with the fill colour.</source>
        <translation>Skrivel 2 ist ein Zeichenspielzeug. Wer mit gedrückter linker Maustaste über die weiße Zeichenfläche zieht, zeichnet freihändig Striche; ein Klick mit der rechten oder mittleren Maustaste füllt eine Fläche mit der Füllfarbe.</translation>
    </message>
    <message>
        <source>Rotate draw: every new piece of a stroke is also drawn turned about the centre of the canvas, a chosen number of degrees, a chosen number of times.</source>
        <translation>Drehen: Jedes neue Stück eines Strichs wird auch um die Mitte der Zeichenfläche gedreht gezeichnet, um eine gewählte Zahl von Grad und so oft wie gewählt.</translation>
    </message>
    <message>
        <source>Kaleidoscope: every new piece is mirrored in a fan of two-sided mirrors through the centre.</source>
        <translation>Kaleidoskop: Jedes neue Stück wird in einem Fächer beidseitiger Spiegel durch die Mitte gespiegelt.</translation>
    </message>
    <message>
        <source>Undo the last stroke, redraw, clear, print, and save the picture as a BMP or PNG file, or the lines as SVG.</source>
        <translation>Den letzten Strich zurücknehmen, neu aufbauen, leeren, drucken und das Bild als BMP- oder PNG-Datei speichern oder die Linien als SVG.</translation>
    </message>
    <message>
        <source>Save the drawing itself and open it again later, at any window size; export it at any size from the command line.</source>
        <translation>Die Zeichnung selbst speichern und später wieder öffnen, bei jeder Fenstergröße; sie in jeder Größe von der Befehlszeile aus exportieren.</translation>
    </message>
    <message>
        <source>The drawing is kept as strokes, so it is redrawn and rescaled whenever the window changes size.</source>
        <translation>Die Zeichnung wird als Striche aufbewahrt und deshalb bei jeder Änderung der Fenstergröße neu gezeichnet und skaliert.</translation>
    </message>
    <message>
        <source>A kaleidoscope drawing with its mirror lines shown</source>
        <translation>Eine Kaleidoskop-Zeichnung mit sichtbaren Spiegellinien</translation>
    </message>
</context>
<context>
    <name>skrivel::DrawingFile</name>
    <message>
        <source>the pattern</source>
        <translation>das Muster</translation>
    </message>
    <message>
        <source>the pattern&apos;s group</source>
        <translation>die Gruppe des Musters</translation>
    </message>
    <message>
        <source>the pattern&apos;s angle</source>
        <translation>der Winkel des Musters</translation>
    </message>
    <message>
        <source>the pattern&apos;s cell</source>
        <translation>die Zelle des Musters</translation>
    </message>
    <message>
        <source>the fills&apos; patterns do not match the fills</source>
        <translation>die Muster der Füllungen passen nicht zu den Füllungen</translation>
    </message>
    <message>
        <source>the patterns are out of place</source>
        <translation>die Muster stehen an falscher Stelle</translation>
    </message>
    <message>
        <source>the file is damaged (%1)</source>
        <translation>die Datei ist beschädigt (%1)</translation>
    </message>
    <message>
        <source>the file is cut short</source>
        <translation>die Datei ist unvollständig</translation>
    </message>
    <message>
        <source>%1 is neither yes nor no</source>
        <translation>%1 ist weder Ja noch Nein</translation>
    </message>
    <message>
        <source>%1 is not a colour</source>
        <translation>%1 ist keine Farbe</translation>
    </message>
    <message>
        <source>%1 is not a finite number</source>
        <translation>%1 ist keine endliche Zahl</translation>
    </message>
    <message>
        <source>the header is too short</source>
        <translation>der Kopf ist zu kurz</translation>
    </message>
    <message>
        <source>the canvas width</source>
        <translation>die Breite der Zeichenfläche</translation>
    </message>
    <message>
        <source>the canvas height</source>
        <translation>die Höhe der Zeichenfläche</translation>
    </message>
    <message>
        <source>the centre&apos;s x</source>
        <translation>die x-Koordinate des Mittelpunkts</translation>
    </message>
    <message>
        <source>the centre&apos;s y</source>
        <translation>die y-Koordinate des Mittelpunkts</translation>
    </message>
    <message>
        <source>the pen colour</source>
        <translation>die Stiftfarbe</translation>
    </message>
    <message>
        <source>the pen width</source>
        <translation>die Stiftbreite</translation>
    </message>
    <message>
        <source>the fill colour</source>
        <translation>die Füllfarbe</translation>
    </message>
    <message>
        <source>the rotation angle</source>
        <translation>der Drehwinkel</translation>
    </message>
    <message>
        <source>the rotation count</source>
        <translation>die Anzahl der Drehungen</translation>
    </message>
    <message>
        <source>rotation</source>
        <translation>das Drehen</translation>
    </message>
    <message>
        <source>the first mirror</source>
        <translation>der erste Spiegel</translation>
    </message>
    <message>
        <source>the angle between mirrors</source>
        <translation>der Winkel zwischen den Spiegeln</translation>
    </message>
    <message>
        <source>the kaleidoscope</source>
        <translation>das Kaleidoskop</translation>
    </message>
    <message>
        <source>show mirrors</source>
        <translation>Spiegel zeigen</translation>
    </message>
    <message>
        <source>the first mirror&apos;s angle</source>
        <translation>der Winkel des ersten Spiegels</translation>
    </message>
    <message>
        <source>the mirror step</source>
        <translation>der Schritt zwischen den Spiegeln</translation>
    </message>
    <message>
        <source>a symmetry centre</source>
        <translation>ein Symmetriezentrum</translation>
    </message>
    <message>
        <source>a symmetry centre is out of range</source>
        <translation>ein Symmetriezentrum liegt außerhalb des Bereichs</translation>
    </message>
    <message>
        <source>the symmetry centres do not match the strokes</source>
        <translation>die Symmetriezentren passen nicht zu den Strichen</translation>
    </message>
    <message>
        <source>the symmetry centres are out of place</source>
        <translation>die Symmetriezentren stehen an der falschen Stelle</translation>
    </message>
    <message>
        <source>the mirror count</source>
        <translation>die Anzahl der Spiegel</translation>
    </message>
    <message>
        <source>a mirror angle is out of range</source>
        <translation>ein Spiegelwinkel liegt außerhalb des zulässigen Bereichs</translation>
    </message>
    <message>
        <source>a point is out of range</source>
        <translation>ein Punkt liegt außerhalb des zulässigen Bereichs</translation>
    </message>
    <message>
        <source>a point is not a finite number</source>
        <translation>ein Punkt ist keine endliche Zahl</translation>
    </message>
    <message>
        <source>a point is stored in an unknown way</source>
        <translation>ein Punkt ist auf unbekannte Weise gespeichert</translation>
    </message>
    <message>
        <source>a stroke&apos;s points do not fill their bytes</source>
        <translation>die Punkte eines Strichs füllen ihre Bytes nicht aus</translation>
    </message>
    <message>
        <source>a stroke&apos;s colour</source>
        <translation>die Farbe eines Strichs</translation>
    </message>
    <message>
        <source>a stroke&apos;s width</source>
        <translation>die Breite eines Strichs</translation>
    </message>
    <message>
        <source>a stroke has no points</source>
        <translation>ein Strich hat keine Punkte</translation>
    </message>
    <message>
        <source>a stroke&apos;s points are stored in an unknown way</source>
        <translation>die Punkte eines Strichs sind auf unbekannte Weise gespeichert</translation>
    </message>
    <message>
        <source>a stroke has more points than bytes for them</source>
        <translation>ein Strich hat mehr Punkte als Bytes dafür</translation>
    </message>
    <message>
        <source>the strokes section has bytes left over</source>
        <translation>im Abschnitt der Striche bleiben Bytes übrig</translation>
    </message>
    <message>
        <source>the picture&apos;s size is not the canvas size</source>
        <translation>die Größe des Bildes ist nicht die der Zeichenfläche</translation>
    </message>
    <message>
        <source>the picture is too large</source>
        <translation>das Bild ist zu groß</translation>
    </message>
    <message>
        <source>the picture is stored in an unknown way</source>
        <translation>das Bild ist auf unbekannte Weise gespeichert</translation>
    </message>
    <message>
        <source>a row of the picture does not add up</source>
        <translation>eine Zeile des Bildes geht nicht auf</translation>
    </message>
    <message>
        <source>the picture section has bytes left over</source>
        <translation>im Abschnitt des Bildes bleiben Bytes übrig</translation>
    </message>
    <message>
        <source>not enough memory for its picture</source>
        <translation>nicht genug Speicher für ihr Bild</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>die Datei ist leer</translation>
    </message>
    <message>
        <source>it is not a drawing file</source>
        <translation>sie ist keine Zeichnungsdatei</translation>
    </message>
    <message>
        <source>version 0</source>
        <translation>Version 0</translation>
    </message>
    <message>
        <source>it was made by a newer version of the program (file version %1)</source>
        <translation>sie wurde mit einer neueren Version des Programms erstellt (Dateiversion %1)</translation>
    </message>
    <message>
        <source>a section has no name</source>
        <translation>ein Abschnitt hat keinen Namen</translation>
    </message>
    <message>
        <source>the %1 section fails its checksum</source>
        <translation>die Prüfsumme des Abschnitts %1 stimmt nicht</translation>
    </message>
    <message>
        <source>the end marker has contents</source>
        <translation>die Endmarke hat einen Inhalt</translation>
    </message>
    <message>
        <source>the header is missing</source>
        <translation>der Kopf fehlt</translation>
    </message>
    <message>
        <source>it has two headers</source>
        <translation>sie hat zwei Köpfe</translation>
    </message>
    <message>
        <source>it has two stroke sections</source>
        <translation>sie hat zwei Abschnitte mit Strichen</translation>
    </message>
    <message>
        <source>it has two pictures</source>
        <translation>sie hat zwei Bilder</translation>
    </message>
    <message>
        <source>it needs a newer version of the program (section %1)</source>
        <translation>sie braucht eine neuere Version des Programms (Abschnitt %1)</translation>
    </message>
    <message>
        <source>there are bytes after its end</source>
        <translation>nach ihrem Ende folgen noch Bytes</translation>
    </message>
    <message>
        <source>the strokes are missing</source>
        <translation>die Striche fehlen</translation>
    </message>
    <message>
        <source>Cannot open drawing %1: %2</source>
        <translation>Die Zeichnung %1 lässt sich nicht öffnen: %2</translation>
    </message>
    <message>
        <source>not enough memory to read it</source>
        <translation>nicht genug Speicher, um sie zu lesen</translation>
    </message>
    <message>
        <source>a number runs on too long</source>
        <translation>eine Zahl ist zu lang</translation>
    </message>
    <message>
        <source>%1 %2 is out of range</source>
        <translation>%1 (%2) liegt außerhalb des zulässigen Bereichs</translation>
    </message>
    <message>
        <source>the picture comes before the strokes</source>
        <translation>das Bild steht vor den Strichen</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine reguläre Datei</translation>
    </message>
    <message>
        <source>keep as drawn</source>
        <translation>Wie gezeichnet behalten</translation>
    </message>
    <message>
        <source>mirror fills</source>
        <translation>Füllungen spiegeln</translation>
    </message>
    <message>
        <source>a section has bytes left over</source>
        <translation>ein Abschnitt hat überzählige Bytes</translation>
    </message>
    <message>
        <source>the strokes&apos; settings do not match the strokes</source>
        <translation>die Einstellungen der Striche passen nicht zu den Strichen</translation>
    </message>
    <message>
        <source>a fill&apos;s place</source>
        <translation>die Stelle einer Füllung</translation>
    </message>
    <message>
        <source>a fill&apos;s place is out of range</source>
        <translation>die Stelle einer Füllung liegt außerhalb des zulässigen Bereichs</translation>
    </message>
    <message>
        <source>a fill&apos;s colour</source>
        <translation>die Farbe einer Füllung</translation>
    </message>
    <message>
        <source>a fill is out of its place among the strokes</source>
        <translation>eine Füllung steht an falscher Stelle zwischen den Strichen</translation>
    </message>
    <message>
        <source>a fill&apos;s mirroring</source>
        <translation>die Spiegelung einer Füllung</translation>
    </message>
    <message>
        <source>the strokes&apos; settings are out of place</source>
        <translation>die Einstellungen der Striche stehen an falscher Stelle</translation>
    </message>
    <message>
        <source>the fills are out of place</source>
        <translation>die Füllungen stehen an falscher Stelle</translation>
    </message>
</context>
<context>
    <name>skrivel::Errors</name>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>There is no default printer currently selected</source>
        <translation>Zurzeit ist kein Standarddrucker ausgewählt</translation>
    </message>
    <message>
        <source>Cannot create file %1</source>
        <translation>Die Datei %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Stream write error</source>
        <translation>Fehler beim Schreiben der Datei</translation>
    </message>
    <message>
        <source>Not enough memory for a %1 x %2 canvas</source>
        <translation>Nicht genug Speicher für eine Zeichenfläche von %1 x %2</translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation>Keine reguläre Datei</translation>
    </message>
    <message>
        <source>Not enough memory</source>
        <translation>Nicht genug Speicher</translation>
    </message>
    <message>
        <source>Not enough memory to go on with this stroke</source>
        <translation>Nicht genug Speicher, um diesen Strich fortzusetzen</translation>
    </message>
    <message>
        <source>Not enough memory for a new stroke</source>
        <translation>Nicht genug Speicher für einen neuen Strich</translation>
    </message>
    <message>
        <source>Not enough memory to bring back the cleared drawing</source>
        <translation>Nicht genug Speicher, um die gelöschte Zeichnung zurückzuholen</translation>
    </message>
    <message>
        <source>The picture of %1 x %2 pixels is too large for a BMP file, which holds at most 4 GiB</source>
        <translation>Das Bild von %1 x %2 Pixeln ist zu groß für eine BMP-Datei, die höchstens 4 GiB fasst</translation>
    </message>
    <message>
        <source>Stream write error (%1)</source>
        <translation>Fehler beim Schreiben der Datei (%1)</translation>
    </message>
    <message>
        <source>The print job could not be started</source>
        <translation>Der Druckauftrag konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>The print job failed</source>
        <translation>Der Druckauftrag ist fehlgeschlagen</translation>
    </message>
    <message>
        <source>Cannot create folder %1</source>
        <translation>Der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>the file was left as it was</source>
        <translation>die Datei blieb, wie sie war</translation>
    </message>
    <message>
        <source>the file could not be read to keep its old contents, which are lost</source>
        <translation>die Datei ließ sich nicht lesen, um ihren alten Inhalt aufzuheben, der verloren ist</translation>
    </message>
    <message>
        <source>its old contents could not be kept</source>
        <translation>ihr alter Inhalt ließ sich nicht aufheben</translation>
    </message>
    <message>
        <source>its old contents are kept in %1</source>
        <translation>ihr alter Inhalt liegt in %1</translation>
    </message>
</context>
<context>
    <name>skrivel::InfoText</name>
    <message>
        <source>Welcome to Skrivel 2!

Click and drag to draw.

Select PEN page to change
pen color and width.  Also set
color used to fill right clicked
image areas.

ROTATE DRAW page draws 
multiple copies of your drawing, 
each rotated by specified 
degrees and specified number 
of times.  Checkbox activates 
or deactivates.

KALEIDOSCOPE page sets 
first mirror angle and angle 
between mirrors for 
kaleidoscope effect.

Notes:  

Kaleidoscope and rotate draw 
can both be activated at the 
same time, but you probably 
won&apos;t like the result.

Kaleidosope mirrors are 
&quot;magic&quot; 2-way virtual mirrors so 
entire drawing is reflected 
multiple times,  not just the 
portion between the mirrors.  

Area fill changes color of 
clicked spot in all directions 
until a different color is found.  
Fill is not preserved when 
image is redrawn so it&apos;s best to 
save it &apos;til last.   

Have fun!</source>
        <translation>Willkommen bei Skrivel 2!

Zum Zeichnen klicken und ziehen.

Auf der Seite STIFT stellen Sie Farbe und Breite des Stifts ein, außerdem die Farbe, mit der rechts angeklickte Bildflächen gefüllt werden.

Die Seite DREHEN zeichnet mehrere Kopien Ihrer Zeichnung, jede um die angegebenen Grad und so oft wie angegeben gedreht. Das Kästchen schaltet das Drehen ein oder aus.

Auf der Seite KALEIDOSKOP stellen Sie den Winkel des ersten Spiegels und den Winkel zwischen den Spiegeln für den Kaleidoskop-Effekt ein.

Hinweise:

Kaleidoskop und Drehen lassen sich gleichzeitig einschalten, aber das Ergebnis gefällt Ihnen wahrscheinlich nicht.

Die Kaleidoskop-Spiegel sind „magische“ zweiseitige virtuelle Spiegel: Die ganze Zeichnung wird mehrfach gespiegelt, nicht nur der Teil zwischen den Spiegeln.

Das Füllen färbt die angeklickte Stelle in alle Richtungen um, bis eine andere Farbe kommt. Füllungen gehen beim Neuzeichnen verloren, also füllen Sie am besten zuletzt.

Viel Spaß!</translation>
    </message>
</context>
<context>
    <name>skrivel::SaveFormat</name>
    <message>
        <source>PNG image</source>
        <translation>PNG-Bild</translation>
    </message>
    <message>
        <source>SVG image</source>
        <translation>SVG-Bild</translation>
    </message>
    <message>
        <source>Skrivel drawing</source>
        <translation>Skrivel-Zeichnung</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>Time-lapse video</source>
        <translation>Zeitraffer-Video</translation>
    </message>
</context>
<context>
    <name>skrivel::TForm1</name>
    <message>
        <source>Pattern</source>
        <translation>Muster</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Undo last draw</source>
        <translation>Strich zurücknehmen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Pen</source>
        <translation>Stift</translation>
    </message>
    <message>
        <source>Rotate draw</source>
        <translation>Drehen</translation>
    </message>
    <message>
        <source>Kaleidoscope</source>
        <translation>Kaleidoskop</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Color:  </source>
        <translation>Farbe:  </translation>
    </message>
    <message>
        <source>Width:   </source>
        <translation>Breite:   </translation>
    </message>
    <message>
        <source>Right click fill color</source>
        <translation>Rechtsklick-Füllfarbe</translation>
    </message>
    <message>
        <source>Rotate degrees </source>
        <translation>Drehwinkel </translation>
    </message>
    <message>
        <source>How many times?</source>
        <translation>Wie oft?</translation>
    </message>
    <message>
        <source>Activate</source>
        <translation>Einschalten</translation>
    </message>
    <message>
        <source>First mirror angle from horizontal</source>
        <translation>Neigung des ersten Spiegels</translation>
    </message>
    <message>
        <source>Angle between mirrors:  </source>
        <translation>Zwischenwinkel:  </translation>
    </message>
    <message>
        <source>Show mirrors</source>
        <translation>Spiegel zeigen</translation>
    </message>
    <message>
        <source>%1 - %2</source>
        <translation>%1 – %2</translation>
    </message>
    <message>
        <source>Pen color</source>
        <translation>Stiftfarbe</translation>
    </message>
    <message>
        <source>Opens the color picker for the pen</source>
        <translation>Öffnet die Farbauswahl für den Stift</translation>
    </message>
    <message>
        <source>Opens the color picker for the fill of right and middle clicks</source>
        <translation>Öffnet die Farbauswahl für das Füllen mit der rechten und der mittleren Maustaste</translation>
    </message>
    <message>
        <source>Activate rotate draw</source>
        <translation>Drehen einschalten</translation>
    </message>
    <message>
        <source>Activate kaleidoscope</source>
        <translation>Kaleidoskop einschalten</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Canvas</source>
        <translation>Zeichenfläche</translation>
    </message>
    <message>
        <source>Drag with the left mouse button to draw; click with the right or middle button to fill an area</source>
        <translation>Mit gedrückter linker Maustaste zeichnen; mit der rechten oder mittleren Maustaste eine Fläche füllen</translation>
    </message>
    <message>
        <source>Info text</source>
        <translation>Infotext</translation>
    </message>
    <message>
        <source>Pen color: click, or press Space, to choose another</source>
        <translation>Stiftfarbe: Zum Ändern klicken oder die Leertaste drücken</translation>
    </message>
    <message>
        <source>Fill color for right and middle clicks: click, or press Space, to choose another</source>
        <translation>Füllfarbe für die rechte und die mittlere Maustaste: Zum Ändern klicken oder die Leertaste drücken</translation>
    </message>
    <message>
        <source>Draw every stroke again with the current settings</source>
        <translation>Alle Striche mit den aktuellen Einstellungen neu zeichnen</translation>
    </message>
    <message>
        <source>Print the canvas</source>
        <translation>Die Zeichenfläche drucken</translation>
    </message>
    <message>
        <source>Clear the canvas; Undo brings the strokes back</source>
        <translation>Die Zeichenfläche leeren; Rückgängig holt die Striche zurück</translation>
    </message>
    <message>
        <source>Take back the last stroke or Clear; Ctrl+Shift+Z or Ctrl+Y brings it back</source>
        <translation>Den letzten Strich oder das Leeren zurücknehmen; Strg+Umschalt+Z oder Strg+Y stellt es wieder her</translation>
    </message>
    <message>
        <source>Save the canvas as a BMP or PNG file, the lines as SVG, or the drawing to open again</source>
        <translation>Die Zeichenfläche als BMP- oder PNG-Datei speichern, die Linien als SVG oder die Zeichnung zum erneuten Öffnen</translation>
    </message>
    <message>
        <source>Recovery after a crash is off for now: %1</source>
        <translation>Die Wiederherstellung nach einem Absturz ist vorerst aus: %1</translation>
    </message>
    <message>
        <source>Restore the drawing that was not saved when the program last ended?</source>
        <translation>Die Zeichnung wiederherstellen, die beim letzten Beenden des Programms nicht gespeichert war?</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Save changes to &quot;%1&quot; before opening another drawing?</source>
        <translation>Änderungen an „%1“ speichern, bevor eine andere Zeichnung geöffnet wird?</translation>
    </message>
    <message>
        <source>Opening &quot;%1&quot;…</source>
        <translation>„%1“ wird geöffnet…</translation>
    </message>
    <message>
        <source>Restoring the drawing…</source>
        <translation>Die Zeichnung wird wiederhergestellt…</translation>
    </message>
    <message>
        <source>Save changes to the new drawing before opening another drawing?</source>
        <translation>Änderungen an der neuen Zeichnung speichern, bevor eine andere Zeichnung geöffnet wird?</translation>
    </message>
    <message>
        <source>Save changes to &quot;%1&quot; before closing?</source>
        <translation>Änderungen an „%1“ vor dem Schließen speichern?</translation>
    </message>
    <message>
        <source>Save changes to the new drawing before closing?</source>
        <translation>Änderungen an der neuen Zeichnung vor dem Schließen speichern?</translation>
    </message>
    <message>
        <source>drawing</source>
        <comment>the name a new drawing file is offered</comment>
        <translation>Zeichnung</translation>
    </message>
    <message>
        <source>The file stays at %1.</source>
        <translation>Die Datei bleibt unter %1.</translation>
    </message>
    <message>
        <source>The file is kept as %1 and will not be offered again.</source>
        <translation>Die Datei wird als %1 aufbewahrt und nicht wieder angeboten.</translation>
    </message>
    <message>
        <source>%1 asks for a new name; %2 opens a drawing</source>
        <translation>%1 fragt nach einem neuen Namen; %2 öffnet eine Zeichnung</translation>
    </message>
    <message>
        <source>no strokes</source>
        <translation>keine Striche</translation>
    </message>
    <message>
        <source>one stroke</source>
        <translation>ein Strich</translation>
    </message>
    <message>
        <source>%1 strokes</source>
        <translation>%1 Striche</translation>
    </message>
    <message>
        <source>no fills</source>
        <translation>keine Füllungen</translation>
    </message>
    <message>
        <source>one fill</source>
        <translation>eine Füllung</translation>
    </message>
    <message>
        <source>%1 fills</source>
        <translation>%1 Füllungen</translation>
    </message>
    <message>
        <source>rotate draw and kaleidoscope on</source>
        <translation>Drehen und Kaleidoskop eingeschaltet</translation>
    </message>
    <message>
        <source>rotate draw on</source>
        <translation>Drehen eingeschaltet</translation>
    </message>
    <message>
        <source>kaleidoscope on</source>
        <translation>Kaleidoskop eingeschaltet</translation>
    </message>
    <message>
        <source>no rotation or mirrors</source>
        <translation>weder Drehen noch Spiegel</translation>
    </message>
    <message>
        <source>%1 and %2; %3.</source>
        <translation>%1 und %2; %3.</translation>
    </message>
    <message>
        <source>Keys:
%1 opens a drawing
%2 saves
%3 saves under a new name
%4 takes back
%5 or %6 brings back
%7 draws every stroke again
%8 prints
%9 quits</source>
        <translation>Tasten:
%1 öffnet eine Zeichnung
%2 speichert
%3 speichert unter neuem Namen
%4 nimmt zurück
%5 oder %6 stellt wieder her
%7 zeichnet alle Striche neu
%8 druckt
%9 beendet</translation>
    </message>
    <message>
        <source>Keep as drawn</source>
        <translation>Wie gezeichnet behalten</translation>
    </message>
    <message>
        <source>Mirror fills</source>
        <translation>Füllungen spiegeln</translation>
    </message>
    <message>
        <source>Centre</source>
        <translation>Mitte</translation>
    </message>
    <message>
        <source>Centre x:</source>
        <translation>Zentrum x:</translation>
    </message>
    <message>
        <source>Centre y:</source>
        <translation>Zentrum y:</translation>
    </message>
    <message>
        <source>Middle</source>
        <translation>In die Mitte</translation>
    </message>
    <message>
        <source>Puts the centre of rotation and mirrors back in the middle of the canvas</source>
        <translation>Setzt das Zentrum der Drehung und der Spiegel zurück in die Mitte der Leinwand</translation>
    </message>
    <message>
        <source>Making the time-lapse video…</source>
        <translation>Das Zeitraffer-Video wird erstellt…</translation>
    </message>
</context>
<context>
    <name>skrivel::Timelapse</name>
    <message>
        <source>Cannot make a time-lapse video %1: the name must end in .mp4, .webm or .webp</source>
        <translation>Das Zeitraffer-Video %1 kann nicht erstellt werden: Der Name muss auf .mp4, .webm oder .webp enden</translation>
    </message>
    <message>
        <source>The video size %1 x %2 is out of range: %3 to %4 pixels a side</source>
        <translation>Die Videogröße %1 x %2 liegt außerhalb des Bereichs: %3 bis %4 Pixel je Seite</translation>
    </message>
    <message>
        <source>The video size %1 x %2 must be even in width and height for .mp4 and .webm</source>
        <translation>Die Videogröße %1 x %2 muss für .mp4 und .webm in Breite und Höhe gerade sein</translation>
    </message>
    <message>
        <source>The video length %1 s is out of range: %2 to %3 seconds</source>
        <translation>Die Videolänge %1 s liegt außerhalb des Bereichs: %2 bis %3 Sekunden</translation>
    </message>
    <message>
        <source>The frame rate %1 is out of range: %2 to %3 frames a second</source>
        <translation>Die Bildrate %1 liegt außerhalb des Bereichs: %2 bis %3 Bilder je Sekunde</translation>
    </message>
    <message>
        <source>The drawing has no strokes to make a time-lapse video of</source>
        <translation>Die Zeichnung hat keine Striche für ein Zeitraffer-Video</translation>
    </message>
</context>
<context>
    <name>skrivel::TPatternPage</name>
    <message>
        <source>Activate</source>
        <translation>Einschalten</translation>
    </message>
    <message>
        <source>%1 (frieze)</source>
        <translation>%1 (Fries)</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>Gruppe</translation>
    </message>
    <message>
        <source>Cell size</source>
        <translation>Zellgröße</translation>
    </message>
    <message>
        <source>Second length</source>
        <translation>Zweite Länge</translation>
    </message>
    <message>
        <source>Angle</source>
        <translation>Winkel</translation>
    </message>
</context>
</TS>
