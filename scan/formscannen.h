#pragma once

#include "assignment/zuordnungshost.h"
#include "scan/bildpfade.h"
#include "scan/scanner.h"
#include "scan/seitendokument.h"

#include <QDialog>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QWidget;
class Seitenansicht;
class Seitenleiste;
class TformTrennungPruefen;
class TformZuordnung;

// "Bilder importieren": turns paper into multi-page TIFF files and shows them page by page with their
// thumbnails. The main window takes panelMain into its tab "Scannen" and calls FormShow each time the tab opens.
// Nothing heavy happens at creation: the scanner is asked only at the first scan or scanner choice. The window
// hosts its own assignment form (mode ztScan) when the program's data module exists.
class TformScannen final : public QDialog, public Zuordnungshost
{
    Q_OBJECT
public:
    explicit TformScannen(QWidget* parent = nullptr);
    ~TformScannen() override;

    QWidget* panelMain() const { return m_panelMain; }
    // The window's own assignment form (mode ztScan); none without a data module (the window's own tests).
    TformZuordnung* const ZuOrd;
    void PanelZurueck();

    // The show routine.
    void FormShow();
    // "Scannen" / "Scanner einstellen und scannen".
    void Scannen(bool mitEinstellungen);
    void ScannerWaehlen();
    // Shows a file of the list (page 1) / nothing.
    void DateiZeigen(const QString& FileName) override;
    void DateiVerbergen() override;
    // The hand-over of the form: VorZuordnung with the form's options; sets its LetzteSeiteTIF.
    bool VorBelegzuordnung(QString& fileName) override;
    void KfzKzSuchen() override { KennzeichenSuchen(); }
    // The plate search over the recognised text of the form's file.
    void KennzeichenSuchen();
    // Splits the scan file at its separator sheets into document files of their own (after a scan with a
    // separation option set, and by tbSeitentrennen).
    void SeitenTrennen();
    // The page view's pop-up menu: the codes / the text of the selected area, shown in a message.
    void BarcodeLesen();
    void TextErkennen();
    void NachBelegzuordnung() override;
    QString TirvoExpPfad() override;
    std::optional<QString> Barcode(const QString& fileName) override;
    // Before the hand-over: saves pending work, cuts out the marked pages into the part file when marking is on,
    // converts to PDF when asked. false: the hand-over is cancelled (the message has been shown).
    bool VorZuordnung(bool nurMarkierte, bool alsPdf, QString& FileName, bool& LetzteSeiteTIF);

    // Scanner and files: the test seams and what the main window sets up.
    void ScannerSetzen(std::unique_ptr<Scanner> scanner);
    Bildpfade& Pfade();
    const QStringList& Dateien() const { return m_dateien; }
    QString NeuerName;
    QString sImageName2;
    bool bOCRVerfuegbar = false;
    bool bAnnotationenVorhanden = false;
    // Without a form: the window's own "Markierte Seiten zuordnen".
    bool MarkierteSeitenZuordnen = false;
    // Without a form: the window's own separation options.
    bool BarcodeTrennung = false;
    bool TextTrennung = false;
    bool TrennungPruefen = false;
    // Shows the review of a separation; true: "Übernehmen". Tests answer it in place of the user.
    std::function<bool(TformTrennungPruefen&)> TrennungPruefenZeigen;

    // An entry of the annotation tool menu: 2–8 choose a tool, 10 shows the palette.
    void WerkzeugWaehlen(int nummer);
    QMenu* puWerkzeugWaehlen() const { return m_werkzeugMenue; }
    QDialog* Palette() const { return m_palette; }
    // Saves the selected area of the displayed page as the cut-out file (the whole page when there is no
    // selection on it). true when the selection was saved, false when the whole page was taken or nothing could
    // be written (the message has been shown then). The file written is in AusschnittDatei.
    bool AusschnittSpeichern();
    QString AusschnittDatei;

    Seitenansicht* ImgEdit1() const { return m_ansicht; }
    Seitenleiste* ImgThumbnail1() const { return m_leiste; }
    QAction* Werkzeug(const QString& name) const;
    QLabel* LeereSeitenHinweis() const { return m_leerText; }
    Seitendokument* Dokument() const { return m_dok.get(); }

    static constexpr int iThumbBreite = 86;

private:
    void werkzeugleisteBauen(QWidget* eltern);
    void seitenwerkzeuge(bool an);
    void seiteZeigen(int seite);
    void neuAnzeigen(int seite);
    void aenderungAusfuehren(const std::function<bool(Seitendokument&)>& aenderung, int seiteDanach);
    void seiteDrehen(int viertel);
    void seiteLoeschen(bool alle);
    void seiteVerschieben(int ThumbNr, int ZielThumb);
    void rueckgaengig(bool wiederholen);
    void zuruecksetzen();
    void leereSeitenPruefen();
    void leereSeitenLoeschen();
    void rueckgaengigTexte();
    void anmerkungHinzufuegen(anmerkungen::Anmerkung anmerkung);
    void anmerkungenLoeschen();
    void paletteBauen();
    void bereichBemessen();
    bool anmerkungenEinbrennen(const QString& datei);
    Scanner& scanner();
    bool einstellungenDialog(ScanEinstellungen& einstellungen);
    ScanEinstellungen gespeicherteEinstellungen() const;
    void dateiAufnehmen(const QString& datei);
    void dateiEntfernen(const QString& datei);
    bool markieren() const;
    void ersteDateiZeigen();
    void werkzeugeSperren(bool gesperrt);
    static QList<QImage> vorschaubilder(const QString& datei);
    QImage auswahlBild() const;

    QWidget* m_panelMain;
    Seitenansicht* m_ansicht = nullptr;
    Seitenleiste* m_leiste = nullptr;
    QLabel* m_lblSeite = nullptr;
    QLabel* m_lblHinweis = nullptr;
    QWidget* m_leerLeiste = nullptr;
    QLabel* m_leerText = nullptr;
    QWidget* m_fortschritt = nullptr;
    QLabel* m_fortschrittText = nullptr;
    QWidget* m_panelZuordnungsbereich = nullptr;
    QList<QAction*> m_werkzeuge;
    QMenu* m_werkzeugMenue = nullptr;
    QDialog* m_palette = nullptr;
    std::unique_ptr<Scanner> m_scanner;
    std::unique_ptr<Bildpfade> m_pfade;
    std::unique_ptr<Seitendokument> m_dok;
    QPointer<Scanlauf> m_lauf;
    QStringList m_dateien;
    QList<int> m_leere;
    std::atomic_bool m_trennungAbbrechen{false};
    bool m_trennt = false;
    QAction* m_textErkennen = nullptr;
    // The codes of the sheet in front of each document file of a separation.
    QHash<QString, QStringList> m_blattBarcodes;
    // The last separation as one step to undo: the scan file with its journal (emptying it is its last step) and
    // the document files as they were written. Gone with a hand-over or a new scan.
    struct Trennungsschritt
    {
        std::unique_ptr<Seitendokument> scan;
        QList<QPair<QString, qint64>> dateien; // path, size
        QList<QDateTime> geaendert;
    };
    std::unique_ptr<Trennungsschritt> m_trennung;
    void trennungZuruecknehmen();
};
