#pragma once

#include "scan/seitentrennung.h"

#include <QDialog>
#include <QImage>
#include <QList>

class QLabel;
class QListWidget;
class QPushButton;

// "Trennung prüfen": the separation proposed for a scan before anything is written. Every page as a thumbnail
// with what it is (document and page, or the sheet and how it was found, or "unsicher" for a page that looks
// like a sheet but gave no read); the reviewer removes, adds or moves splits and undoes steps. "Übernehmen"
// accepts, "Abbrechen" rejects (nothing is written either way here).
class TformTrennungPruefen final : public QDialog
{
    Q_OBJECT
public:
    TformTrennungPruefen(const QString& scandatei, const QList<seitentrennung::Befund>& befunde,
                         const QList<QImage>& vorschau, QWidget* parent = nullptr);

    const seitentrennung::Trennungspruefung& Pruefung() const { return m_pruefung; }
    // The pages selected (0-based, in order).
    QList<int> Ausgewaehlt() const;
    void Auswaehlen(const QList<int>& seiten);

    void TrennungEntfernen();
    void TrennungHinzufuegen();
    void TrennungVerschieben();
    void Rueckgaengig();

    // The caption of a page in the list.
    static QString Beschriftung(const seitentrennung::Trennungspruefung& pruefung,
                                const QList<seitentrennung::Dokument>& dokumente, int seite);

private:
    void anzeigen();

    seitentrennung::Trennungspruefung m_pruefung;
    QListWidget* m_seiten = nullptr;
    QLabel* m_zusammenfassung = nullptr;
    QPushButton* m_entfernen = nullptr;
    QPushButton* m_hinzufuegen = nullptr;
    QPushButton* m_verschieben = nullptr;
    QPushButton* m_rueckgaengig = nullptr;
};
