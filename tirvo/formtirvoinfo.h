#pragma once

#include "tirvo/dokumentanzeige.h"
#include "tirvo/tirvoconn.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class Anmeldestand;
class QLabel;
class QComboBox;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStandardItemModel;
class QTableView;
class QTextEdit;
class TformBeleganzeige;
class TformMailansehen;
namespace tirvo {
class Dokumentlader;
}

// "TIRVO Dokumentenanzeige": what TIRVO already holds for the customer and contract chosen in the assignment form.
// The customer's documents, its contracts, the chosen contract's documents and its claims' documents, each
// document list filtered by folder and sorted by a click on a column title; a click shows a document. Its content
// is streamed from TIRVO on a worker into a temporary file.
class TformTIRVOInfo final : public QDialog, public dokumentanzeige::Empfaenger
{
    Q_OBJECT
public:
    explicit TformTIRVOInfo(QWidget* parent = nullptr);
    ~TformTIRVOInfo() override;

    // The document lists and their display columns (field, caption).
    enum class Liste { Kunde, Vertrag, Schaden };

    QString KundeTIRVOIDNR() const { return m_kundeId; }
    // Stores the id and loads the customer's documents and contracts (also when unchanged).
    void SetKundeTIRVOIDNR(const QString& id);
    QString VertragTIRVOIDNR() const { return m_vertragId; }
    // Moves the contract list to the row with that id, which loads its documents.
    void SetVertragTIRVOIDNR(const QString& id);

    QString KundeDokSort() const { return m_sort[0].richtung; }
    QString VertragDokSort() const { return m_sort[1].richtung; }
    QString SchadenDokSort() const { return m_sort[2].richtung; }
    QString KundeDokSortCol() const { return m_sort[0].spalte; }
    QString VertragDokSortCol() const { return m_sort[1].spalte; }
    QString SchadenDokSortCol() const { return m_sort[2].spalte; }
    void SetKundeDokSort(const QString& wert) { sortSetzen(Liste::Kunde, wert, false); }
    void SetVertragDokSort(const QString& wert) { sortSetzen(Liste::Vertrag, wert, false); }
    void SetSchadenDokSort(const QString& wert) { sortSetzen(Liste::Schaden, wert, false); }
    void SetKundeDokSortCol(const QString& wert) { sortSetzen(Liste::Kunde, wert, true); }
    void SetVertragDokSortCol(const QString& wert) { sortSetzen(Liste::Vertrag, wert, true); }
    void SetSchadenDokSortCol(const QString& wert) { sortSetzen(Liste::Schaden, wert, true); }

    // Raised when the window closes by its own close box.
    std::function<void()> OnClose;
    // The assignment form's feed.
    QString Kunde() const override { return m_kundeId; }
    void KundeZeigen(const QString& id, const QString& name, const QString& strasse, const QString& plzOrt) override;
    void VertragZeigen(const QString& id) override { SetVertragTIRVOIDNR(id); }

    // The customer labels, set by the assignment form.
    void KundenLabelsSetzen(const QString& name, const QString& strasse, const QString& plzOrt);

    // What the program hands in: the login whose window settings are saved, the viewers whose panels are shown
    // here (made on first use), the TIRVO connection's name.
    void SetAnmeldung(Anmeldestand* anmeldung) { m_anmeldung = anmeldung; }
    std::function<TformMailansehen*()> Mailansicht;
    std::function<TformBeleganzeige*()> Bildansicht;
    void SetVerbindungsname(const QString& name) { m_verbindung = name; }
    // The viewers' panels go back to their own windows (before those windows go).
    void PanelsZurueck();

    // A click on a document row (also run by a double-click).
    void DokumentZeigen(Liste liste, int zeile);
    // A click on a column title of a document list.
    void SpalteGeklickt(Liste liste, int spalte);
    void OrdnerWaehlen(Liste liste, const QString& ordner);
    void VertragWaehlen(int zeile);
    void VertragslisteZeigen(bool zeigen);
    void FenstereinstellungSpeichern();
    QString AuslagerungsPfad() const { return m_archiv; }

    QTableView* Dokumentliste(Liste liste) const;
    QTableView* Vertragsliste() const { return m_vertraege; }
    // The integrated PDF viewer (nullptr until a show found the PDF component).
    QWidget* PdfAnsicht() const { return m_pdf; }
    // The file shown last (empty: none).
    const QString& AngezeigteDatei() const { return m_angezeigt; }

signals:
    // A document was shown from `datei`, or `fehler` says why not.
    void DokumentGeladen(const QString& datei, const QString& fehler);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    struct Dokumentbereich
    {
        QWidget* bereich = nullptr;
        QComboBox* ordner = nullptr;
        QLabel* anzahl = nullptr;
        QTableView* ansicht = nullptr;
        QStandardItemModel* modell = nullptr;
        QList<QSqlRecord> zeilen;
        dokumentanzeige::Ordnerwahl ordnerwahl;
    };
    void aufbauen();
    QWidget* dokumentbereichBauen(Liste liste, const QString& name, bool mitOrdner);
    void anzeigeBauen(QWidget* anzeige);
    void einblenden();
    void fensterPlatzieren();
    void kundeLaden();
    void dokumenteLaden(Liste liste);
    void listeFuellen(Liste liste, const dokumentanzeige::Liste& rows);
    void vertraegeLaden();
    void vertragsdetails(int zeile);
    void ordnerlisteZeigen(Liste liste);
    void sortSetzen(Liste liste, const QString& wert, bool spalte);
    void anzeigeLeeren();
    void dateiZeigen(dokumentanzeige::Art art, const QString& datei);
    void geladen(quint64 generation, const QString& datei, const QString& fehler);
    Dokumentbereich& bereich(Liste liste) { return m_bereiche[static_cast<int>(liste)]; }
    QSqlDatabase tirvo() const;

    QString m_kundeId, m_vertragId;
    dokumentanzeige::Sortierung m_sort[3];
    Dokumentbereich m_bereiche[3];
    QString m_archiv;
    bool m_archivGelesen = false;
    QString m_verbindung = QString::fromLatin1(tirvo::VerbindungsName);
    Anmeldestand* m_anmeldung = nullptr;
    bool m_vertragWaehlen = false;

    QLabel* m_name = nullptr;
    QLabel* m_strasse = nullptr;
    QLabel* m_ort = nullptr;
    QLabel* m_vertraegeTitel = nullptr;
    QPushButton* m_vertraegeZeigen = nullptr;
    QPushButton* m_vertraegeVerbergen = nullptr;
    QTableView* m_vertraege = nullptr;
    QStandardItemModel* m_vertragsmodell = nullptr;
    QList<QSqlRecord> m_vertragszeilen;
    QLabel* m_vnr = nullptr;
    QLabel* m_risiko = nullptr;
    QLabel* m_ges = nullptr;
    QLabel* m_praemie = nullptr;
    QLabel* m_zahlung = nullptr;
    QLabel* m_jpraemie = nullptr;
    QSplitter* m_haupt = nullptr;
    QSplitter* m_listen = nullptr;

    QWidget* m_anzeige = nullptr;
    QLabel* m_nichtAnzeigbar = nullptr;
    QWidget* m_pdfPanel = nullptr;
    QWidget* m_pdf = nullptr; // a view of the PDF module, made when the module is there
    QScrollArea* m_browser = nullptr;
    QLabel* m_bild = nullptr;
    QTextEdit* m_rtf = nullptr;
    QWidget* m_mailPanel = nullptr;
    QWidget* m_bildPanel = nullptr;
    QPointer<TformMailansehen> m_mail;
    QPointer<TformBeleganzeige> m_bildFenster;

    tirvo::Dokumentlader* m_lader = nullptr;
    struct Ladung
    {
        quint64 generation = 0;
        dokumentanzeige::Art art = dokumentanzeige::Art::Keine;
    } m_ladung;
    QString m_angezeigt;
};
