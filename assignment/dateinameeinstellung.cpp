/*
 * Keeps the file name scheme and two yes/no switches of the table einstellungen behind a cache in
 * the object. A getter asks the database only while its cached value is empty; a setter writes the
 * row first and the cache afterwards, so a write that throws leaves the old cached value in place.
 * All setters write through zeileSetzen, which schalterLesen also uses for the start value of a
 * column it has just added.
 */
#include "assignment/dateinameeinstellung.h"

#include "settings/dm.h"

#include <QSqlQuery>
#include <QSqlRecord>

QString DateinameEinstellung::DateinameAufbau()
{
    // An empty scheme is not cached: it is read again next time, as the row may have been filled meanwhile.
    if (m_aufbau.isEmpty()) {
        QSqlQuery q = m_dm.Abfrage(QStringLiteral("select * from einstellungen "));
        if (q.next())
            m_aufbau = q.record().value(QStringLiteral("Dateiname")).toString();
    }
    return m_aufbau;
}

void DateinameEinstellung::SetDateinameAufbau(const QString& aufbau)
{
    zeileSetzen(QStringLiteral("Dateiname"), aufbau);
    m_aufbau = aufbau;
}

bool DateinameEinstellung::schalterLesen(const QString& spalte, bool fehlt)
{
    if (m_dm.SpalteExistiert(QStringLiteral("einstellungen"), spalte)) {
        QSqlQuery q = m_dm.Abfrage(QStringLiteral("select * from einstellungen "));
        // A null or a missing row reads as no; `fehlt` no longer matters once the column exists.
        return q.next() && q.record().value(spalte).toInt() == 1;
    }
    m_dm.Ausfuehren(QStringLiteral("alter table einstellungen add %1 int ").arg(spalte));
    // The added column is null in the existing row and would read as no next time, so the default
    // is written at once.
    zeileSetzen(spalte, fehlt ? 1 : 0);
    return fehlt;
}

bool DateinameEinstellung::MitBelegdatum()
{
    if (!m_mitBelegdatum)
        m_mitBelegdatum = schalterLesen(QStringLiteral("MitBeldat"), true);
    return *m_mitBelegdatum;
}

bool DateinameEinstellung::MitBarcode()
{
    if (!m_mitBarcode)
        m_mitBarcode = schalterLesen(QStringLiteral("MitBarcode"), false);
    return *m_mitBarcode;
}

void DateinameEinstellung::SetMitBarcode(bool wert)
{
    // Called for its side effect: the getter adds a missing column, which the write below needs.
    if (!m_mitBarcode)
        MitBarcode();
    zeileSetzen(QStringLiteral("MitBarcode"), wert ? 1 : 0);
    m_mitBarcode = wert;
}

void DateinameEinstellung::SetMitBelegdatum(bool wert)
{
    zeileSetzen(QStringLiteral("MitBeldat"), wert ? 1 : 0);
    m_mitBelegdatum = wert;
}

void DateinameEinstellung::Vergessen()
{
    m_aufbau.clear();
    m_mitBelegdatum.reset();
    m_mitBarcode.reset();
}

void DateinameEinstellung::zeileSetzen(const QString& spalte, const QVariant& wert)
{
    // The row comes with the database; should it be missing, writing creates it rather than losing the value.
    QSqlQuery q = m_dm.Abfrage(QStringLiteral("select count(*) from einstellungen"));
    const bool vorhanden = q.next() && q.value(0).toInt() > 0;
    if (vorhanden)
        m_dm.Ausfuehren(QStringLiteral("update einstellungen set %1 = ?").arg(spalte), {wert});
    else
        m_dm.Ausfuehren(QStringLiteral("insert into einstellungen (%1) values (?)").arg(spalte), {wert});
}
