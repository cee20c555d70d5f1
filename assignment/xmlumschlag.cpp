/*
 * Builds the XML that hands a document with its customer and contract keys to TIRVO and puts it on
 * disk under its final name. AlsXMLSpeichern claims a name and a temporary file, lets
 * UmschlagSchreiben fill that file, and renames it once the data is secured and the source is
 * found unchanged. Two writers share the one open file: libxml2 for the elements, and direct
 * writes for the declaration, the Base64 text and the last newline, so the libxml2 writer must be
 * flushed or freed before a direct write follows. Failures while writing gather in Schreiber and
 * become one message at the end.
 */
#include "assignment/xmlumschlag.h"

#include "common/encode64.h"
#include "settings/dm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <libxml/encoding.h>
#include <libxml/xmlwriter.h>

#include <memory>

namespace {

using sicheresschreiben::TempDatei;

// Freeing the text writer also closes the output buffer it owns, which flushes what is left
// through schreibRueckruf.
struct WriterLoeschen
{
    void operator()(xmlTextWriterPtr w) const { xmlFreeTextWriter(w); }
};

// libxml2 takes a negative result as a failed write. A block counts as written whole or not at
// all, so there is no partial length to report.
int schreibRueckruf(void* kontext, const char* puffer, int laenge)
{
    auto* ziel = static_cast<TempDatei*>(kontext);
    return ziel->Schreiben(puffer, laenge) ? laenge : -1;
}

// Leaves the file open on purpose: it belongs to the caller, and the last newline is written to it
// after libxml2 has closed its buffer.
int schliessRueckruf(void*) { return 0; }

// A failing write is reported by the return values; libxml2's own line on stderr adds nothing.
void stilleFehler(void*, const char*, ...) {}

const xmlChar* x(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// A column that is missing from the record or null in the database gives an empty string, so its
// element is still written, without text.
QString feld(const QSqlRecord& r, const char* name) { return r.value(QLatin1String(name)).toString(); }

// Wraps the libxml2 writer so that the first failure sticks: from then on the calls write nothing,
// and the caller can list its elements without testing each one. Only ok() tells at the end
// whether the text is complete.
class Schreiber
{
public:
    explicit Schreiber(xmlTextWriterPtr w) : m_w(w) {}

    void start(const char* name)
    {
        if (m_ok && xmlTextWriterStartElement(m_w, x(name)) < 0)
            m_ok = false;
    }
    void ende()
    {
        if (m_ok && xmlTextWriterEndElement(m_w) < 0)
            m_ok = false;
    }
    void attribut(const char* name, const QString& wert)
    {
        if (m_ok && xmlTextWriterWriteAttribute(m_w, x(name), x(wert.toUtf8().constData())) < 0)
            m_ok = false;
    }
    // The attribute has to come before the text, because the first text closes the start tag.
    void blatt(const char* name, const char* typ, const QString& wert)
    {
        start(name);
        attribut("type", QLatin1String(typ));
        const QByteArray utf8 = wert.toUtf8();
        if (m_ok && xmlTextWriterWriteString(m_w, x(utf8.constData())) < 0)
            m_ok = false;
        ende();
    }
    bool ok() const { return m_ok; }
    // For failures outside the XML calls, such as reading the source or writing Base64; it stops
    // the following elements too.
    void fehlgeschlagen() { m_ok = false; }

private:
    xmlTextWriterPtr m_w;
    bool m_ok = true;
};

// An invalid date gives an empty string, so its element ends up without text.
QString datum(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }
QString zeit(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }

} // namespace

// All three conditions must hold. UebergabedatenErzeugen takes the two flags in `termin` from the
// state of the form and not from the user's appointment entries.
bool MitTermin(const Uebergabedaten& daten)
{
    return daten.ziel == UebergabeZiel::XMLTermin && daten.termin.panelOffen && daten.termin.xmlTerminAktiv;
}

bool UmschlagSchreiben(const Umschlagdaten& daten, TempDatei& ziel, QString* fehler,
                       sicheresschreiben::Quelllesung* gelesen)
{
    // Opened before anything is written, so that a missing source leaves nothing behind.
    sicheresschreiben::Quelllesung lesung;
    dateizugriff::Datei quelle = dateizugriff::Keine;
    if (const int nr = dateizugriff::QuelleOeffnen(daten.fileName, quelle, lesung.stand)) {
        if (fehler)
            *fehler = sicheresschreiben::QuellUrsache(daten.fileName, nr);
        return false;
    }
    // Closes the source on each way out from here on; it is set up only after the opening
    // succeeded.
    struct Schliessen
    {
        dateizugriff::Datei datei;
        ~Schliessen() { dateizugriff::Schliessen(datei); }
    } schliessen{quelle};

    // The declaration is written as TIRVO expects it, in lower case, which libxml2's own one is not; the
    // writer then encodes everything in ISO-8859-1 with character references for the rest.
    if (!ziel.Schreiben(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"))) {
        if (fehler)
            *fehler = QStringLiteral("Der XML-Umschlag konnte nicht geschrieben werden: %1")
                          .arg(sicheresschreiben::Ursache(ziel.FehlerNr()));
        return false;
    }
    // The handler is set in libxml2 itself and not in this writer, so it stays in place after the
    // function returns.
    xmlSetGenericErrorFunc(nullptr, stilleFehler);
    xmlOutputBufferPtr aus = xmlOutputBufferCreateIO(schreibRueckruf, schliessRueckruf, &ziel,
                                                     xmlFindCharEncodingHandler("ISO-8859-1"));
    std::unique_ptr<xmlTextWriter, WriterLoeschen> writer(aus ? xmlNewTextWriter(aus) : nullptr);
    // The writer owns the buffer only once it was created. If its creation fails, the buffer is
    // still ours and has to be closed here.
    if (!writer) {
        if (aus)
            xmlOutputBufferClose(aus);
        if (fehler)
            *fehler = QStringLiteral("Der XML-Umschlag konnte nicht angelegt werden.");
        return false;
    }
    xmlTextWriterPtr w = writer.get();
    Schreiber s(w);

    const QSqlRecord& r = daten.vertrag;
    const QDate heute = daten.jetzt.date();

    // No start-document call comes first, since the declaration is already in the file and would
    // otherwise appear twice.
    s.start("ENVELOPE");
    s.attribut("MissingData", QStringLiteral("TIRVO"));
    s.attribut("GeneriertMit", QStringLiteral("Ablavo") + QLatin1String(TDM::sVersion));
    s.start("KUNDEN");
    s.start("KUNDE");
    // KEY of the contract record is the id of its customer. It therefore fills TIRVOIDNR of the
    // customer here, while the letter below gets the contract's own TIRVOIDNR as its KEY.
    s.blatt("TIRVOIDNR", "C", feld(r, "KEY"));
    s.blatt("ZUORDNUNG", "C", feld(r, "ZUORDNUNG"));
    // A company has its whole name in VNAME; any other value, an empty one included, is written as
    // surname and first name. The comparison ignores case.
    if (feld(r, "ZUORDNUNG").toUpper() == QLatin1String("FIRMA")) {
        s.blatt("VNAME", "C", feld(r, "VNAME"));
    } else {
        s.blatt("NACHNAME", "C", feld(r, "NACHNAME"));
        s.blatt("VORNAME", "C", feld(r, "VORNAME"));
    }
    s.ende(); // KUNDE
    s.ende(); // KUNDEN
    s.start("VERTRAG");
    s.blatt("TIRVOIDNR", "C", feld(r, "TIRVOIDNR"));
    s.blatt("KEY", "C", feld(r, "KEY"));
    s.blatt("GES", "C", feld(r, "GES"));
    s.ende();
    s.start("DOKUMENTE");
    s.start("BRIEFE");
    s.blatt("TIRVOIDNR", "C", QStringLiteral("NEUESDOKUMENT"));
    s.blatt("KEY", "C", feld(r, "TIRVOIDNR"));
    s.blatt("BFTYP", "C", QStringLiteral("DMS-PDF"));
    s.blatt("TITEL", "C", QDir::toNativeSeparators(daten.fileName));
    s.blatt("ERSTELLT", "D", datum(daten.belegdatum));
    s.blatt("DMS_DATUM", "D", datum(heute));

    // RAWDATA: the file streamed through in blocks of a multiple of 3 bytes, so memory stays flat and no block
    // but the last leaves bits over.
    s.start("RAWDATA");
    s.attribut("type", QStringLiteral("R"));
    // Closing the start tag and flushing hands everything so far to the file; the Base64 text, pure ASCII and
    // so the same in ISO-8859-1, then goes straight to the file without the writer's character conversion.
    if (s.ok() && (xmlTextWriterWriteString(w, x("")) < 0 || xmlTextWriterFlush(w) < 0))
        s.fehlgeschlagen();
    // 786432 bytes, which Base64 turns into 1048576 characters without padding.
    constexpr qint64 Block = 3 * 256 * 1024;
    QByteArray ein(static_cast<qsizetype>(Block), Qt::Uninitialized);
    QByteArray text(static_cast<qsizetype>(encode64::Laenge(Block)), Qt::Uninitialized);
    int lesefehler = 0;
    // Short reads are gathered until the block is full; a read of 0 bytes means the end and sends
    // the rest. A source of 786434 bytes gives one full block and then a block of 2 bytes with
    // padding. An empty source gives no text at all.
    for (qint64 gefuellt = 0; s.ok();) {
        qint64 n = 0;
        if (const int nr = dateizugriff::Lesen(quelle, ein.data() + gefuellt, Block - gefuellt, n)) {
            lesefehler = nr;
            s.fehlgeschlagen();
            break;
        }
        gefuellt += n;
        lesung.gelesen += n;
        if (gefuellt == Block || (n == 0 && gefuellt > 0)) {
            const qint64 zeichen = encode64::Kodieren(ein.constData(), gefuellt, text.data());
            if (!ziel.Schreiben(text.constData(), zeichen))
                s.fehlgeschlagen();
            gefuellt = 0;
        }
        if (n == 0)
            break;
    }
    s.ende(); // RAWDATA
    s.ende(); // BRIEFE
    s.ende(); // DOKUMENTE

    if (const Terminangaben* t = daten.termin) {
        const bool zuKunde = t->terminZu == TerminZu::Kunde;
        s.start("TERMINE");
        s.start("TERMIN");
        s.blatt("TIRVOIDNR", "C", QStringLiteral("NEUERTERMIN"));
        s.blatt("TERMINSTATUS", "C", QStringLiteral("Nicht begonnen"));
        // The appointment hangs on the customer or on the contract, so KEY and ART must be chosen
        // by the same condition.
        s.blatt("KEY", "C", zuKunde ? feld(r, "KEY") : feld(r, "TIRVOIDNR"));
        s.blatt("ART", "C", zuKunde ? QStringLiteral("Kunde") : QStringLiteral("Vertrag"));
        s.blatt("DATUM", "D", datum(t->datum));
        s.blatt("GRUND", "C", t->grund);
        QString info = t->info;
        // Going through plain \n first brings mixed line ends to \r\n without doubling them:
        // "a\r\nb\rc" becomes "a\nb\nc" and then "a\r\nb\r\nc". Replacing \n directly would turn
        // an existing \r\n into \r\r\n.
        info.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        info.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        info.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        s.blatt("INFO", "B", info);
        s.blatt("TERMIN_FUER", "C", t->fuer);
        s.blatt("ANGELEGTDATUM", "D", datum(heute));
        s.blatt("ANGELEGTVON", "C", t->von);
        s.blatt("ANGELEGTZEIT", "T", zeit(daten.jetzt.time()));
        if (t->art == TerminArt::Termin)
            s.blatt("ENDDATUM", "D", datum(t->enddatum));
        s.blatt("ALARMACTIVE", "I", t->alarm ? QStringLiteral("1") : QStringLiteral("0"));
        if (t->alarm) {
            s.blatt("ALARMDATUM", "D", datum(t->alarmDatum));
            s.blatt("ALARMZEIT", "T", zeit(t->alarmZeit));
        }
        s.blatt("ALARMSTATUS", "I", QStringLiteral("0"));
        s.blatt("PRIO", "C", t->prio);
        if (t->art == TerminArt::VorgangNeu)
            s.blatt("VORGANGSART", "C", QStringLiteral("Vorgang"));
        s.blatt("KATEGORIE", "C",
                t->art == TerminArt::Termin    ? QStringLiteral("Termin")
                : t->art == TerminArt::Aufgabe ? QStringLiteral("Aufgabe")
                                               : QStringLiteral("Vorgang"));
        s.blatt("WEITERVON", "C", QString());
        s.ende(); // TERMIN
        s.ende(); // TERMINE
    }
    s.ende(); // ENVELOPE
    // Flushed explicitly because freeing the writer returns no result, and a failure of the last
    // write would go unnoticed.
    if (s.ok() && xmlTextWriterFlush(w) < 0)
        s.fehlgeschlagen();
    writer.reset();
    // Written past libxml2, so it may come only after the writer is gone and its text is in the
    // file.
    if (s.ok() && !ziel.Schreiben("\n", 1))
        s.fehlgeschlagen();

    if (!s.ok()) {
        if (fehler) {
            // A read error names the source file. Otherwise the target's error number counts, or
            // EIO when libxml2 failed without the file having one.
            if (lesefehler)
                *fehler = sicheresschreiben::QuellUrsache(daten.fileName, lesefehler);
            else
                *fehler = QStringLiteral("Der XML-Umschlag konnte nicht geschrieben werden: %1")
                              .arg(sicheresschreiben::Ursache(ziel.FehlerNr() ? ziel.FehlerNr() : EIO));
        }
        return false;
    }
    if (gelesen)
        *gelesen = lesung;
    return true;
}

QString AlsXMLSpeichern(const Umschlagdaten& daten, const QString& zielname, QString* fehler,
                        sicheresschreiben::Quelllesung* gelesen)
{
    TempDatei temp;
    sicheresschreiben::Anspruch anspruch;
    if (!sicheresschreiben::Beanspruchen(zielname, {QStringLiteral(".xml")}, anspruch, temp)) {
        if (fehler)
            *fehler = QStringLiteral("Der XML-Umschlag konnte nicht geschrieben werden: %1")
                          .arg(sicheresschreiben::Ursache(temp.FehlerNr()));
        return {};
    }
    sicheresschreiben::Quelllesung lesung;
    // The cause is already in `fehler`, so it must not be overwritten here.
    if (!UmschlagSchreiben(daten, temp, fehler, &lesung))
        return {};
    sicheresschreiben::Haltepunkt("kopiert");
    const QString endname = anspruch.basis + QStringLiteral(".xml");
    if (!temp.Sichern()) {
        if (fehler)
            *fehler = QStringLiteral("Der XML-Umschlag konnte nicht geschrieben werden: %1")
                          .arg(sicheresschreiben::Ursache(temp.FehlerNr()));
        return {};
    }
    // Checked after the whole source was read and the envelope secured, but before the rename, so
    // that a document changed during the copy does not appear under the final name.
    if (!lesung.Unveraendert(daten.fileName)) {
        if (fehler)
            *fehler = sicheresschreiben::QuelleVeraendert(daten.fileName);
        return {};
    }
    // Handed out before the rename, so it may be filled although the rename then fails; only the
    // returned name tells of success.
    if (gelesen)
        *gelesen = lesung;
    if (!temp.Abschliessen(endname)) {
        if (fehler)
            *fehler = QStringLiteral("Der XML-Umschlag konnte nicht geschrieben werden: %1")
                          .arg(sicheresschreiben::Ursache(temp.FehlerNr()));
        return {};
    }
    return endname;
}
