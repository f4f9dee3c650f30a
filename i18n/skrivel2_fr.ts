<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>skrivel::ApplicationInfo</name>
    <message>
        <source>Draw, spin and mirror: a toy for idle hands</source>
        <translation>Dessiner, tourner, refléter&#xa0;: un jouet pour mains oisives</translation>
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
        <translation>Jouet de dessin</translation>
    </message>
    <message>
        <source>Draw freehand strokes that are spun and mirrored as in a kaleidoscope</source>
        <translation>Tracer à main levée des traits tournés et reflétés comme dans un kaléidoscope</translation>
    </message>
    <message>
        <source>draw;paint;doodle;kaleidoscope;mirror;rotate;</source>
        <translation>dessiner;peindre;gribouiller;kaléidoscope;miroir;rotation;</translation>
    </message>
    <message>
        <source>Skrivel 2 is a drawing toy. Drag with the left mouse button on the white canvas to draw freehand strokes; a right or middle click fills an area with the fill colour.</source>
        <translation>Skrivel 2 est un jouet de dessin. Faites glisser la souris, bouton gauche enfoncé, sur la zone de dessin blanche pour tracer des traits à main levée ; un clic droit ou du milieu remplit une zone avec la couleur de remplissage.</translation>
    </message>
    <message>
        <source>Rotate draw: every new piece of a stroke is also drawn turned about the centre of the canvas, a chosen number of degrees, a chosen number of times.</source>
        <translation>Rotation&#xa0;: chaque nouveau morceau d’un trait est aussi dessiné tourné autour du centre de la zone de dessin, d’un nombre de degrés choisi, un nombre de fois choisi.</translation>
    </message>
    <message>
        <source>Kaleidoscope: every new piece is mirrored in a fan of two-sided mirrors through the centre.</source>
        <translation>Kaléidoscope&#xa0;: chaque nouveau morceau est reflété dans un éventail de miroirs à deux faces passant par le centre.</translation>
    </message>
    <message>
        <source>Undo the last stroke, redraw, clear, print, and save the picture as a BMP or PNG file, or the lines as SVG.</source>
        <translation>Annuler le dernier trait, redessiner, effacer, imprimer, et enregistrer l’image en fichier BMP ou PNG, ou les lignes en SVG.</translation>
    </message>
    <message>
        <source>Save the drawing itself and open it again later, at any window size; export it at any size from the command line.</source>
        <translation>Enregistrer le dessin lui-même et le rouvrir plus tard, quelle que soit la taille de la fenêtre ; l’exporter à toute taille depuis la ligne de commande.</translation>
    </message>
    <message>
        <source>The drawing is kept as strokes, so it is redrawn and rescaled whenever the window changes size.</source>
        <translation>Le dessin est conservé sous forme de traits&#xa0;: il est redessiné et remis à l’échelle chaque fois que la fenêtre change de taille.</translation>
    </message>
    <message>
        <source>A kaleidoscope drawing with its mirror lines shown</source>
        <translation>Un dessin en kaléidoscope avec ses lignes de miroir affichées</translation>
    </message>
</context>
<context>
    <name>skrivel::DrawingFile</name>
    <message>
        <source>the pattern</source>
        <translation>le motif</translation>
    </message>
    <message>
        <source>the pattern&apos;s group</source>
        <translation>le groupe du motif</translation>
    </message>
    <message>
        <source>the pattern&apos;s angle</source>
        <translation>l’angle du motif</translation>
    </message>
    <message>
        <source>the pattern&apos;s cell</source>
        <translation>la cellule du motif</translation>
    </message>
    <message>
        <source>the fills&apos; patterns do not match the fills</source>
        <translation>les motifs des remplissages ne correspondent pas aux remplissages</translation>
    </message>
    <message>
        <source>the patterns are out of place</source>
        <translation>les motifs ne sont pas à leur place</translation>
    </message>
    <message>
        <source>the file is damaged (%1)</source>
        <translation>le fichier est endommagé (%1)</translation>
    </message>
    <message>
        <source>the file is cut short</source>
        <translation>le fichier est tronqué</translation>
    </message>
    <message>
        <source>%1 is neither yes nor no</source>
        <translation>%1 n&apos;est ni oui ni non</translation>
    </message>
    <message>
        <source>%1 is not a colour</source>
        <translation>%1 n&apos;est pas une couleur</translation>
    </message>
    <message>
        <source>%1 is not a finite number</source>
        <translation>%1 n&apos;est pas un nombre fini</translation>
    </message>
    <message>
        <source>the header is too short</source>
        <translation>l&apos;en-tête est trop court</translation>
    </message>
    <message>
        <source>the canvas width</source>
        <translation>la largeur de la zone de dessin</translation>
    </message>
    <message>
        <source>the canvas height</source>
        <translation>la hauteur de la zone de dessin</translation>
    </message>
    <message>
        <source>the centre&apos;s x</source>
        <translation>l&apos;abscisse du centre</translation>
    </message>
    <message>
        <source>the centre&apos;s y</source>
        <translation>l&apos;ordonnée du centre</translation>
    </message>
    <message>
        <source>the pen colour</source>
        <translation>la couleur du crayon</translation>
    </message>
    <message>
        <source>the pen width</source>
        <translation>l&apos;épaisseur du crayon</translation>
    </message>
    <message>
        <source>the fill colour</source>
        <translation>la couleur de remplissage</translation>
    </message>
    <message>
        <source>the rotation angle</source>
        <translation>l&apos;angle de rotation</translation>
    </message>
    <message>
        <source>the rotation count</source>
        <translation>le nombre de rotations</translation>
    </message>
    <message>
        <source>rotation</source>
        <translation>la rotation</translation>
    </message>
    <message>
        <source>the first mirror</source>
        <translation>le premier miroir</translation>
    </message>
    <message>
        <source>the angle between mirrors</source>
        <translation>l&apos;angle entre miroirs</translation>
    </message>
    <message>
        <source>the kaleidoscope</source>
        <translation>le kaléidoscope</translation>
    </message>
    <message>
        <source>show mirrors</source>
        <translation>afficher les miroirs</translation>
    </message>
    <message>
        <source>the first mirror&apos;s angle</source>
        <translation>l&apos;angle du premier miroir</translation>
    </message>
    <message>
        <source>the mirror step</source>
        <translation>le pas entre les miroirs</translation>
    </message>
    <message>
        <source>a symmetry centre</source>
        <translation>un centre de symétrie</translation>
    </message>
    <message>
        <source>a symmetry centre is out of range</source>
        <translation>un centre de symétrie est hors limites</translation>
    </message>
    <message>
        <source>the symmetry centres do not match the strokes</source>
        <translation>les centres de symétrie ne correspondent pas aux traits</translation>
    </message>
    <message>
        <source>the symmetry centres are out of place</source>
        <translation>les centres de symétrie ne sont pas à leur place</translation>
    </message>
    <message>
        <source>the mirror count</source>
        <translation>le nombre de miroirs</translation>
    </message>
    <message>
        <source>a mirror angle is out of range</source>
        <translation>un angle de miroir est hors limites</translation>
    </message>
    <message>
        <source>a point is out of range</source>
        <translation>un point est hors limites</translation>
    </message>
    <message>
        <source>a point is not a finite number</source>
        <translation>un point n&apos;est pas un nombre fini</translation>
    </message>
    <message>
        <source>a point is stored in an unknown way</source>
        <translation>un point est enregistré d&apos;une manière inconnue</translation>
    </message>
    <message>
        <source>a stroke&apos;s points do not fill their bytes</source>
        <translation>les points d&apos;un trait ne remplissent pas leurs octets</translation>
    </message>
    <message>
        <source>a stroke&apos;s colour</source>
        <translation>la couleur d&apos;un trait</translation>
    </message>
    <message>
        <source>a stroke&apos;s width</source>
        <translation>l&apos;épaisseur d&apos;un trait</translation>
    </message>
    <message>
        <source>a stroke has no points</source>
        <translation>un trait n&apos;a aucun point</translation>
    </message>
    <message>
        <source>a stroke&apos;s points are stored in an unknown way</source>
        <translation>les points d&apos;un trait sont enregistrés d&apos;une manière inconnue</translation>
    </message>
    <message>
        <source>a stroke has more points than bytes for them</source>
        <translation>un trait a plus de points que d&apos;octets pour les contenir</translation>
    </message>
    <message>
        <source>the strokes section has bytes left over</source>
        <translation>il reste des octets dans la section des traits</translation>
    </message>
    <message>
        <source>the picture&apos;s size is not the canvas size</source>
        <translation>la taille de l&apos;image n&apos;est pas celle de la zone de dessin</translation>
    </message>
    <message>
        <source>the picture is too large</source>
        <translation>l&apos;image est trop grande</translation>
    </message>
    <message>
        <source>the picture is stored in an unknown way</source>
        <translation>l&apos;image est enregistrée d&apos;une manière inconnue</translation>
    </message>
    <message>
        <source>a row of the picture does not add up</source>
        <translation>une ligne de l&apos;image ne tombe pas juste</translation>
    </message>
    <message>
        <source>the picture section has bytes left over</source>
        <translation>il reste des octets dans la section de l&apos;image</translation>
    </message>
    <message>
        <source>not enough memory for its picture</source>
        <translation>mémoire insuffisante pour son image</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>le fichier est vide</translation>
    </message>
    <message>
        <source>it is not a drawing file</source>
        <translation>ce n&apos;est pas un fichier de dessin</translation>
    </message>
    <message>
        <source>version 0</source>
        <translation>version 0</translation>
    </message>
    <message>
        <source>it was made by a newer version of the program (file version %1)</source>
        <translation>il a été créé par une version plus récente du programme (version de fichier %1)</translation>
    </message>
    <message>
        <source>a section has no name</source>
        <translation>une section n&apos;a pas de nom</translation>
    </message>
    <message>
        <source>the %1 section fails its checksum</source>
        <translation>la somme de contrôle de la section %1 est fausse</translation>
    </message>
    <message>
        <source>the end marker has contents</source>
        <translation>le marqueur de fin a un contenu</translation>
    </message>
    <message>
        <source>the header is missing</source>
        <translation>l&apos;en-tête manque</translation>
    </message>
    <message>
        <source>it has two headers</source>
        <translation>il a deux en-têtes</translation>
    </message>
    <message>
        <source>it has two stroke sections</source>
        <translation>il a deux sections de traits</translation>
    </message>
    <message>
        <source>it has two pictures</source>
        <translation>il a deux images</translation>
    </message>
    <message>
        <source>it needs a newer version of the program (section %1)</source>
        <translation>il lui faut une version plus récente du programme (section %1)</translation>
    </message>
    <message>
        <source>there are bytes after its end</source>
        <translation>des octets suivent sa fin</translation>
    </message>
    <message>
        <source>the strokes are missing</source>
        <translation>les traits manquent</translation>
    </message>
    <message>
        <source>Cannot open drawing %1: %2</source>
        <translation>Impossible d’ouvrir le dessin %1 : %2</translation>
    </message>
    <message>
        <source>not enough memory to read it</source>
        <translation>mémoire insuffisante pour le lire</translation>
    </message>
    <message>
        <source>a number runs on too long</source>
        <translation>un nombre est trop long</translation>
    </message>
    <message>
        <source>%1 %2 is out of range</source>
        <translation>%1 (%2) est hors limites</translation>
    </message>
    <message>
        <source>the picture comes before the strokes</source>
        <translation>l’image précède les traits</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>ce n’est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>keep as drawn</source>
        <translation>garder tel que dessiné</translation>
    </message>
    <message>
        <source>mirror fills</source>
        <translation>refléter les remplissages</translation>
    </message>
    <message>
        <source>a section has bytes left over</source>
        <translation>une section a des octets en trop</translation>
    </message>
    <message>
        <source>the strokes&apos; settings do not match the strokes</source>
        <translation>les réglages des traits ne correspondent pas aux traits</translation>
    </message>
    <message>
        <source>a fill&apos;s place</source>
        <translation>l’endroit d’un remplissage</translation>
    </message>
    <message>
        <source>a fill&apos;s place is out of range</source>
        <translation>l’endroit d’un remplissage est hors limites</translation>
    </message>
    <message>
        <source>a fill&apos;s colour</source>
        <translation>la couleur d’un remplissage</translation>
    </message>
    <message>
        <source>a fill is out of its place among the strokes</source>
        <translation>un remplissage n’est pas à sa place parmi les traits</translation>
    </message>
    <message>
        <source>a fill&apos;s mirroring</source>
        <translation>le reflet d’un remplissage</translation>
    </message>
    <message>
        <source>the strokes&apos; settings are out of place</source>
        <translation>les réglages des traits ne sont pas à leur place</translation>
    </message>
    <message>
        <source>the fills are out of place</source>
        <translation>les remplissages ne sont pas à leur place</translation>
    </message>
</context>
<context>
    <name>skrivel::Errors</name>
    <message>
        <source>Unknown error</source>
        <translation>Erreur inconnue</translation>
    </message>
    <message>
        <source>There is no default printer currently selected</source>
        <translation>Aucune imprimante par défaut n&apos;est sélectionnée</translation>
    </message>
    <message>
        <source>Cannot create file %1</source>
        <translation>Impossible de créer le fichier %1</translation>
    </message>
    <message>
        <source>Stream write error</source>
        <translation>Erreur d&apos;écriture dans le fichier</translation>
    </message>
    <message>
        <source>Not enough memory for a %1 x %2 canvas</source>
        <translation>Mémoire insuffisante pour une zone de dessin de %1 x %2</translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation>Ce n&apos;est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>Not enough memory</source>
        <translation>Mémoire insuffisante</translation>
    </message>
    <message>
        <source>Not enough memory to go on with this stroke</source>
        <translation>Mémoire insuffisante pour poursuivre ce trait</translation>
    </message>
    <message>
        <source>Not enough memory for a new stroke</source>
        <translation>Mémoire insuffisante pour un nouveau trait</translation>
    </message>
    <message>
        <source>Not enough memory to bring back the cleared drawing</source>
        <translation>Mémoire insuffisante pour rétablir le dessin effacé</translation>
    </message>
    <message>
        <source>The picture of %1 x %2 pixels is too large for a BMP file, which holds at most 4 GiB</source>
        <translation>L&apos;image de %1 x %2 pixels est trop grande pour un fichier BMP, qui ne peut dépasser 4 Gio</translation>
    </message>
    <message>
        <source>Stream write error (%1)</source>
        <translation>Erreur d&apos;écriture dans le fichier (%1)</translation>
    </message>
    <message>
        <source>The print job could not be started</source>
        <translation>L&apos;impression n&apos;a pas pu démarrer</translation>
    </message>
    <message>
        <source>The print job failed</source>
        <translation>L&apos;impression a échoué</translation>
    </message>
    <message>
        <source>Cannot create folder %1</source>
        <translation>Impossible de créer le dossier %1</translation>
    </message>
    <message>
        <source>the file was left as it was</source>
        <translation>le fichier est resté tel qu’il était</translation>
    </message>
    <message>
        <source>the file could not be read to keep its old contents, which are lost</source>
        <translation>le fichier n’a pas pu être lu pour garder son ancien contenu, qui est perdu</translation>
    </message>
    <message>
        <source>its old contents could not be kept</source>
        <translation>son ancien contenu n’a pas pu être gardé</translation>
    </message>
    <message>
        <source>its old contents are kept in %1</source>
        <translation>son ancien contenu est gardé dans %1</translation>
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
        <translation>Bienvenue dans Skrivel 2&#xa0;!

Cliquez et faites glisser pour dessiner.

La page CRAYON règle la couleur et l&apos;épaisseur du crayon, ainsi que la couleur qui remplit les zones cliquées du bouton droit.

La page ROTATION dessine plusieurs copies de votre dessin, chacune tournée du nombre de degrés indiqué, autant de fois qu&apos;indiqué. La case l&apos;active ou la désactive.

La page KALÉIDOSCOPE règle l&apos;angle du premier miroir et l&apos;angle entre les miroirs pour l&apos;effet kaléidoscope.

Remarques&#xa0;:

Le kaléidoscope et la rotation peuvent être activés en même temps, mais le résultat risque fort de ne pas vous plaire.

Les miroirs du kaléidoscope sont des miroirs virtuels «&#xa0;magiques&#xa0;» à deux faces&#xa0;: tout le dessin est reflété plusieurs fois, pas seulement la partie située entre les miroirs.

Le remplissage change la couleur du point cliqué dans toutes les directions, jusqu&apos;à rencontrer une autre couleur. Il n&apos;est pas conservé quand l&apos;image est redessinée&#xa0;: mieux vaut le garder pour la fin.

Amusez-vous bien&#xa0;!</translation>
    </message>
</context>
<context>
    <name>skrivel::SaveFormat</name>
    <message>
        <source>PNG image</source>
        <translation>Image PNG</translation>
    </message>
    <message>
        <source>SVG image</source>
        <translation>Image SVG</translation>
    </message>
    <message>
        <source>Skrivel drawing</source>
        <translation>Dessin Skrivel</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Tous les fichiers</translation>
    </message>
    <message>
        <source>Time-lapse video</source>
        <translation>Vidéo en accéléré</translation>
    </message>
</context>
<context>
    <name>skrivel::TForm1</name>
    <message>
        <source>Pattern</source>
        <translation>Motif</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Undo last draw</source>
        <translation>Annuler le trait</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Imprimer</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>Pen</source>
        <translation>Crayon</translation>
    </message>
    <message>
        <source>Rotate draw</source>
        <translation>Rotation</translation>
    </message>
    <message>
        <source>Kaleidoscope</source>
        <translation>Kaléidoscope</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Infos</translation>
    </message>
    <message>
        <source>Color:  </source>
        <translation>Couleur&#xa0;:  </translation>
    </message>
    <message>
        <source>Width:   </source>
        <translation>Épaisseur&#xa0;:   </translation>
    </message>
    <message>
        <source>Right click fill color</source>
        <translation>Remplir (clic droit)</translation>
    </message>
    <message>
        <source>Rotate degrees </source>
        <translation>Angle en degrés </translation>
    </message>
    <message>
        <source>How many times?</source>
        <translation>Combien de fois&#xa0;?</translation>
    </message>
    <message>
        <source>Activate</source>
        <translation>Activer</translation>
    </message>
    <message>
        <source>First mirror angle from horizontal</source>
        <translation>Inclinaison du premier miroir</translation>
    </message>
    <message>
        <source>Angle between mirrors:  </source>
        <translation>Angle entre miroirs&#xa0;:  </translation>
    </message>
    <message>
        <source>Show mirrors</source>
        <translation>Afficher les miroirs</translation>
    </message>
    <message>
        <source>%1 - %2</source>
        <translation>%1 – %2</translation>
    </message>
    <message>
        <source>Pen color</source>
        <translation>Couleur du crayon</translation>
    </message>
    <message>
        <source>Opens the color picker for the pen</source>
        <translation>Ouvre le choix de la couleur du crayon</translation>
    </message>
    <message>
        <source>Opens the color picker for the fill of right and middle clicks</source>
        <translation>Ouvre le choix de la couleur de remplissage des clics droit et du milieu</translation>
    </message>
    <message>
        <source>Activate rotate draw</source>
        <translation>Activer la rotation</translation>
    </message>
    <message>
        <source>Activate kaleidoscope</source>
        <translation>Activer le kaléidoscope</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>Canvas</source>
        <translation>Zone de dessin</translation>
    </message>
    <message>
        <source>Drag with the left mouse button to draw; click with the right or middle button to fill an area</source>
        <translation>Faites glisser avec le bouton gauche pour dessiner&#xa0;; cliquez avec le bouton droit ou du milieu pour remplir une zone</translation>
    </message>
    <message>
        <source>Info text</source>
        <translation>Texte d&apos;information</translation>
    </message>
    <message>
        <source>Pen color: click, or press Space, to choose another</source>
        <translation>Couleur du crayon&#xa0;: cliquez, ou appuyez sur Espace, pour en choisir une autre</translation>
    </message>
    <message>
        <source>Fill color for right and middle clicks: click, or press Space, to choose another</source>
        <translation>Couleur de remplissage des clics droit et du milieu&#xa0;: cliquez, ou appuyez sur Espace, pour en choisir une autre</translation>
    </message>
    <message>
        <source>Draw every stroke again with the current settings</source>
        <translation>Redessiner tous les traits avec les réglages actuels</translation>
    </message>
    <message>
        <source>Print the canvas</source>
        <translation>Imprimer la zone de dessin</translation>
    </message>
    <message>
        <source>Clear the canvas; Undo brings the strokes back</source>
        <translation>Effacer la zone de dessin ; Annuler ramène les traits</translation>
    </message>
    <message>
        <source>Take back the last stroke or Clear; Ctrl+Shift+Z or Ctrl+Y brings it back</source>
        <translation>Reprendre le dernier trait ou l’effacement ; Ctrl+Maj+Z ou Ctrl+Y le rétablit</translation>
    </message>
    <message>
        <source>Save the canvas as a BMP or PNG file, the lines as SVG, or the drawing to open again</source>
        <translation>Enregistrer la zone de dessin en fichier BMP ou PNG, les lignes en SVG, ou le dessin pour le rouvrir</translation>
    </message>
    <message>
        <source>Recovery after a crash is off for now: %1</source>
        <translation>La récupération après un plantage est désactivée pour l&apos;instant : %1</translation>
    </message>
    <message>
        <source>Restore the drawing that was not saved when the program last ended?</source>
        <translation>Restaurer le dessin qui n&apos;était pas enregistré à la dernière fermeture du programme ?</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restaurer</translation>
    </message>
    <message>
        <source>Save changes to &quot;%1&quot; before opening another drawing?</source>
        <translation>Enregistrer les modifications de «&#xa0;%1&#xa0;» avant d&apos;ouvrir un autre dessin ?</translation>
    </message>
    <message>
        <source>Opening &quot;%1&quot;…</source>
        <translation>Ouverture de «&#xa0;%1&#xa0;»…</translation>
    </message>
    <message>
        <source>Restoring the drawing…</source>
        <translation>Restauration du dessin…</translation>
    </message>
    <message>
        <source>Save changes to the new drawing before opening another drawing?</source>
        <translation>Enregistrer les modifications du nouveau dessin avant d&apos;ouvrir un autre dessin ?</translation>
    </message>
    <message>
        <source>Save changes to &quot;%1&quot; before closing?</source>
        <translation>Enregistrer les modifications de «&#xa0;%1&#xa0;» avant de fermer ?</translation>
    </message>
    <message>
        <source>Save changes to the new drawing before closing?</source>
        <translation>Enregistrer les modifications du nouveau dessin avant de fermer ?</translation>
    </message>
    <message>
        <source>drawing</source>
        <comment>the name a new drawing file is offered</comment>
        <translation>dessin</translation>
    </message>
    <message>
        <source>The file stays at %1.</source>
        <translation>Le fichier reste à l&apos;emplacement %1.</translation>
    </message>
    <message>
        <source>The file is kept as %1 and will not be offered again.</source>
        <translation>Le fichier est conservé sous le nom %1 et ne sera plus proposé.</translation>
    </message>
    <message>
        <source>%1 asks for a new name; %2 opens a drawing</source>
        <translation>%1 demande un nouveau nom ; %2 ouvre un dessin</translation>
    </message>
    <message>
        <source>no strokes</source>
        <translation>aucun trait</translation>
    </message>
    <message>
        <source>one stroke</source>
        <translation>un trait</translation>
    </message>
    <message>
        <source>%1 strokes</source>
        <translation>%1 traits</translation>
    </message>
    <message>
        <source>no fills</source>
        <translation>aucun remplissage</translation>
    </message>
    <message>
        <source>one fill</source>
        <translation>un remplissage</translation>
    </message>
    <message>
        <source>%1 fills</source>
        <translation>%1 remplissages</translation>
    </message>
    <message>
        <source>rotate draw and kaleidoscope on</source>
        <translation>rotation et kaléidoscope activés</translation>
    </message>
    <message>
        <source>rotate draw on</source>
        <translation>rotation activée</translation>
    </message>
    <message>
        <source>kaleidoscope on</source>
        <translation>kaléidoscope activé</translation>
    </message>
    <message>
        <source>no rotation or mirrors</source>
        <translation>ni rotation ni miroirs</translation>
    </message>
    <message>
        <source>%1 and %2; %3.</source>
        <translation>%1 et %2 ; %3.</translation>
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
        <translation>Touches&#xa0;:
%1 ouvre un dessin
%2 enregistre
%3 enregistre sous un nouveau nom
%4 annule
%5 ou %6 rétablit
%7 redessine tous les traits
%8 imprime
%9 quitte</translation>
    </message>
    <message>
        <source>Keep as drawn</source>
        <translation>Garder tel que dessiné</translation>
    </message>
    <message>
        <source>Mirror fills</source>
        <translation>Refléter les remplissages</translation>
    </message>
    <message>
        <source>Centre</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>Centre x:</source>
        <translation>Centre x :</translation>
    </message>
    <message>
        <source>Centre y:</source>
        <translation>Centre y :</translation>
    </message>
    <message>
        <source>Middle</source>
        <translation>Au milieu</translation>
    </message>
    <message>
        <source>Puts the centre of rotation and mirrors back in the middle of the canvas</source>
        <translation>Remet le centre de rotation et des miroirs au milieu du canevas</translation>
    </message>
    <message>
        <source>Making the time-lapse video…</source>
        <translation>Création de la vidéo en accéléré…</translation>
    </message>
</context>
<context>
    <name>skrivel::Timelapse</name>
    <message>
        <source>Cannot make a time-lapse video %1: the name must end in .mp4, .webm or .webp</source>
        <translation>Impossible de créer la vidéo en accéléré %1&#xa0;: le nom doit se terminer par .mp4, .webm ou .webp</translation>
    </message>
    <message>
        <source>The video size %1 x %2 is out of range: %3 to %4 pixels a side</source>
        <translation>La taille de vidéo %1 x %2 est hors limites&#xa0;: de %3 à %4 pixels par côté</translation>
    </message>
    <message>
        <source>The video size %1 x %2 must be even in width and height for .mp4 and .webm</source>
        <translation>La taille de vidéo %1 x %2 doit être paire en largeur et en hauteur pour .mp4 et .webm</translation>
    </message>
    <message>
        <source>The video length %1 s is out of range: %2 to %3 seconds</source>
        <translation>La durée de vidéo %1 s est hors limites&#xa0;: de %2 à %3 secondes</translation>
    </message>
    <message>
        <source>The frame rate %1 is out of range: %2 to %3 frames a second</source>
        <translation>La cadence %1 est hors limites&#xa0;: de %2 à %3 images par seconde</translation>
    </message>
    <message>
        <source>The drawing has no strokes to make a time-lapse video of</source>
        <translation>Le dessin n’a aucun trait dont faire une vidéo en accéléré</translation>
    </message>
</context>
<context>
    <name>skrivel::TPatternPage</name>
    <message>
        <source>Activate</source>
        <translation>Activer</translation>
    </message>
    <message>
        <source>%1 (frieze)</source>
        <translation>%1 (frise)</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>Groupe</translation>
    </message>
    <message>
        <source>Cell size</source>
        <translation>Taille de cellule</translation>
    </message>
    <message>
        <source>Second length</source>
        <translation>Deuxième longueur</translation>
    </message>
    <message>
        <source>Angle</source>
        <translation>Angle</translation>
    </message>
</context>
</TS>
