#include "updater/dateitausch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace updmgr {

namespace {

constexpr auto JournalName = "AblavoUpdMgr.journal";
constexpr auto Zwischenendung = ".ablavo-neu";

// Replaces `ziel` in one step (the name never goes missing): rename here, MoveFileEx with
// MOVEFILE_REPLACE_EXISTING on Windows.
bool ersetzen(const QString& von, const QString& ziel, QString* fehler)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(von.toStdU16String()), std::filesystem::path(ziel.toStdU16String()),
                            ec);
    if (ec && fehler)
        *fehler = QStringLiteral("%1 kann nicht nach %2 umbenannt werden: %3")
                      .arg(QDir::toNativeSeparators(von), QDir::toNativeSeparators(ziel),
                           QString::fromLocal8Bit(ec.message()));
    return !ec;
}

bool dauerhaft(QFile& datei)
{
    if (!datei.flush())
        return false;
#ifdef Q_OS_WIN
    return _commit(datei.handle()) == 0;
#else
    return ::fsync(datei.handle()) == 0;
#endif
}

// A complete, flushed copy that takes the name `ziel` in one step.
bool kopieren(const QString& von, const QString& ziel, QString* fehler)
{
    const QString zwischen = ziel + QLatin1String(Zwischenendung);
    QFile quelle(von);
    QFile kopie(zwischen);
    bool gut = quelle.open(QIODevice::ReadOnly) && kopie.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (QByteArray block; gut && !(block = quelle.read(1 << 20)).isEmpty();)
        gut = kopie.write(block) == block.size();
    gut = gut && quelle.error() == QFileDevice::NoError && kopie.setPermissions(quelle.permissions()) &&
          dauerhaft(kopie);
    if (!gut && fehler)
        *fehler = QStringLiteral("%1 kann nicht nach %2 kopiert werden: %3")
                      .arg(QDir::toNativeSeparators(von), QDir::toNativeSeparators(ziel),
                           quelle.error() != QFileDevice::NoError ? quelle.errorString() : kopie.errorString());
    kopie.close();
    if (gut && ersetzen(zwischen, ziel, fehler))
        return true;
    QFile::remove(zwischen);
    return false;
}

} // namespace

Programmnamen Programmnamen::FuerSystem()
{
#ifdef Q_OS_WIN
    return {QStringLiteral("AblavoTIRVO.exe"), QStringLiteral("AblavoTIRVOu.dat"), QStringLiteral("AblavoTIRVOBak.exe"),
            QStringLiteral(".dll")};
#else
    return {QStringLiteral("AblavoTIRVO"), QStringLiteral("AblavoTIRVOu.dat"), QStringLiteral("AblavoTIRVOBak"),
            QStringLiteral(".so")};
#endif
}

Dateitausch::Dateitausch(QString ordner, Programmnamen namen) : m_ordner(std::move(ordner)), m_namen(std::move(namen))
{
}

QString Dateitausch::pfad(const QString& name) const
{
    return QDir(m_ordner).filePath(name);
}

QString Dateitausch::Hauptprogramm() const
{
    return pfad(m_namen.haupt);
}

QString Dateitausch::JournalDatei() const
{
    return pfad(QString::fromLatin1(JournalName));
}

bool Dateitausch::HauptprogrammBelegt() const
{
    // A running program file cannot be opened for writing: a sharing violation on Windows, ETXTBSY here.
    QFile datei(Hauptprogramm());
    if (!datei.exists())
        return false;
    if (!datei.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return true;
    datei.close();
    return false;
}

QList<Tausch> Dateitausch::Geplant() const
{
    QList<Tausch> plan;
    const QDir ordner(m_ordner);
    const QStringList bibliotheken =
        ordner.entryList({QStringLiteral("upd*") + m_namen.bibliothekEndung}, QDir::Files, QDir::Name);
    for (const QString& neu : bibliotheken) {
        const QString ziel = neu.mid(3);
        const QString sicherung = QFileInfo(ziel).completeBaseName() + QStringLiteral("bak") + m_namen.bibliothekEndung;
        plan.append({pfad(neu), pfad(ziel), pfad(sicherung)});
    }
    if (QFileInfo(pfad(m_namen.neu)).isFile())
        plan.append({pfad(m_namen.neu), Hauptprogramm(), pfad(m_namen.sicherung)});
    return plan;
}

bool Dateitausch::sichern(const Tausch& t, QString* fehler) const
{
    return !QFileInfo::exists(t.ziel) || kopieren(t.ziel, t.sicherung, fehler);
}

bool Dateitausch::tauschen(const Tausch& t, QString* fehler) const
{
    if (!sichern(t, fehler))
        return false;
    // The new main program arrives as data; it runs with the rights of the file it replaces.
    if (QFileInfo::exists(t.ziel))
        QFile::setPermissions(t.neu, QFile::permissions(t.ziel));
    return ersetzen(t.neu, t.ziel, fehler);
}

bool Dateitausch::journalSchreiben(const QList<Tausch>& plan, QString* fehler) const
{
    QSaveFile journal(JournalDatei());
    if (!journal.open(QIODevice::WriteOnly)) {
        if (fehler)
            *fehler = journal.errorString();
        return false;
    }
    for (const Tausch& t : plan)
        journal.write((t.neu + u'\t' + t.ziel + u'\t' + t.sicherung + u'\n').toUtf8());
    if (!journal.commit()) {
        if (fehler)
            *fehler = journal.errorString();
        return false;
    }
    return true;
}

QList<Tausch> Dateitausch::journalLesen() const
{
    QList<Tausch> plan;
    QFile journal(JournalDatei());
    if (!journal.open(QIODevice::ReadOnly))
        return plan;
    for (const QByteArray& zeile : journal.readAll().split('\n')) {
        const QStringList teile = QString::fromUtf8(zeile).split(u'\t');
        if (teile.size() == 3)
            plan.append({teile[0], teile[1], teile[2]});
    }
    return plan;
}

Dateitausch::Ergebnis Dateitausch::Ausfuehren(QString* fehler)
{
    const QList<Tausch> plan = Geplant();
    if (plan.isEmpty())
        return Ergebnis::NichtsZuTun;
    if (!journalSchreiben(plan, fehler))
        return Ergebnis::Fehlgeschlagen;
    for (qsizetype i = 0; i < plan.size(); ++i) {
        if (tauschen(plan[i], fehler))
            continue;
        // Back to the old set: what this run swapped gets its old file again.
        for (qsizetype j = 0; j < i; ++j) {
            if (QFileInfo::exists(plan[j].sicherung))
                kopieren(plan[j].sicherung, plan[j].ziel, nullptr);
        }
        QFile::remove(JournalDatei());
        return Ergebnis::Fehlgeschlagen;
    }
    QFile::remove(JournalDatei());
    return Ergebnis::Getauscht;
}

bool Dateitausch::JournalFortsetzen(QString* fehler)
{
    if (!QFileInfo::exists(JournalDatei()))
        return true;
    for (const Tausch& t : journalLesen()) {
        QFile::remove(t.sicherung + QLatin1String(Zwischenendung));
        QFile::remove(t.ziel + QLatin1String(Zwischenendung));
        // A file still under its new name was not swapped yet; one already swapped is gone from there.
        if (QFileInfo::exists(t.neu) && !tauschen(t, fehler))
            return false;
    }
    return QFile::remove(JournalDatei());
}

} // namespace updmgr
