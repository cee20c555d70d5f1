#pragma once

#include <array>

#include "assignment/trefferliste.h"
#include "assignment/uebergabe.h"

#include <QGroupBox>
#include <QHash>
#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSplitter;
class QTableView;
class QTimeEdit;
class Zuordnung;

// One control of a row: a caption, an input field, a choice of contract states, "Suche ab" up to 5 or 9, a
// button or a check box. The name is the control's object name.
struct Feldangabe
{
    enum Art { Text, Eingabe, Stati, Ab5, Ab9, Knopf, Haken };
    Art art;
    const char* text = "";
    const char* name = "";
};
using Feldzeile = std::vector<Feldangabe>;

// A row of controls with a stretch at its end; each named control is entered in `felder`.
QWidget* FeldzeileBauen(const Feldzeile& zeile, QHash<QString, QWidget*>& felder);

// A record list of a page; `filter` is a row of controls above it (the customer's contract filter).
struct Listenangabe
{
    tListe liste;
    Feldzeile filter;
};

// One of the six record pages: rows of search fields, one or two record lists (each with its process list
// below it where the form keeps one) and captions under the lists.
struct Seitenangabe
{
    const char* titel;
    std::vector<Feldzeile> zeilen;
    std::vector<Listenangabe> listen;
    std::vector<const char*> unterschriften; // object names of the captions below the lists
};

class Suchseite final : public QWidget
{
    Q_OBJECT
public:
    Suchseite(const Seitenangabe& angabe, Zuordnung& kern, QHash<QString, QWidget*>& felder,
              QWidget* parent = nullptr);

    QTableView* Ansicht(tListe liste) const { return m_ansichten.value(static_cast<int>(liste)); }
    QTableView* ProzessAnsicht(tListe liste) const { return m_prozessAnsichten.value(static_cast<int>(liste)); }
    QSplitter* ProzessSplitter(tListe liste) const { return m_prozessSplitter.value(static_cast<int>(liste)); }
    // The list with its filter row and process list, as it is shown or hidden.
    QWidget* Listenteil(tListe liste) const { return m_teile[static_cast<std::size_t>(liste)]; }
    // With two lists: the splitter between them.
    QSplitter* Listensplitter() const { return m_listensplitter; }

private:
    QHash<int, QTableView*> m_ansichten, m_prozessAnsichten;
    QHash<int, QSplitter*> m_prozessSplitter;
    std::array<QWidget*, std::size_t(tListe::VorgangsListe) + 1> m_teile{};
    QSplitter* m_listensplitter = nullptr;
};

// The appointment panel " Termin setzen ".
class Terminpanel final : public QGroupBox
{
    Q_OBJECT
public:
    explicit Terminpanel(QWidget* parent = nullptr);

    Terminangaben Angaben() const;
    void Zeigen(const Terminangaben& angaben);
    void BenutzerSetzen(const QStringList& namen);

signals:
    void Geaendert();

private:
    QComboBox* m_von;
    QComboBox* m_fuer;
    QRadioButton* m_zuVertrag;
    QRadioButton* m_zuKunde;
    QRadioButton* m_artTermin;
    QRadioButton* m_artAufgabe;
    QRadioButton* m_artVorgang;
    QDateEdit* m_datum;
    QLabel* m_lblEnde;
    QDateEdit* m_ende;
    QLineEdit* m_grund;
    QPlainTextEdit* m_info;
    QComboBox* m_prio;
    QGroupBox* m_alarm;
    QDateEdit* m_alarmDatum;
    QTimeEdit* m_alarmZeit;
};

// The rows of the hand-over area from "Belegart auswählen:" to the target with the appointment panel. Its
// controls are entered in `felder` by name; the rows that come and go are named rows.
class Uebergabebereich final : public QWidget
{
    Q_OBJECT
public:
    Uebergabebereich(QHash<QString, QWidget*>& felder, QWidget* parent = nullptr);

    QWidget* BelegartZeile() const { return m_belegartZeile; }
    QWidget* DatumZeile() const { return m_datumZeile; }
    Terminpanel* Termin() const { return m_termin; }

private:
    QWidget* m_belegartZeile;
    QWidget* m_datumZeile;
    Terminpanel* m_termin;
};
