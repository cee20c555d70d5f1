#include "assignment/uebergabe.h"

#include "common/warten.h"
#include "assignment/seitendatei.h"
#include "assignment/sicheresschreiben.h"
#include "assignment/xmlumschlag.h"
#include "platform/meldungen.h"
#include "settings/dm.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using sicheresschreiben::TempDatei;

bool vertragsseite(tSeite s)
{
    return s == tSeite::spKundeVertrag || s == tSeite::spVertragsnummer
        || s == tSeite::spKfzKennzeichen;
}

void rufe(const std::function<void()>& f)
{
    if (f)
        f();
}

void warten(const UebergabeFenster& f, int ms)
{
    if (f.warten)
        f.warten(ms);
    else
        Wait(ms);
}

void ereignisse(const UebergabeFenster& f)
{
    if (f.ereignisseVerarbeiten)
        f.ereignisseVerarbeiten();
    else
        QCoreApplication::processEvents();
}

void knopf(const UebergabeFenster& f, bool an)
{
    if (f.knopfAktivieren)
        f.knopfAktivieren(an);
}

QString kopierfehler(const QString& ursache)
{
    return QStringLiteral("Fehler beim Kopieren der Datei!") + QStringLiteral("\n\n") + ursache;
}

// Extension with its dot, as the file name carries it.
QString endung(const QString& datei)
{
    const QString name = QFileInfo(datei).fileName();
    const qsizetype punkt = name.lastIndexOf(QLatin1Char('.'));
    return punkt < 0 ? QString() : name.mid(punkt);
}

// Changes younger than this mean that the source is still being written.
constexpr qint64 RuheMs = 2000;
// How long a hand-over waits for a source that keeps changing.
constexpr qint64 WartenHoechstensMs = 30000;
constexpr int WarteschrittMs = 250;

qint64 uhr(const UebergabeFenster& f)
{
    return f.uhr ? f.uhr() : QDateTime::currentMSecsSinceEpoch();
}

void status(const UebergabeFenster& f, const QString& text)
{
    if (f.statusZeigen)
        f.statusZeigen(text);
}

// Waits while the source is still being written: until its last change lies `RuheMs` back, or it has not
// changed for that long while we watched (its clock may be ahead of ours). false when it kept changing.
// A source that cannot be looked at is left to the copy, which reports why.
bool quelleRuhig(const QString& quelle, const UebergabeFenster& f)
{
    sicheresschreiben::Dateistand stand;
    if (!sicheresschreiben::StandLesen(quelle, stand) || !stand.regulaer)
        return true;
    const qint64 beginn = uhr(f);
    qint64 ruhigSeit = beginn;
    bool gewartet = false;
    bool ruhig = true;
    for (;;) {
        const qint64 jetzt = uhr(f);
        if (jetzt - stand.AenderungMs() >= RuheMs || jetzt - ruhigSeit >= RuheMs)
            break;
        if (jetzt - beginn >= WartenHoechstensMs) {
            ruhig = false;
            break;
        }
        if (!gewartet)
            status(f, QStringLiteral("Warte, bis die Quelldatei fertig geschrieben ist ..."));
        gewartet = true;
        warten(f, WarteschrittMs);
        sicheresschreiben::Dateistand neu;
        if (!sicheresschreiben::StandLesen(quelle, neu))
            break;
        if (!(neu == stand)) {
            stand = neu;
            ruhigSeit = uhr(f);
        }
    }
    if (gewartet)
        status(f, QString());
    return ruhig;
}

QString quelleUnruhig(const QString& quelle)
{
    return QStringLiteral("Die Quelldatei %1 wird noch geschrieben: sie hat sich in den letzten %2 Sekunden immer "
                          "wieder verändert.\n\nEs wurde nichts übergeben, die Quelldatei bleibt erhalten. Bitte "
                          "übergeben Sie sie noch einmal, wenn das schreibende Programm fertig ist.")
        .arg(QDir::toNativeSeparators(quelle))
        .arg(WartenHoechstensMs / 1000);
}

// Copy and side file: both written under temporary names and flushed, then renamed, the side file first. Until
// the document has its name its claim stays locked, so a hand-over cut off in between is seen as such and undone
// by the next one (`sicheresschreiben::Aufraeumen`); a side file alone is never taken by TIRVO.
bool kopieMitSeitendatei(const Uebergabedaten& d, const QString& zielname, QString& neuerName,
                         sicheresschreiben::Quelllesung& gelesen)
{
    const QString ext = endung(d.fileName);
    const QString ordner = QFileInfo(zielname).path();
    if (!QFileInfo(ordner).isDir()) {
        meldungen().Fehler(kopierfehler(sicheresschreiben::Ursache(ENOENT)));
        return false;
    }
    TempDatei dokument;
    sicheresschreiben::Anspruch anspruch;
    if (!sicheresschreiben::Beanspruchen(zielname, {ext, QStringLiteral(".ini")}, anspruch, dokument)) {
        meldungen().Fehler(kopierfehler(sicheresschreiben::Ursache(dokument.FehlerNr())));
        return false;
    }
    sicheresschreiben::Haltepunkt("angelegt");
    const bool kopiert = dokument.Kopieren(d.fileName);
    if (kopiert && d.mitBelegdatum && d.belegdatum.isValid())
        dokument.LetzteAenderungSetzen(QDateTime(d.belegdatum, QTime(0, 0)).toMSecsSinceEpoch());
    if (!kopiert) {
        meldungen().Fehler(kopierfehler(dokument.FehlerBeiQuelle()
                                            ? sicheresschreiben::QuellUrsache(d.fileName, dokument.FehlerNr())
                                            : sicheresschreiben::Ursache(dokument.FehlerNr())));
        return false;
    }
    sicheresschreiben::Haltepunkt("kopiert");
    // Both files go to disk together and are then flushed one after the other, which costs little more than
    // one flush.
    dokument.Anstossen();

    const QString basisname = QFileInfo(anspruch.basis).fileName();
    const QString iniName = anspruch.basis + QStringLiteral(".ini");
    TempDatei ini;
    auto iniFehler = [&] {
        meldungen().Fehler(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden: %2")
                               .arg(QDir::toNativeSeparators(iniName), sicheresschreiben::Ursache(ini.FehlerNr())));
        return false;
    };
    if (!ini.Anlegen(sicheresschreiben::TempName(ordner, basisname + QStringLiteral(".ini")))
        || !ini.Schreiben(seitendatei::Bytes(seitendatei::Text(d))))
        return iniFehler();
    ini.Anstossen();
    sicheresschreiben::Haltepunkt("seitendatei");
    if (!dokument.Sichern()) {
        meldungen().Fehler(kopierfehler(sicheresschreiben::Ursache(dokument.FehlerNr())));
        return false;
    }
    if (!ini.Sichern())
        return iniFehler();
    // The last moment to notice a source that was still being written: nothing has its final name yet.
    if (!dokument.Quelle().Unveraendert(d.fileName)) {
        meldungen().Fehler(sicheresschreiben::QuelleVeraendert(d.fileName));
        return false;
    }

    if (!ini.Abschliessen(iniName))
        return iniFehler();
    sicheresschreiben::Haltepunkt("zwischen");
    const QString dokName = anspruch.basis + ext;
    if (!dokument.Abschliessen(dokName)) {
        QFile::remove(iniName);
        meldungen().Fehler(kopierfehler(sicheresschreiben::Ursache(dokument.FehlerNr())));
        return false;
    }
    sicheresschreiben::Haltepunkt("fertig");
    neuerName = dokName;
    gelesen = dokument.Quelle();
    return true;
}

// The names of the collision rule without writing anything (XML mode: they only name the mail attachment).
QString freierName(const QString& zielname, const QString& ext)
{
    for (int n = 0;; ++n) {
        const QString basis = sicheresschreiben::Kandidat(zielname, n);
        if (!sicheresschreiben::Vorhanden(basis + ext) && !sicheresschreiben::Vorhanden(basis + QStringLiteral(".ini")))
            return basis + ext;
    }
}

// `gelesen`: what the hand-over copied; a source that has changed since is no longer what reached the inbox.
void quelleLoeschen(const Uebergabedaten& d, const UebergabeFenster& f, const sicheresschreiben::Quelllesung* gelesen)
{
    rufe(f.dateiVerbergen);
    warten(f, 500);
    if (gelesen && !gelesen->Unveraendert(d.fileName)) {
        meldungen().Fehler(QStringLiteral("Die Quelldatei %1 hat sich nach dem Kopieren verändert und wird deshalb "
                                          "nicht gelöscht. Im TIRVO-Eingang liegt die Fassung von vorher.")
                               .arg(QDir::toNativeSeparators(d.fileName)));
        return;
    }
    if (!d.scanModus || d.letzteSeiteTIF) {
        const QString datei = d.listenDatei.isEmpty() ? d.fileName : d.listenDatei;
        for (int runde = 0; runde < 10 && QFileInfo::exists(datei); ++runde) {
            QFile::remove(datei);
            if (!d.fileName.isEmpty())
                QFile::remove(d.fileName);
            ereignisse(f);
            warten(f, 500);
        }
        if (QFileInfo::exists(datei)) {
            meldungen().Fehler(QStringLiteral("Die Quelldatei ") + QDir::toNativeSeparators(datei)
                               + QStringLiteral(" konnte nicht gelöscht werden!"));
            return;
        }
        rufe(f.eintragEntfernen);
        return;
    }
    // Only part of the scan was handed over: the converted part goes, the scan stays listed.
    if (d.speichernAlsPDF)
        QFile::remove(d.fileName);
    rufe(f.dateilisteChange);
    rufe(f.seiteZuruecksetzen);
}

} // namespace

void DateiAuslassen(const UebergabeFenster& fenster) { rufe(fenster.eintragEntfernen); }

void DateiLoeschen(const Uebergabedaten& daten, const UebergabeFenster& fenster)
{
    quelleLoeschen(daten, fenster, nullptr);
}

UebergabeErgebnis Uebergeben(Uebergabedaten& d, const UebergabeFenster& f)
{
    if (d.belegdatumText.contains(QLatin1Char(' ')) || !d.belegdatum.isValid()) {
        meldungen().Fehler(QStringLiteral("Bitte geben Sie ein Belegdatum an!"));
        rufe(f.belegdatumFokussieren);
        return UebergabeErgebnis::Abgebrochen;
    }
    knopf(f, false);

    // A chosen XML target travels as an envelope only for a contract; for a customer it becomes a copy with
    // side file, as on the other pages, so the document is never dropped.
    const bool xmlModus = d.ziel != UebergabeZiel::Verzeichnis && vertragsseite(d.seite)
                       && d.zuordnung == Zuordnungsart::Vertrag;

    QString ziel;
    if (d.mehrereZielverzeichnisse) {
        if (d.zielverzeichnis.isEmpty()) {
            meldungen().Information(QStringLiteral("Bitte ein Verzeichnis wählen."));
            knopf(f, true);
            rufe(f.verzeichnisseAufklappen);
            return UebergabeErgebnis::Abgebrochen;
        }
        if (d.dateinameAufbau.contains(QLatin1String("<@belegart")) && d.belegart.isEmpty()) {
            meldungen().Information(QStringLiteral("Bitte eine Belegart wählen."));
            knopf(f, true);
            rufe(f.belegartenAufklappen);
            return UebergabeErgebnis::Abgebrochen;
        }
        ziel = d.zielverzeichnis;
    } else {
        ziel = d.tirvoExpPfad;
    }
    if (d.nameFeld.trimmed().isEmpty()) {
        meldungen().Fehler(QStringLiteral("Der Dateiname ist leer. Bitte wählen Sie einen Datensatz und prüfen Sie "
                                          "Belegdatum und Dateinamenaufbau."));
        knopf(f, true);
        return UebergabeErgebnis::Abgebrochen;
    }
    if (ziel.trimmed().isEmpty()) {
        meldungen().Fehler(kopierfehler(QStringLiteral("Es ist kein Zielverzeichnis eingestellt.")));
        knopf(f, true);
        return UebergabeErgebnis::Abgebrochen;
    }
    ziel = QDir::fromNativeSeparators(ziel);
    while (ziel.size() > 1 && ziel.endsWith(QLatin1Char('/')))
        ziel.chop(1);
    const QString zielname = ziel + (xmlModus ? QStringLiteral("/TIRVOXML/") : QStringLiteral("/")) + d.nameFeld;

    const QString vorher = d.fileName;
    if (f.vorBelegzuordnung) {
        const bool weiter = f.vorBelegzuordnung(d.fileName);
        ereignisse(f);
        if (!weiter)
            return UebergabeErgebnis::Abgebrochen;
        if (f.letzteSeiteTIF)
            d.letzteSeiteTIF = f.letzteSeiteTIF();
    }

    const bool mitTermin = xmlModus && MitTermin(d);
    if (mitTermin && d.termin.terminZu == TerminZu::KeineWahl) {
        meldungen().Information(QStringLiteral(
            "Bitte wählen Sie, ob der Termin einem Vertrag oder einem Kunden zugeordnet werden soll."));
        return UebergabeErgebnis::Abgebrochen;
    }

    QDir wurzel;
    const QString exp = QDir::fromNativeSeparators(d.tirvoExpPfad);
    if (!exp.trimmed().isEmpty()) {
        wurzel.mkpath(exp);
        if (xmlModus)
            wurzel.mkpath(exp + QStringLiteral("/TIRVOXML"));
    }
    // The chosen one of several directories is created as well, or its documents would fail to arrive.
    wurzel.mkpath(QFileInfo(zielname).path());

    // A file the host has just made itself (the pages cut out of a scan) is complete; only a file from outside
    // may still be in the works.
    if (d.fileName == vorher && !quelleRuhig(d.fileName, f)) {
        meldungen().Fehler(quelleUnruhig(d.fileName));
        knopf(f, true);
        return UebergabeErgebnis::Fehlgeschlagen;
    }

    QString neuerName;
    QString geschrieben; // the folder of the new files
    sicheresschreiben::Quelllesung gelesen;
    if (xmlModus) {
        neuerName = freierName(zielname, endung(d.fileName));
        Umschlagdaten u;
        u.vertrag = d.vertrag;
        u.fileName = d.fileName;
        u.belegdatum = d.belegdatum;
        u.termin = mitTermin ? &d.termin : nullptr;
        QString fehler;
        const QString umschlag = AlsXMLSpeichern(u, zielname, &fehler, &gelesen);
        if (umschlag.isEmpty()) {
            meldungen().Fehler(fehler);
            return UebergabeErgebnis::Fehlgeschlagen;
        }
        geschrieben = QFileInfo(umschlag).path();
        d.uebergebeneDatei = umschlag;
    } else if (!kopieMitSeitendatei(d, zielname, neuerName, gelesen)) {
        return UebergabeErgebnis::Fehlgeschlagen;
    } else {
        geschrieben = QFileInfo(neuerName).path();
        d.uebergebeneDatei = neuerName;
    }

    // The document is complete in the inbox; a failing mail no longer touches it.
    if (d.emailSenden && f.mailVersenden)
        f.mailVersenden(d, neuerName);

    // The document is in the inbox; a failing count must not turn that into a failure or keep the entry.
    try {
        if (f.dateiZaehlen)
            f.dateiZaehlen();
        else if (DM)
            DM->DateiZaehlen();
    } catch (const DatenbankFehler& e) {
        meldungen().Fehler(QString::fromUtf8(e.what()));
    }

    if (d.quelldateiLoeschen) {
        // The new names must survive a power cut before the only other copy goes. Files are always flushed
        // before they get their names; the folder entries only here, where the source is at stake.
        sicheresschreiben::OrdnerSichern(geschrieben);
        quelleLoeschen(d, f, &gelesen);
    } else
        rufe(f.eintragEntfernen);

    if (d.maskeLeeren)
        rufe(f.maskeLeeren);
    return UebergabeErgebnis::Uebergeben;
}
