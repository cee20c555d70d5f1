#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class QIODevice;

// Writes the content of a TIRVO document (the column MEMO, read in pieces) into a file: a zlib stream (RFC 1950)
// when COMPRESSION is "1", else the bytes as they are. The output is capped, so that a small stored stream can
// never fill the disk; every fault ends with a German text naming its cause.
namespace dokumentinhalt {

// Per-user value: the largest document the view writes, in MB.
inline constexpr auto GrenzeRegistrierwert = "DokumentanzeigeMaxMB";
inline constexpr int StandardGrenzeMB = 1024;

// The cap for a file in `ordner`: the per-user value (default 1024 MB) and the folder's free space, whichever is
// smaller. *grund takes the German name of the limit that holds ("1024 MB" or "der freie Platz im temporären
// Ordner (… MB)").
qint64 Grenze(const QString& ordner, QString* grund);
qint64 Grenze(qint64 benutzerGrenze, qint64 freierPlatz, QString* grund);

class Inhaltsschreiber final
{
public:
    // `grund` names the cap in the message when it is reached.
    Inhaltsschreiber(QIODevice& ziel, bool komprimiert, qint64 grenze, QString grund);
    ~Inhaltsschreiber();
    Inhaltsschreiber(const Inhaltsschreiber&) = delete;
    Inhaltsschreiber& operator=(const Inhaltsschreiber&) = delete;

    // One piece of the stored content; false after the first fault (Fehler says which).
    bool Schreiben(const char* daten, qsizetype laenge);
    // The end of the stored content: false when a compressed stream stopped before its end.
    bool Abschliessen();
    const QString& Fehler() const { return m_fehler; }
    qint64 Geschrieben() const { return m_geschrieben; }

private:
    bool ausgeben(const char* daten, qsizetype laenge);
    bool entpacken(const char* daten, qsizetype laenge);

    struct Zlib;
    QIODevice& m_ziel;
    bool m_komprimiert;
    qint64 m_grenze;
    QString m_grund;
    std::unique_ptr<Zlib> m_zlib;
    bool m_ende = false;
    qint64 m_gelesen = 0;
    qint64 m_geschrieben = 0;
    QString m_fehler;
};

inline constexpr auto MeldungKeinZlib =
    "Der Inhalt des Dokuments ist als komprimiert gekennzeichnet, ist aber kein zlib-Datenstrom.";
inline constexpr auto MeldungBeschaedigt = "Der komprimierte Inhalt des Dokuments ist beschädigt.";
inline constexpr auto MeldungAbgeschnitten = "Der komprimierte Inhalt des Dokuments ist unvollständig (abgeschnitten).";
inline constexpr auto MeldungKeinInhalt = "Das Dokument hat in TIRVO keinen Inhalt.";

} // namespace dokumentinhalt
