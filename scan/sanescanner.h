#pragma once

#include "scan/scanner.h"

// Scanners through SANE, in-process. SANE is started only when a scan or the choice of a scanner needs it,
// never at program start or when the scan window is shown: backends may look for devices on the network.
class SaneScanner final : public Scanner
{
public:
    SaneScanner() = default;
    ~SaneScanner() override;

    QStringList Geraete() override;
    QString Geraet() const override { return m_geraet; }
    void GeraetWaehlen(const QString& name) override { m_geraet = name; }
    QStringList Quellen() override;
    ScanStatus Scannen(const ScanEinstellungen& einstellungen,
                       const std::function<bool(const QImage&, float)>& seite,
                       const std::atomic<bool>& abbrechen) override;

    bool Gestartet() const { return m_gestartet; }

private:
    bool starten();
    QString geraetOderErstes();

    bool m_gestartet = false;
    QString m_geraet;
};
