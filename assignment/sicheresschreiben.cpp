/*
 * Writes files under a locked temporary name and gives them their final name only at the end.
 * Beanspruchen clears leftovers, looks for the first free base name and claims it by creating the
 * temporary file. The caller then fills that file with Schreiben or Kopieren and ends with
 * Abschliessen, which secures the data, renames without replacing and lets go of the lock. The
 * lock is what tells a working writer from one that is gone, and Aufraeumen relies on it. Failures
 * are kept as an error number, which Ursache and QuellUrsache turn into German text.
 */
#include "assignment/sicheresschreiben.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace sicheresschreiben {

namespace {

#ifdef ABLAVO_TEST_HOOKS
int g_fehlerNr = 0;
int g_nach = 0;

// Counts down over all places that ask: with g_nach at 2 two calls pass and the third fails. The
// error then clears itself, so it strikes once.
bool eingespeist(int& nr)
{
    if (g_fehlerNr == 0)
        return false;
    if (g_nach-- > 0)
        return false;
    nr = g_fehlerNr;
    g_fehlerNr = 0;
    return true;
}

std::function<void(const char*)>& beiHalt()
{
    static std::function<void(const char*)> f;
    return f;
}
#else
bool eingespeist(int&) { return false; }
#endif

namespace dz = dateizugriff;

// The longest file name the common file systems take (bytes on Linux, UTF-16 units on Windows).
constexpr qsizetype NameHoechstens = 255;

// Aufraeumen finds leftovers by this prefix and ending; files left under other ones would no
// longer be found.
const QLatin1String TempPraefix("~");
const QLatin1String TempEndung(".ablavo");

// FNV-1a: a checksum that is the same in every process (Qt's hash is seeded per process).
quint64 pruefsumme(const QByteArray& bytes)
{
    quint64 h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// The name depends on the base name alone, so two writers of the same base meet at the same
// temporary file, and verwaisteSeitendatei can compute it again. A name that is too long keeps its
// beginning and gets a checksum of the whole, so that long names with the same beginning still
// differ.
QString tempDateiname(const QString& basis)
{
    const QString voll = TempPraefix + basis + TempEndung;
    if (dz::NamensLaenge(voll) <= NameHoechstens)
        return voll;
    const QString summe = QStringLiteral("~%1").arg(pruefsumme(QFile::encodeName(basis)), 16, 16, QLatin1Char('0'));
    // Prefix 1, checksum with its "~" 17 and ending 7 make 25, which leaves 230 of 255 for the
    // beginning.
    const qsizetype rest = NameHoechstens - dz::NamensLaenge(TempPraefix + summe + TempEndung);
    QString anfang;
    for (qsizetype i = 0; i < basis.size();) {
        // A surrogate pair is taken or dropped as a whole; half of one is no valid character.
        const qsizetype n = basis.at(i).isHighSurrogate() && i + 1 < basis.size() ? 2 : 1;
        const QString zeichen = basis.mid(i, n);
        if (dz::NamensLaenge(anfang + zeichen) > rest)
            break;
        anfang += zeichen;
        i += n;
    }
    return TempPraefix + anfang + summe + TempEndung;
}

// The side file that a writer gone between its two renames left under its final name: `basis` + ".ini" whose
// claim is `claim`, when no document of that base name exists beside it. Empty when there is none.
QString verwaisteSeitendatei(const QStringList& namen, const QString& claim)
{
    const QLatin1String ini(".ini");
    for (const QString& name : namen) {
        // A shortened claim cannot be turned back into its base name, so each side file's name is
        // turned into a claim and compared.
        if (!name.endsWith(ini) || tempDateiname(name.chopped(ini.size())) != claim)
            continue;
        const QString basis = name.chopped(ini.size());
        for (const QString& anderer : namen) {
            if (anderer == name)
                continue;
            // The document is the base name itself or the base name with one extension: for
            // "Brief" that is "Brief.pdf", but not "Brief.alt.pdf", whose base is "Brief.alt".
            const bool dokument = anderer == basis
                               || (anderer.startsWith(basis + QLatin1Char('.'))
                                   && !anderer.mid(basis.size() + 1).contains(QLatin1Char('.')));
            if (dokument)
                return {};
        }
        return name;
    }
    return {};
}

} // namespace

#ifdef ABLAVO_TEST_HOOKS
void FehlerEinspeisen(int fehlerNr, int nach)
{
    g_fehlerNr = fehlerNr;
    g_nach = nach;
}

void HaltepunktSetzen(std::function<void(const char*)> f) { beiHalt() = std::move(f); }

void Haltepunkt(const char* name)
{
    if (const auto& f = beiHalt())
        f(name);
}
#else
void Haltepunkt(const char*) {}
#endif

QString Ursache(int fehlerNr)
{
    switch (fehlerNr) {
    case KeineGewoehnlicheDatei:
        return QStringLiteral("Das ist keine gewöhnliche Datei (sondern ein Ordner, eine Pipe oder ein Gerät).");
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("Der Datenträger ist voll.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Keine Berechtigung zum Schreiben in das Zielverzeichnis.");
    case EROFS:
        return QStringLiteral("Das Zielverzeichnis ist schreibgeschützt.");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Das Zielverzeichnis existiert nicht.");
    case EEXIST:
        return QStringLiteral("Die Zieldatei existiert bereits.");
    case EIO:
        return QStringLiteral("Fehler beim Zugriff auf den Datenträger.");
    case ENAMETOOLONG:
        return QStringLiteral("Der Dateiname ist zu lang.");
    default:
        return QStringLiteral("Fehler %1: %2").arg(fehlerNr).arg(QString::fromLocal8Bit(std::strerror(fehlerNr)));
    }
}

QString QuellUrsache(const QString& datei, int fehlerNr)
{
    const QString name = QDir::toNativeSeparators(datei);
    // The numbers need their own wording here, since Ursache would blame the target folder for a
    // missing source.
    if (fehlerNr == ENOENT)
        return QStringLiteral("Die Quelldatei %1 existiert nicht.").arg(name);
    if (fehlerNr == EACCES || fehlerNr == EPERM)
        return QStringLiteral("Keine Berechtigung zum Lesen der Quelldatei %1.").arg(name);
    if (fehlerNr == KeineGewoehnlicheDatei)
        return QStringLiteral("Die Quelldatei %1 ist keine gewöhnliche Datei (sondern ein Ordner, eine Pipe oder ein "
                              "Gerät) und kann nicht übergeben werden.")
            .arg(name);
    return QStringLiteral("Die Quelldatei %1 kann nicht gelesen werden: %2").arg(name, Ursache(fehlerNr));
}

bool Quelllesung::Unveraendert(const QString& pfad) const
{
    Dateistand jetzt;
    // The byte count matters too: it shows that the copy took in exactly the size seen on opening,
    // which an equal state before and after does not prove.
    return StandLesen(pfad, jetzt) && jetzt == stand && gelesen == stand.groesse;
}

QString QuelleVeraendert(const QString& datei)
{
    return QStringLiteral("Die Quelldatei %1 hat sich während der Übergabe verändert; sie wird wohl noch "
                          "geschrieben.\n\nEs wurde nichts übergeben, die Quelldatei bleibt erhalten. Bitte übergeben "
                          "Sie sie noch einmal, wenn sie fertig ist.")
        .arg(QDir::toNativeSeparators(datei));
}

QString TempName(const QString& ordner, const QString& basis)
{
    // The temporary file lies in the target folder itself, so the final rename stays within one
    // directory.
    return ordner + QLatin1Char('/') + tempDateiname(basis);
}

QString Kandidat(const QString& zielname, int n)
{
    // "Brief" for 0, "Brief_1" for 1, and so on.
    return n == 0 ? zielname : zielname + QLatin1Char('_') + QString::number(n);
}

TempDatei::~TempDatei() { Verwerfen(); }

bool TempDatei::fehler(int nr)
{
    m_fehler = nr;
    return false;
}

// Large files start their way to the disk while they are still being written, so the flush at the end has
// little left to wait for.
void TempDatei::rueckschreibenAnstossen(qint64 neu)
{
    // With writes of 3 MiB the third one reaches 9 MiB and starts all 9; the next start comes at
    // 18.
    constexpr qint64 Schritt = 8 * 1024 * 1024;
    m_geschrieben += neu;
    if (m_geschrieben - m_angestossen >= Schritt)
        Anstossen();
}

void TempDatei::Anstossen()
{
    dz::Anstossen(m_datei, m_angestossen, m_geschrieben);
    m_angestossen = m_geschrieben;
}

bool TempDatei::Anlegen(const QString& pfad)
{
    // The object can be used again: an unfinished file from before is removed and its lock
    // released first.
    Verwerfen();
    m_fehler = 0;
    m_fertig = false;
    m_gesichert = false;
    m_mtime = -1;
    m_geschrieben = 0;
    m_angestossen = 0;
    m_quelle = {};
    int nr = 0;
    if (eingespeist(nr))
        return fehler(nr);
    if (const int fehlerNr = dz::GesperrtAnlegen(pfad, m_datei))
        return fehler(fehlerNr);
    // Set only after success. If creation fails because another writer holds the name, Verwerfen
    // must not find a path here, or it would delete that writer's file.
    m_pfad = pfad;
    return true;
}

bool TempDatei::Schreiben(const char* daten, qint64 laenge)
{
    int nr = 0;
    if (eingespeist(nr))
        return fehler(nr);
    if (const int fehlerNr = dz::Schreiben(m_datei, daten, laenge))
        return fehler(fehlerNr);
    rueckschreibenAnstossen(laenge);
    return true;
}

bool TempDatei::Kopieren(const QString& quelle)
{
    m_quellfehler = false;
    m_quelle = {};
    dz::Datei ein = dz::Keine;
    if (const int fehlerNr = dz::QuelleOeffnen(quelle, ein, m_quelle.stand)) {
        m_quellfehler = true;
        return fehler(fehlerNr);
    }
    // The first source copied sets the time handed on when securing; further sources appended to
    // the same file leave it alone.
    if (m_mtime < 0)
        m_mtime = m_quelle.stand.AenderungMs();
    dz::Kopierschritte schritte;
    schritte.vorBlock = [] {
        int nr = 0;
        return eingespeist(nr) ? nr : 0;
    };
    schritte.nachBlock = [this](qint64 n) { rueckschreibenAnstossen(n); };
    bool beiQuelle = false;
    const int fehlerNr = dz::Kopieren(ein, m_datei, schritte, m_quelle.gelesen, beiQuelle);
    dz::Schliessen(ein);
    // Tells whether reading or writing failed, which decides between the wording for the source
    // and that for the target.
    m_quellfehler = beiQuelle;
    return fehlerNr == 0 || fehler(fehlerNr);
}

bool TempDatei::Sichern()
{
    if (m_datei == dz::Keine)
        return fehler(EBADF);
    int nr = 0;
    if (eingespeist(nr))
        return fehler(nr);
    if (const int fehlerNr = dz::Sichern(m_datei, m_mtime))
        return fehler(fehlerNr);
    m_gesichert = true;
    return true;
}

bool TempDatei::Abschliessen(const QString& ziel)
{
    // Secured before the rename, so the final name does not appear ahead of the data.
    if (!m_gesichert && !Sichern())
        return false;
    // If the target exists by now, this fails and m_fertig stays false, so Verwerfen still removes
    // the temporary file.
    if (const int fehlerNr = dz::UmbenennenOhneErsetzen(m_pfad, ziel))
        return fehler(fehlerNr);
    // Closing releases the lock only now that the file has its final name.
    m_fertig = true;
    // Taken out of the member before closing, so a later Verwerfen does not close the same handle
    // twice.
    const dz::Datei datei = m_datei;
    m_datei = dz::Keine;
    const int fehlerNr = dz::Schliessen(datei);
    // If closing fails the result is false although the file already bears its final name;
    // Verwerfen leaves it there.
    return fehlerNr == 0 || fehler(fehlerNr);
}

void TempDatei::Verwerfen()
{
    // Removed while still locked, so nobody takes it for the leftover of a writer that is gone.
    if (!m_fertig && !m_pfad.isEmpty())
        dz::Loeschen(m_pfad);
    dz::Schliessen(m_datei);
    m_datei = dz::Keine;
    m_pfad.clear();
    m_fertig = false;
    m_gesichert = false;
}

int Aufraeumen(const QString& ordner)
{
    int entfernt = 0;
    QStringList namen;
    bool namenGelesen = false;
    const QDir dir(ordner);
    for (const QString& temp : dz::NamenIn(ordner, TempPraefix, TempEndung)) {
        // A file still locked by its writer yields no handle and is passed over. The handle
        // obtained stays open until both files are dealt with.
        const dz::Datei verwaist = dz::VerwaistOeffnen(dir.filePath(temp));
        if (verwaist == dz::Keine)
            continue;
        // The whole folder is listed at most once, and only when there is a leftover to judge.
        if (!namenGelesen) {
            namen = dz::NamenIn(ordner);
            namenGelesen = true;
        }
        // The side file goes before its claim: if this run is cut short in between, the claim
        // remains and leads the next run to it. The other way round the side file would stay for
        // good.
        const QString seitendatei = verwaisteSeitendatei(namen, temp);
        if (!seitendatei.isEmpty())
            dz::Loeschen(dir.filePath(seitendatei));
        if (dz::Loeschen(dir.filePath(temp)) == 0)
            ++entfernt;
        dz::Schliessen(verwaist);
    }
    return entfernt;
}

bool Beanspruchen(const QString& zielname, const QStringList& endungen, Anspruch& anspruch, TempDatei& temp)
{
    const QFileInfo info(zielname);
    const QString ordner = info.path();
    const QString name = info.fileName();
    Aufraeumen(ordner);
    const qsizetype hoechstens = qMin(NameHoechstens, dz::NameHoechstens(ordner));
    // One taken ending rules out the base name for all of them, so files that belong together
    // share one number: with "Brief.ini" present, "Brief.pdf" moves to "Brief_1.pdf" too.
    auto belegt = [&](const QString& basis) {
        for (const QString& endung : endungen)
            if (Vorhanden(basis + endung))
                return true;
        return false;
    };
    for (int n = 0;; ++n) {
        const QString basis = Kandidat(zielname, n);
        // Checked for every candidate because the number lengthens the name. This also ends the
        // loop, as higher numbers would not be shorter.
        for (const QString& endung : endungen) {
            // The final names count, not the temporary one (which is shortened where needed).
            if (dz::NamensLaenge(Kandidat(name, n) + endung) > hoechstens) {
                temp.Verwerfen();
                return temp.fehler(ENAMETOOLONG);
            }
        }
        if (belegt(basis))
            continue;
        if (!temp.Anlegen(TempName(ordner, Kandidat(name, n)))) {
            if (temp.FehlerNr() == EEXIST)
                continue; // another workstation is writing this name right now
            return false;
        }
        // It may have been finished between the look and the claim.
        if (belegt(basis)) {
            temp.Verwerfen();
            continue;
        }
        // From here the caller's temp holds the claim; it lasts until Abschliessen or Verwerfen.
        anspruch.basis = basis;
        anspruch.nummer = n;
        return true;
    }
}

void OrdnerSichern(const QString& ordner) { dz::OrdnerSichern(ordner); }

} // namespace sicheresschreiben
