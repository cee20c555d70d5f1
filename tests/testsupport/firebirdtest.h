#pragma once

#include <QString>
#include <QtTest>

// The Firebird server the test command starts (scripts/firebird-server). Its address and the SYSDBA password
// arrive through the environment; the test command sets ABLAVO_FB_PFLICHT so that a missing server fails the
// run instead of skipping.
namespace firebirdtest {

bool Verfuegbar();
QString Server();
int Port();
QString Kennwort();
// A folder the server may create databases in.
QString DatenOrdner();
// The TIRVO test database created from tests/fixtures/tirvo.
QString TirvoTestDatenbank();
// Creates an empty database (UTF8) on the server; returns its path or an empty text with *fehler set.
QString LeereDatenbankAnlegen(const QString& name, QString* fehler);
// Opens the connection "TIRVOConn" (QIBASE) on the TIRVO test database (ABLAVO_FB_TIRVO_DB, made by
// scripts/tirvo-testdb); an open one is closed and opened again. False with *fehler set when that fails.
bool TirvoVerbinden(QString* fehler);
// A TIRVO database of its own, built from tests/fixtures/tirvo, for tests that write into it; returns its path or
// an empty text with *fehler set. TirvoVerbinden(pfad, fehler) opens "TIRVOConn" on it.
QString TirvoKopieAnlegen(const QString& name, QString* fehler);
bool TirvoVerbinden(const QString& pfad, QString* fehler);

} // namespace firebirdtest

#define FIREBIRD_ERFORDERLICH()                                                                                     \
    do {                                                                                                           \
        if (!firebirdtest::Verfuegbar()) {                                                                         \
            if (qEnvironmentVariableIsSet("ABLAVO_FB_PFLICHT"))                                                   \
                QFAIL("Der Firebird-Testserver läuft nicht (scripts/firebird-server start).");                     \
            QSKIP("Kein Firebird-Testserver (scripts/firebird-server start)");                                     \
        }                                                                                                          \
    } while (false)
