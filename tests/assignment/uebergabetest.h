#pragma once

// Records and hand-over data as the assignment form fills them, shared by the hand-over tests.

#include "assignment/uebergabe.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlField>
#include <QStringList>

#include <initializer_list>
#include <utility>

inline QSqlRecord Zeile(std::initializer_list<std::pair<const char*, const char*>> spalten)
{
    QSqlRecord r;
    for (const auto& [name, wert] : spalten) {
        QSqlField f(QString::fromUtf8(name), QMetaType(QMetaType::QString));
        f.setValue(QString::fromUtf8(wert));
        r.append(f);
    }
    return r;
}

inline QSqlRecord Vertragszeile(const char* zuordnung = "Herr")
{
    return Zeile({{"TIRVOIDNR", "V100"}, {"KEY", "K200"}, {"ZUORDNUNG", zuordnung}, {"NACHNAME", "Müller & Söhne"},
                  {"VORNAME", "Jürgen"}, {"VNAME", "Müller <GmbH>"}, {"GES", "G300"}, {"VSNR", "4711-08"}});
}

inline Uebergabedaten Grunddaten(const QString& inbox, const QString& quelle)
{
    Uebergabedaten d;
    d.seite = tSeite::spKundeVertrag;
    d.zuordnung = Zuordnungsart::Vertrag;
    d.vertrag = Vertragszeile();
    d.kunde = Zeile({{"TIRVOIDNR", "K900"}, {"NACHNAME", "Müller"}});
    d.gesellschaft = Zeile({{"TIRVOIDNR", "G400"}});
    d.schaden = Zeile({{"TIRVOIDNR", "S500"}});
    d.vorgang = Zeile({{"NUMMER", "4711"}});
    d.iniInhaltVertrag = QStringLiteral("[VERTRAG]\r\nTABLENAME=VERTRAG\r\nTIRVOIDNR=<@TIRVOIDNR@>\r\nREF=<@TIRVOIDNR@>\r\n");
    d.iniInhaltKunde = QStringLiteral("TABLENAME=KUNDEN\nTIRVOIDNR=<@TIRVOIDNR@>");
    d.fileName = quelle;
    d.listenDatei = quelle;
    d.belegdatum = QDate(2025, 2, 1);
    d.belegdatumText = QStringLiteral("01.02.2025");
    d.nameFeld = QStringLiteral("Rechnung");
    d.tirvoExpPfad = inbox;
    return d;
}

inline QByteArray Inhalt(const QString& pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes a finished document: last changed an hour ago, so a hand-over does not wait for its writer.
inline bool Schreiben(const QString& pfad, const QByteArray& inhalt)
{
    QFile f(pfad);
    return f.open(QIODevice::WriteOnly) && f.write(inhalt) == inhalt.size() && f.flush()
        && f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
}

// Every name in the folder, hidden ones, links that point nowhere and pipes included, sorted.
inline QStringList Eintraege(const QString& ordner)
{
    return QDir(ordner).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}
