#pragma once

#include <QString>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include "platform/win32/sperre.h"
#endif

// "In use" marker of a shared file: every running program holds a shared lock on the marker file for its whole
// run; the first to arrive learns whether anyone else still holds it. The operating system drops the lock of a
// process that ends, also of one that was killed, so no stale marker survives a crash.
class Dateisperre final
{
public:
    Dateisperre() = default;
    ~Dateisperre();
    Dateisperre(const Dateisperre&) = delete;
    Dateisperre& operator=(const Dateisperre&) = delete;

    // Opens (creating if needed) the marker and takes the shared lock. Returns false with a German error text
    // when the marker cannot be opened at all.
    bool Belegen(const QString& pfad, QString* fehler = nullptr);
    // Valid after Belegen: no other live program held the marker when this one arrived.
    bool WarAllein() const { return m_warAllein; }
    void Freigeben();

private:
#ifdef Q_OS_WIN
    win32::Sperre m_sperre;
#else
    int m_fd = -1;
#endif
    bool m_warAllein = false;
};
