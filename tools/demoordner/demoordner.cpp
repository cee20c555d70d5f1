// Prepares a demo program folder so that the program's first start connects to the TIRVO demo database, offers
// "Benutzer 1" with the demo inbox, and finds sample documents whose text belongs to real demo records.
//   AblavoDemoordner DEMO_ORDNER TIRVO_DATENBANK CLIENTBIBLIOTHEK
// Everything goes through the program's own functions, so the folder looks exactly as if a person had set it up
// in the program's windows.

#include "app/startablauf.h"
#include "platform/meldungen.h"
#include "platform/programmordner.h"
#include "platform/registry.h"
#include "settings/dm.h"
#include "settings/verzeichnisse.h"
#include "tirvo/tirvoconn.h"
#include "tirvo/tirvoverbindung.h"

#include <QDate>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Results go to stdout and messages to stderr, so a caller can tell them apart by stream alone.
void ausgeben(FILE* ziel, const QString& text)
{
    // The text passes through "%s" because a percent sign in an SQL statement or path would
    // otherwise be read as a format. The temporary buffer of qUtf8Printable lives until the call
    // ends.
    std::fprintf(ziel, "%s\n", qUtf8Printable(text));
}

// No one answers questions here: every message is printed, every question cancelled.
class KonsolenMeldungen final : public Meldungen
{
public:
    // The answer does not depend on which buttons a message offers: a step that asks for consent
    // is told to cancel, and the run goes on unattended.
    Knopf Zeigen(const Meldung& meldung) override
    {
        ausgeben(stderr, meldung.text);
        return Knopf::Abbrechen;
    }
    // Empty results stand for a dialog closed without a choice.
    QStringList DateienOeffnen(const Dateiwahl&, bool) override { return {}; }
    QString DateiSpeichern(const Dateiwahl&) override { return {}; }
    QString OrdnerWaehlen(const Dateiwahl&) override { return {}; }
};

// kundeAus fills the fields by position, so their order has to follow KundenSpalten.
struct Kunde
{
    QString vorname;
    QString nachname;
    QString vname;
    QString strasse;
    QString plz;
    QString ort;

    // With a first name, "Eva" and "Muster" give "Eva Muster"; without one, vname stands alone and
    // nachname is not used.
    QString Anzeigename() const { return vorname.isEmpty() ? vname : vorname + QLatin1Char(' ') + nachname; }
};

// Filled by position in vertragAus. kennzeichen stays empty for contracts read without the vehicle
// table.
struct Vertrag
{
    QString id;
    QString vnr;
    QString gesellschaft;
    QString risiko;
    QString kennzeichen;
    double jahresbeitrag = 0;
    Kunde kunde;
};

// One claim together with the contract it belongs to, so the letter can quote claim number,
// contract number and plate from the same joined row.
struct Schaden
{
    QString schadnr;
    QDate tag;
    QString vorgang;
    Vertrag vertrag;
};

// Needs the open TIRVO connection, so it can run only after CheckTIRVOConn has succeeded. The
// query comes back standing before its first row: the caller has to call next() before reading
// values. An SQL error leaves as DatenbankFehler, which main prints.
QSqlQuery lesen(const QString& sql)
{
    QSqlQuery q(tirvo::TIRVOConn());
    // Has to precede exec, since Qt applies the mode when the statement is run. The rows are read
    // once from front to back, so nothing needs caching.
    q.setForwardOnly(true);
    // Both texts go into one arg call, which fills the placeholders in a single pass; a "%1"
    // inside the driver's message would stay as it is.
    if (!q.exec(sql))
        throw DatenbankFehler(QStringLiteral("Fehler in der TIRVO-Datenbank:\n%1\n\n%2").arg(q.lastError().text(), sql));
    return q;
}

// Columns from `ab` on: VORNAME, NACHNAME, VNAME, VN_STR, VN_PLZ, VN_ORT.
Kunde kundeAus(const QSqlQuery& q, int ab)
{
    // Trimming keeps padding blanks out of the address lines and lets Anzeigename recognise a
    // blank first name as empty. A NULL column becomes an empty string.
    auto t = [&](int i) { return q.value(ab + i).toString().trimmed(); };
    return {t(0), t(1), t(2), t(3), t(4), t(5)};
}

// The alias c has to name KUNDE in every statement that uses this list.
const QString KundenSpalten =
    QStringLiteral("c.VORNAME, c.NACHNAME, c.VNAME, c.VN_STR, c.VN_PLZ, c.VN_ORT");
// Current rows of the agency's own contracts of private customers; a plate that only one contract carries, so the
// plate search leads to exactly this contract.
const QString EigeneVertraege = QStringLiteral(
    "v.IS_HISTORIE = 0 and c.IS_HISTORIE = 0 and v.STATUS = 'EIGEN' and c.VORNAME <> '' ");
// The first count demands a plate found on one vehicle row, the second a contract with one vehicle
// row, so the join cannot repeat a contract through its vehicles. A plate on two rows counts 2 and
// drops both. A NULL plate equals nothing, counts 0 and drops out too.
const QString EinzigesKennzeichen = QStringLiteral(
    "and (select count(*) from VT_KFZ d where d.KFZ102 = k.KFZ102) = 1 "
    "and (select count(*) from VT_KFZ e where e.\"KEY\" = k.\"KEY\") = 1 ");

// Columns from `ab` on: TIRVOIDNR, VNR, GES, RISIKO, JPRAEMIE, then the plate when `mitKennzeichen`, then the
// customer's columns.
Vertrag vertragAus(const QSqlQuery& q, int ab, bool mitKennzeichen)
{
    // The struct has the plate before the premium, the select list the other way round, hence ab +
    // 5 ahead of ab + 4. For the claim query ab is 3: id at 3, premium at 7, plate at 8, customer
    // from 9. Without a plate and with ab 0, the customer starts at 5.
    return {q.value(ab).toString(),     q.value(ab + 1).toString(),
            q.value(ab + 2).toString(), q.value(ab + 3).toString(),
            mitKennzeichen ? q.value(ab + 5).toString() : QString(),
            q.value(ab + 4).toDouble(), kundeAus(q, ab + (mitKennzeichen ? 6 : 5))};
}

// Five columns in the order vertragAus expects; a plate column, if wanted, has to follow directly
// after them.
const QString VertragsSpalten = QStringLiteral("v.TIRVOIDNR, v.VNR, v.GES, v.RISIKO, v.JPRAEMIE");

// Each contract goes into one document only.
QList<Vertrag> auswaehlen(const QString& sql, bool mitKennzeichen, int anzahl, QSet<QString>& vergeben)
{
    // Returns fewer than `anzahl` contracts when the rows run out; judging that is left to the
    // caller.
    QSqlQuery q = lesen(sql);
    QList<Vertrag> liste;
    // The size is tested first, so no further row is fetched once the list is full.
    while (liste.size() < anzahl && q.next()) {
        const Vertrag v = vertragAus(q, 0, mitKennzeichen);
        if (vergeben.contains(v.id))
            continue;
        // The set is shared by all selections of a run, so a contract taken here is skipped by the
        // later ones as well.
        vergeben.insert(v.id);
        liste.append(v);
    }
    return liste;
}

QList<Vertrag> kfzVertraege(int anzahl, QSet<QString>& vergeben)
{
    // `true` has to agree with KFZ102 standing between the contract and customer columns. The
    // limit of 50 leaves room for contracts already taken, and the sort order makes repeated runs
    // on the same data choose the same contracts.
    return auswaehlen(QStringLiteral("select first 50 ") + VertragsSpalten + QStringLiteral(", k.KFZ102, ") +
                          KundenSpalten +
                          QStringLiteral(" from VT_KFZ k join VERTRAG v on v.TIRVOIDNR = k.\"KEY\" "
                                         "join KUNDE c on c.TIRVOIDNR = v.\"KEY\" where ") +
                          EigeneVertraege + EinzigesKennzeichen + QStringLiteral("order by k.TIRVOIDNR"),
                      true, anzahl, vergeben);
}

QList<Vertrag> sachVertraege(int anzahl, QSet<QString>& vergeben)
{
    // No plate is selected, so `false` shifts the customer columns one place forward.
    return auswaehlen(QStringLiteral("select first 50 ") + VertragsSpalten + QStringLiteral(", ") + KundenSpalten +
                          QStringLiteral(" from VERTRAG v join KUNDE c on c.TIRVOIDNR = v.\"KEY\" where ") +
                          EigeneVertraege +
                          QStringLiteral("and v.TYP in ('HAUSRAT', 'HAFTPFLICHT') order by v.TIRVOIDNR"),
                      false, anzahl, vergeben);
}

// Takes the first matching claim without looking into `vergeben`, so it has to run before the
// other selections; they then avoid its contract.
Schaden kfzSchaden(QSet<QString>& vergeben)
{
    // Three claim columns come first, which is why vertragAus starts at column 3.
    QSqlQuery q = lesen(QStringLiteral("select first 1 s.SCHADNR, s.TAG, s.VORGANG, ") + VertragsSpalten +
                        QStringLiteral(", k.KFZ102, ") + KundenSpalten +
                        QStringLiteral(" from SCHADEN s join VERTRAG v on v.TIRVOIDNR = s.\"KEY\" "
                                       "join VT_KFZ k on k.\"KEY\" = v.TIRVOIDNR "
                                       "join KUNDE c on c.TIRVOIDNR = v.\"KEY\" where ") +
                        EigeneVertraege + EinzigesKennzeichen + QStringLiteral("order by s.TIRVOIDNR"));
    if (!q.next())
        throw DatenbankFehler(QStringLiteral("Die TIRVO-Demodatenbank enthält keinen Kfz-Schaden."));
    const Schaden s{q.value(0).toString(), q.value(1).toDate(), q.value(2).toString(), vertragAus(q, 3, true)};
    vergeben.insert(s.vertrag.id);
    return s;
}

// The letters below are written as braced lists in this field order: sender, recipient, place and
// date, subject, body. Each body entry is drawn as one line without wrapping, so entries have to
// be short.
struct Brief
{
    QString absender;
    Kunde an;
    QString ortDatum;
    QString betreff;
    QStringList text;
};

QString betrag(double wert)
{
    // QString::number ignores the locale and writes a point without thousands separators: 1234.5
    // becomes "1234.50" and then "1234,50 EUR".
    return QString::number(wert, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" EUR");
}

void pdfSchreiben(const QString& datei, const Brief& brief)
{
    QPdfWriter pdf(datei);
    // Size, margins and resolution have to be set before the painter begins, because the first
    // page takes its geometry from them.
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(25, 20, 20, 20), QPageLayout::Millimeter);
    pdf.setResolution(300);
    pdf.setTitle(brief.betreff);
    pdf.setCreator(QStringLiteral("AblavoTIRVO Demo"));
    // Declared after the writer and therefore destroyed before it: the painter ends the document
    // while `pdf` still exists.
    QPainter maler(&pdf);
    // The width between the margins: 210 - 25 - 20 = 165 mm, about 1949 units at 300 dpi.
    const int breite = maler.viewport().width();
    int y = 0;
    // Draws one line at the current height and moves y down by the line spacing. The metrics are
    // taken for the PDF device, since screen metrics would give heights for another resolution and
    // the lines would overlap.
    auto zeile = [&](const QString& text, const QFont& schrift, Qt::Alignment ausrichtung = Qt::AlignLeft) {
        maler.setFont(schrift);
        const QFontMetrics m(schrift, &pdf);
        maler.drawText(QRect(0, y, breite, m.height()), static_cast<int>(ausrichtung | Qt::AlignVCenter), text);
        y += m.lineSpacing();
    };
    QFont klein(QStringLiteral("DejaVu Sans"), 8);
    QFont normal(QStringLiteral("DejaVu Sans"), 11);
    QFont fett = normal;
    fett.setBold(true);
    const int leer = QFontMetrics(normal, &pdf).lineSpacing();

    zeile(brief.absender + QStringLiteral(" · Postfach 10 20 30"), klein);
    y += leer;
    zeile(brief.an.Anzeigename(), normal);
    zeile(brief.an.strasse, normal);
    zeile(brief.an.plz + QLatin1Char(' ') + brief.an.ort, normal);
    y += 2 * leer;
    zeile(brief.ortDatum, normal, Qt::AlignRight);
    y += leer;
    zeile(brief.betreff, fett);
    y += leer;
    zeile(QStringLiteral("Sehr geehrte Damen und Herren,"), normal);
    y += leer / 2;
    for (const QString& t : brief.text)
        zeile(t, normal);
    y += leer;
    zeile(QStringLiteral("Mit freundlichen Grüßen"), normal);
    zeile(brief.absender, normal);
}

void dokumenteSchreiben(const QString& dokumente)
{
    // The claim is chosen first, as it has the narrowest choice; the vehicle and property
    // contracts then come from what is left.
    QSet<QString> vergeben;
    const Schaden schaden = kfzSchaden(vergeben);
    const QList<Vertrag> kfz = kfzVertraege(2, vergeben);
    const QList<Vertrag> sach = sachVertraege(2, vergeben);
    // Tested before the first letter is written, so a database with too few contracts leaves no
    // partial set of documents.
    if (kfz.size() < 2 || sach.size() < 2)
        throw DatenbankFehler(QStringLiteral("Die TIRVO-Demodatenbank enthält zu wenige passende Verträge."));

    // QPdfWriter does not create folders, so the subfolder has to exist before the two letters
    // meant for it.
    const QString unter = QDir(dokumente).filePath(QStringLiteral("Posteingang"));
    QDir().mkpath(unter);
    auto schreiben = [](const QString& datei, const Brief& brief) {
        pdfSchreiben(datei, brief);
        ausgeben(stdout, QStringLiteral("Beispieldokument %1").arg(QDir::toNativeSeparators(datei)));
    };

    // The references point into lists that stay unchanged until the function ends.
    const Vertrag& a = kfz.at(0);
    schreiben(QDir(dokumente).filePath(QStringLiteral("Versicherungsschein Kfz.pdf")),
              {a.gesellschaft, a.kunde, QStringLiteral("Hamburg, 06.01.2025"),
               QStringLiteral("Versicherungsschein Nr. %1").arg(a.vnr),
               {QStringLiteral("anbei erhalten Sie den Versicherungsschein für Ihre Kraftfahrtversicherung."),
                QStringLiteral("Versicherungsnehmer: %1").arg(a.kunde.Anzeigename()),
                QStringLiteral("Vertragsnummer: %1").arg(a.vnr),
                QStringLiteral("Amtliches Kennzeichen: %1, versichert als %2").arg(a.kennzeichen, a.risiko),
                QStringLiteral("Versicherungsbeginn: 01.01.2025"),
                QStringLiteral("Jahresbeitrag: %1").arg(betrag(a.jahresbeitrag))}});

    const Vertrag& s = schaden.vertrag;
    schreiben(QDir(dokumente).filePath(QStringLiteral("Schadenmeldung.pdf")),
              {s.gesellschaft, s.kunde, QStringLiteral("Köln, 20.01.2025"),
               QStringLiteral("Ihr Schaden %1 (%2)").arg(schaden.schadnr, schaden.vorgang),
               {QStringLiteral("wir bestätigen den Eingang Ihrer Schadenmeldung."),
                QStringLiteral("Versicherungsnehmer: %1").arg(s.kunde.Anzeigename()),
                QStringLiteral("Vertragsnummer: %1").arg(s.vnr),
                QStringLiteral("Schadennummer: %1").arg(schaden.schadnr),
                QStringLiteral("Schadentag: %1").arg(schaden.tag.toString(QStringLiteral("dd.MM.yyyy"))),
                QStringLiteral("Kennzeichen: %1, bitte bei Rückfragen angeben").arg(s.kennzeichen)}});

    const Vertrag& b = sach.at(0);
    // The new premium is the stored one plus four percent: 250.00 is printed as "260,00 EUR".
    schreiben(QDir(dokumente).filePath(QStringLiteral("Beitragsanpassung.pdf")),
              {b.gesellschaft, b.kunde, QStringLiteral("München, 03.02.2025"),
               QStringLiteral("Beitragsanpassung zu Ihrem Vertrag %1").arg(b.vnr),
               {QStringLiteral("zum 01.04.2025 passen wir den Beitrag Ihrer Versicherung an."),
                QStringLiteral("Versicherungsnehmer: %1").arg(b.kunde.Anzeigename()),
                QStringLiteral("Vertragsnummer: %1").arg(b.vnr),
                QStringLiteral("Versichert: %1").arg(b.risiko),
                QStringLiteral("neuer Jahresbeitrag: %1").arg(betrag(b.jahresbeitrag * 1.04))}});

    const Vertrag& c = sach.at(1);
    schreiben(QDir(unter).filePath(QStringLiteral("Kündigungsbestätigung.pdf")),
              {c.gesellschaft, c.kunde, QStringLiteral("Stuttgart, 12.02.2025"),
               QStringLiteral("Bestätigung Ihrer Kündigung, Vertrag %1").arg(c.vnr),
               {QStringLiteral("wir bestätigen die Kündigung Ihres Vertrags zum 31.12.2025."),
                QStringLiteral("Versicherungsnehmer: %1").arg(c.kunde.Anzeigename()),
                QStringLiteral("Vertragsnummer: %1").arg(c.vnr),
                QStringLiteral("Ihre Kündigung vom 05.02.2025 ist fristgerecht eingegangen.")}});

    // The second vehicle contract, whose plate differs from that of the first because
    // EinzigesKennzeichen admits no shared plate. The sender is a garage here, so the insurer
    // appears only in the body.
    const Vertrag& d = kfz.at(1);
    schreiben(QDir(unter).filePath(QStringLiteral("Werkstattrechnung.pdf")),
              {QStringLiteral("Autohaus Hofmann GmbH"), d.kunde, QStringLiteral("Heilbronn, 14.02.2025"),
               QStringLiteral("Rechnung Nr. 2025-0217"),
               {QStringLiteral("für die Reparatur Ihres Wagens berechnen wir Ihnen:"),
                QStringLiteral("Kunde: %1").arg(d.kunde.Anzeigename()),
                QStringLiteral("Kfz-Kennzeichen: %1, %2").arg(d.kennzeichen, d.risiko),
                QStringLiteral("Ihr Versicherungsvertrag: %1 bei %2").arg(d.vnr, d.gesellschaft),
                QStringLiteral("Reparatur am 11.02.2025, Rechnungsbetrag 812,40 EUR")}});
}

int anlegen(const QString& ordner, const QString& datenbank, const QString& clientBibliothek)
{
    // Folder and settings store are redirected before anything else, so that what is saved further
    // down belongs to the demo folder. The console messages are in place before the first step
    // that could ask something.
    programmordner::Festlegen(ordner);
    registry::SpeicherortUmlenken(QDir(ordner).filePath(QStringLiteral("registry.ini")));
    MeldungenEinsetzen(std::make_unique<KonsolenMeldungen>());

    TDM dm;
    // Code reaching the data module through DM depends on this local object, which lives until
    // anlegen returns.
    DM = &dm;
    dm.ComputerdatenErmitteln();
    QString fehler;
    if (!dm.Erzeugen({}, &fehler)) {
        ausgeben(stderr, fehler);
        return 1;
    }

    // The same path goes into the directory settings, the connection fields and the settings
    // tables, so the three agree on the inbox.
    const QString eingang = QDir::toNativeSeparators(QDir(ordner).filePath(QStringLiteral("TIRVOScan")));
    const QString dokumente = QDir::toNativeSeparators(QDir(ordner).filePath(QStringLiteral("Dokumente")));
    QDir().mkpath(eingang);
    QDir().mkpath(dokumente);

    // The file dialogs of the intake start in the sample documents.
    verzeichnisse::Felder felder;
    felder.tirvoExpPfad = eingang;
    felder.pdfImpPfad = dokumente;
    felder.pdfVerzImpPfad = dokumente;
    verzeichnisse::Speichern(felder);
    // The demo has no update server to ask.
    registry::SchreibeString(QStringLiteral("UpdateCheckURL"), {});

    // The embedded kind of connection: no server, the database file opened by the client library itself. The IP is
    // only what the connection check asks the name lookup for.
    TIRVOVerbindung verbindung;
    verbindung.felder.ip = QStringLiteral("127.0.0.1");
    verbindung.felder.port = QString::fromLatin1(tirvo::StandardPort);
    verbindung.felder.pfad = QDir::toNativeSeparators(datenbank);
    verbindung.felder.passwort = tirvo::Standardpasswort();
    verbindung.felder.tirvo5 = false;
    verbindung.felder.expPfad = eingang;
    // The client library is a member of the connection object, not one of its `felder`, and is set
    // before saving along with them.
    verbindung.VendorLib = QDir::toNativeSeparators(clientBibliothek);
    verbindung.EinstellungenSpeichern();

    startablauf::EinstellungstabellenAnlegen(dm, eingang);

    // The same check the first start makes; no running TIRVO program is looked for.
    const QTemporaryDir keineProzesse;
    // An empty folder serves as the process table, so the outcome does not depend on what runs on
    // this machine. The temporary folder has to outlive the check, as its destructor deletes it.
    verbindung.procOrdner = keineProzesse.path();
    // On success the connection stays open for dokumenteSchreiben, which reads through it. On
    // failure the collected status lines are the only explanation the caller gets.
    if (!verbindung.CheckTIRVOConn(false)) {
        ausgeben(stderr, QStringLiteral("Die Verbindung zur TIRVO-Demodatenbank kann nicht geöffnet werden:"));
        for (const QString& z : verbindung.status)
            ausgeben(stderr, z);
        return 1;
    }
    // The connection string carries the password, so it is masked before it reaches the console.
    ausgeben(stdout, QStringLiteral("TIRVO-Verbindung %1").arg(tirvo::PasswortVerdeckt(verbindung.TIRVOConnectionString)));

    dokumenteSchreiben(dokumente);
    tirvo::TIRVOConnTrennen();
    return 0;
}

} // namespace

// Exit codes: 0 when the folder is ready, 1 when a step failed, 2 for a wrong number of arguments.
int main(int argc, char** argv)
{
    // Writing PDFs needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt reads the platform variable while constructing the application, so it has to be set by
    // now. Fonts need this object alive during the PDF output.
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Three arguments plus the program's own name make four.
    if (args.size() != 4) {
        ausgeben(stderr, QStringLiteral("Aufruf: AblavoDemoordner DEMO_ORDNER TIRVO_DATENBANK CLIENTBIBLIOTHEK"));
        return 2;
    }
    try {
        // Relative paths are resolved now, because saved settings would otherwise depend on the
        // directory a later start is made from. QDir only works on the text here, so it also
        // serves for the two file paths.
        return anlegen(QDir(args.at(1)).absolutePath(), QDir(args.at(2)).absolutePath(),
                       QDir(args.at(3)).absolutePath());
    } catch (const DatenbankFehler& e) {
        ausgeben(stderr, e.Text());
        return 1;
    }
}
