// The three TIRVO operations over the recording remote control: what is sent, in which order, with which pauses,
// to which window, and when it stops.
#include "assignment/tirvofernsteuerung.h"
#include "tests/testsupport/fernsteuerungsaufzeichnung.h"
#include "tests/testsupport/testumgebung.h"

#include <QtTest>

namespace {

// operationen() compares a row's message with this text to choose the check on the return value,
// so rows that use it also expect a zero window handle.
const QString nichtGestartet =
    "TIRVO ist nicht gestartet!\nDiese Funktion können Sie nur nutzen, wenn TIRVO gestartet ist.";
const QString nichtGesendet =
    "Die Daten konnten nicht an TIRVO gesendet werden.\nBitte setzen Sie sich mit dem Service in Verbindung.";

// The windows of a row: "klassisch", "neu" (with the customer tab sheet and the input dialog), "neu-leer"
// (without them), "beide" (the new-style window on top), "zwei-klassisch", "fremd" (TIRVO's title, other class).
void fensterAnlegen(Fernsteuerungsaufzeichnung& f, const QString& art)
{
    // Builds the new-style session window. With mitKindern false the window exists but has neither
    // the tab sheet nor the search dialog, so an operation can start and then finds no field to
    // fill.
    const auto neu = [&f](bool mitKindern) {
        const auto t = f.Hauptfenster("TFormSessionMain", "TIRVO");
        if (!mitKindern)
            return;
        // The class name carries a blank on both sides, so a lookup that compared it for equality
        // with the bare name would miss this sheet.
        const auto blatt = f.Kind(f.Kind(t, "TAdvPageControl", "Seiten"), " TAdvTabSheet ", "Kunden suchen");
        f.Kind(blatt, "TEdit", "ort", 120);
        f.Kind(blatt, "TEdit", "plz", 50);
        f.Kind(blatt, "TButton", "Abbrechen");
        f.Kind(blatt, "TButton", "Selektion");
        f.Kind(blatt, "tlabelededit", "name", 200);
        // This edit has the same class and number as "plz" but hangs on the main window instead of
        // the sheet. A field search that is not limited to the sheet could confuse the two.
        f.Kind(t, "TEdit", "außerhalb", 50);
        const auto dialog = f.Hauptfenster("TInputStrSearchDlg", "Suche");
        // Two edits of the same class lie in the dialog. The new-style contract row expects the
        // text in the second one, "vsnr", and no step for this one.
        f.Kind(dialog, "TEdit", "vorn");
        f.Kind(dialog, "TEdit", "vsnr");
    };
    // For "beide" the new window is created before the classic one. That makes it the first entry
    // of Hauptfenster(), which operationen() has to allow for when it checks the returned handle.
    if (art == "neu" || art == "beide")
        neu(true);
    if (art == "neu-leer")
        neu(false);
    if (art == "klassisch" || art == "beide" || art == "zwei-klassisch")
        f.Hauptfenster("TMainForm", "TIRVO.5 - Kunde");
    // Created after the "Kunde" window, which therefore stays the first entry. The expected steps
    // name only "Kunde", so a single key sent to this window fails the row.
    if (art == "zwei-klassisch")
        f.Hauptfenster("TMainForm", "TIRVO.5 - Vertrag");
    if (art == "fremd")
        f.Hauptfenster("TForm1", "TIRVO.5 - Kunde");
}

QStringList klassischesMenue(const QString& suche)
{
    // Four steps that open the classic menu; suche is the key code that picks the entry, "4B" for
    // a customer and "44" for a contract or a transaction. Rows that stop early cut this list with
    // mid(), so its length and order matter to them.
    return {"SendKey [TIRVO.5 - Kunde] 59 Alt", "SendKey [TIRVO.5 - Kunde] 31", "Pause 100",
            "SendKey [TIRVO.5 - Kunde] " + suche};
}

QStringList kundeKlassisch(const QString& name, const QString& plz)
{
    // Twelve steps in all: four from the menu and eight here. An empty plz still produces the step
    // SendText "", because the postcode field is passed through and not skipped.
    return klassischesMenue("4B") + QStringList{"Warten 1500",
                                                "SendText \"" + name + "\"",
                                                "Warten 100",
                                                "PostKeyEx32 09 erweitert",
                                                "Warten 100",
                                                "SendText \"" + plz + "\"",
                                                "Warten 100",
                                                "PostKeyEx32 0D"};
}

QStringList vertragKlassisch(const QStringList& nummer)
{
    // The typed number follows only after the last wait of 500, one step per character. The
    // transaction row builds its own list, since it differs in the keys after 59.
    return klassischesMenue("44") +
           QStringList{"Pause 100", "PostKeyEx32 59", "PostKeyEx32 30", "PostKeyEx32 32", "Warten 500"} + nummer;
}

// A recorded sequence kept as a file: the Windows tests replay it against a Win32 stand-in and expect it back.
QStringList ablauf(const QString& name)
{
    // A file that cannot be opened yields one line that no recording contains, so the row fails
    // and shows the file name. Empty parts are dropped because a line feed at the end would
    // otherwise count as an extra step.
    QFile f(QuellDatei("tests/fixtures/fernsteuerung/" + name));
    if (!f.open(QIODevice::ReadOnly))
        return {"fehlt: " + name};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList tasten(const QStringList& codes)
{
    QStringList zeilen;
    for (const QString& c : codes)
        zeilen << "PostKeyEx32 " + c;
    return zeilen;
}

} // namespace

class TestTirvoFernsteuerung : public QObject
{
    Q_OBJECT
private slots:
    // The environment is shared by all rows and QtTest calls init() before each of them. Without
    // the clearing, a message from one row would show up in the exact comparison of the next.
    void init() { m_umgebung.Meldungen().Leeren(); }
    void operationen_data();
    void operationen();
    void fensterSuche_data();
    void fensterSuche();

private:
    Testumgebung m_umgebung;
};

// An empty "fenster" creates no window. "stoerung" is empty, "postfehler", or a word with a step
// count such as "schliessen:3"; "schritte" then holds just the steps recorded up to the stop.
void TestTirvoFernsteuerung::operationen_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("wert");
    QTest::addColumn<QString>("plz");
    QTest::addColumn<QString>("fenster");
    QTest::addColumn<QString>("stoerung");
    QTest::addColumn<QStringList>("schritte");
    QTest::addColumn<QString>("meldung");

    // Everything sent before the missing tab sheet is noticed: the menu keys and the wait go out
    // first, then the operation gives up with nichtGesendet.
    const QStringList neuKunde = {"NachVorn [TIRVO]", "PostKeyExHWND [TIRVO] 4B Alt", "PostKeyExHWND [TIRVO] 4B",
                                  "Warten 500"};
    // Shared by the rows with and without the input dialog. Without it the whole list is still
    // sent, so the dialog is looked for only after the last wait.
    const QStringList neuVertrag = {"NachVorn [TIRVO]",        "PostKeyEx32 12",           "Pause 100",
                                    "PostKeyExHWND [TIRVO] 42", "Pause 100",                "PostKeyExHWND [TIRVO] 44",
                                    "Ereignisse",              "Pause 500",                "PostKeyExHWND [TIRVO] 46 Alt",
                                    "PostKeyExHWND [TIRVO] 56", "PostKeyExHWND [TIRVO] 56", "Warten 500"};

    QTest::newRow("Kunde, klassisch") << "kunde" << "Müller" << "12345" << "klassisch" << ""
                                      << ablauf("kunde-klassisch.txt") << "";
    QTest::newRow("Kunde ohne Postleitzahl: leerer Text nach Tab")
        << "kunde" << "Meier" << "" << "klassisch" << "" << kundeKlassisch("Meier", "") << "";
    QTest::newRow("Kunde, neuer Stil") << "kunde" << "Müller" << "12345" << "neu" << ""
                                       << ablauf("kunde-neuer-stil.txt") << "";
    QTest::newRow("Kunde, neuer Stil ohne Kunden-Seite")
        << "kunde" << "Müller" << "12345" << "neu-leer" << "" << neuKunde << nichtGesendet;
    QTest::newRow("Kunde, beide Fenster: das klassische") << "kunde" << "Müller" << "12345" << "beide" << ""
                                                          << kundeKlassisch("Müller", "12345") << "";
    QTest::newRow("Kunde, zwei klassische: das oberste bekommt alles")
        << "kunde" << "Müller" << "12345" << "zwei-klassisch" << "" << kundeKlassisch("Müller", "12345") << "";
    QTest::newRow("Kunde, TIRVO läuft nicht") << "kunde" << "Müller" << "12345" << "" << "" << QStringList{}
                                              << nichtGestartet;
    QTest::newRow("Kunde, nur anderer Klasse") << "kunde" << "Müller" << "12345" << "fremd" << "" << QStringList{}
                                               << nichtGestartet;
    // The window closes after three steps, so the expected list ends with Pause 100 and the fourth
    // step, the menu key 4B, must not appear.
    QTest::newRow("Kunde, Fenster schließt mitten im Ablauf")
        << "kunde" << "Müller" << "12345" << "klassisch" << "schliessen:3" << klassischesMenue("4B").mid(0, 3)
        << nichtGesendet;
    // The focus goes after five steps: the four of the menu and Warten 1500. The sixth would type
    // the name, which would land in the other program.
    QTest::newRow("Kunde, ein anderes Programm nimmt den Fokus")
        << "kunde" << "Müller" << "12345" << "klassisch" << "fokus:5" << kundeKlassisch("Müller", "12345").mid(0, 5)
        << nichtGesendet;
    // The message is the error text set in operationen() and not the general nichtGesendet. Only
    // the step that brings the window to the front is recorded, the failed key is not.
    QTest::newRow("Kunde, neuer Stil, Senden misslingt")
        << "kunde" << "Müller" << "12345" << "neu" << "postfehler" << QStringList{"NachVorn [TIRVO]"}
        << "Zugriff verweigert.";

    // Small letters use the key code of the capital without Umschalt, so "a" is 41. Minus and
    // slash go out as the number pad keys 6D and 6F, while digits use the upper row, "1" being 31.
    QTest::newRow("Vertrag ab-12/3, klassisch")
        << "vertrag" << "ab-12/3" << "" << "klassisch" << ""
        << vertragKlassisch(tasten({"41", "42", "6D", "31", "32", "6F", "33"})) << "";
    QTest::newRow("Vertrag AB12: Umschalt für Großbuchstaben")
        << "vertrag" << "AB12" << "" << "klassisch" << ""
        << vertragKlassisch(tasten({"41 Umschalt", "42 Umschalt", "31", "32"})) << "";
    // "Ä" and "ä" share the key C4 and differ only by Umschalt. "ß" is DF, and plus and asterisk
    // again use the number pad with 6B and 6A.
    QTest::newRow("Vertrag Ä, ä, ß, +*") << "vertrag" << "Ääß+*" << "" << "klassisch" << ""
                                         << vertragKlassisch(tasten({"C4 Umschalt", "C4", "DF", "6B", "6A"})) << "";
    QTest::newRow("Vertrag, neuer Stil") << "vertrag" << "ab-12/3" << "" << "neu" << ""
                                         << neuVertrag + QStringList{"TextSetzen [vsnr] \"ab-12/3\""} << "";
    QTest::newRow("Vertrag, neuer Stil ohne Eingabedialog")
        << "vertrag" << "ab-12/3" << "" << "neu-leer" << "" << neuVertrag << nichtGesendet;
    QTest::newRow("Vertrag, TIRVO läuft nicht") << "vertrag" << "1" << "" << "" << "" << QStringList{}
                                                << nichtGestartet;

    QTest::newRow("Vorgang, klassisch")
        << "vorgang" << "V-4711" << "" << "klassisch" << ""
        << klassischesMenue("44") + QStringList{"Pause 100", "PostKeyEx32 59", "PostKeyEx32 31", "PostKeyEx32 30",
                                               "Warten 500"} +
               tasten({"56 Umschalt", "6D", "34", "37", "31", "31"})
        << "";
    // A transaction has no sequence for the new style, yet this is no error: no step and no
    // message, but operationen() still requires the handle of the window that was found.
    QTest::newRow("Vorgang, nur neuer Stil: nichts") << "vorgang" << "4711" << "" << "neu" << "" << QStringList{}
                                                     << "";
    QTest::newRow("Vorgang, TIRVO läuft nicht") << "vorgang" << "4711" << "" << "" << "" << QStringList{}
                                                << nichtGestartet;
}

void TestTirvoFernsteuerung::operationen()
{
    QFETCH(QString, operation);
    QFETCH(QString, wert);
    QFETCH(QString, plz);
    QFETCH(QString, fenster);
    QFETCH(QString, stoerung);
    QFETCH(QStringList, schritte);
    QFETCH(QString, meldung);

    Fernsteuerungsaufzeichnung f;
    fensterAnlegen(f, fenster);
    // Taken before a disturbance is set up, while the list still holds all windows. Zero stands
    // for a row without windows.
    const auto tirvo = f.Hauptfenster().isEmpty() ? 0 : f.Hauptfenster().constFirst().fenster;
    if (stoerung.startsWith("schliessen:"))
        f.SchliessenNach(f.Hauptfenster().constLast().fenster, stoerung.section(':', 1).toInt());
    if (stoerung.startsWith("fokus:"))
        f.FokusVerlierenNach(stoerung.section(':', 1).toInt());
    if (stoerung == "postfehler")
        f.postFehler = "Zugriff verweigert.";

    TirvoFernsteuerung t(f);
    // A word other than "kunde" and "vertrag" ends in VorgangAufrufen, so a typing error in a row
    // would run that operation.
    const auto gefunden = operation == "kunde"     ? t.KundeAufrufen(wert, plz)
                          : operation == "vertrag" ? t.VertragAufrufen(wert)
                                                   : t.VorgangAufrufen(wert);
    QCOMPARE(f.Schritte, schritte);
    QCOMPARE(m_umgebung.Meldungen().GezeigteTexte(), meldung.isEmpty() ? QStringList{} : QStringList{meldung});
    // Zero is returned only when no TIRVO window was found; a sequence that breaks off still
    // returns its window. For "beide" a non-zero handle is enough, because the classic window used
    // there is the second in the list and tirvo holds the first.
    if (meldung == nichtGestartet)
        QCOMPARE(gefunden, fernsteuerung::Fenster{0});
    else
        QVERIFY(gefunden != 0 && (gefunden == tirvo || fenster == "beide"));
}

void TestTirvoFernsteuerung::fensterSuche_data()
{
    QTest::addColumn<QString>("klasse");
    QTest::addColumn<QString>("titel");
    QTest::addColumn<QString>("suchKlasse");
    QTest::addColumn<QString>("suchTitel");
    QTest::addColumn<bool>("gefunden");
    QTest::newRow("TMainForm, TIRVO.5 - Kunde") << "TMainForm" << "TIRVO.5 - Kunde" << "TMainForm" << "TIRVO.5" << true;
    QTest::newRow("andere Klasse") << "TForm1" << "TIRVO.5 - Kunde" << "TMainForm" << "TIRVO.5" << false;
    // The class is searched as a part of the name, so "TMainFormX" matches "TMainForm".
    QTest::newRow("Klasse enthält den Text") << "TMainFormX" << "TIRVO.5" << "TMainForm" << "TIRVO.5" << true;
    QTest::newRow("Titel: Groß und klein zählen") << "TMainForm" << "tirvo.5 - Kunde" << "TMainForm" << "TIRVO.5"
                                                 << false;
    QTest::newRow("ohne Klassentext jede Klasse") << "Irgendwas" << "IA.2 Agentur" << "" << "IA.2" << true;
    // The wanted text starts at index 254, right behind the 254 filler characters, so a lookup
    // that reads only that many characters of the title must not find it.
    QTest::newRow("Titel hinter Zeichen 254 zählt nicht")
        << "TMainForm" << QString(254, 'x') + "TIRVO.5" << "TMainForm" << "TIRVO.5" << false;
}

void TestTirvoFernsteuerung::fensterSuche()
{
    QFETCH(QString, klasse);
    QFETCH(QString, titel);
    QFETCH(QString, suchKlasse);
    QFETCH(QString, suchTitel);
    QFETCH(bool, gefunden);
    Fernsteuerungsaufzeichnung f;
    // A second window with an unrelated title is present in each row. It catches a lookup that
    // returns the first window without comparing the title, above all in the row with an empty
    // class text.
    f.Hauptfenster("TFormSessionMain", "Anderes Programm");
    const auto fenster = f.Hauptfenster(klasse, titel);
    QCOMPARE(fernsteuerung::FindAWindow(f, suchKlasse, suchTitel), gefunden ? fenster : fernsteuerung::Fenster{0});
}

QTEST_GUILESS_MAIN(TestTirvoFernsteuerung)
#include "tst_tirvofernsteuerung.moc"
