/*
 * Runs the modal date picker around one sheet object, which holds the chosen date and works out
 * cells, titles and shifted dates. The buttons, the month list, the year field and clicks in the
 * grid each get a new date from the sheet or the clock and pass it through datumSetzen() to
 * setDatum(), which has the sheet check it and then brings the controls in line. m_anzeigen is set
 * during that step, because the controls report programmatic changes just like user input.
 * Waehlen() sets the start date and mouse position before exec(); showEvent() then places the
 * window and refreshes today's date.
 */
#include "calendar/formkalender2015.h"

#include "platform/meldungen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

// datumSetzen() hands dates to the sheet as text in this format, so it has to stay one that the
// sheet's setDatum() reads.
const QString Datumsformat = QStringLiteral("dd.MM.yyyy");

// Reads the value as 0xRRGGBB; fromRgb() ignores the top byte, so the colour is opaque even when
// that byte is 0.
QColor farbe(quint32 rgb)
{
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

} // namespace

// The grid keeps a reference to the sheet, which therefore has to outlive any painting.
TKalenderGitter::TKalenderGitter(TKalenderBlatt& blatt, QWidget* parent) : QWidget(parent), m_blatt(blatt)
{
    setFixedSize(ZellenBreite * TKalenderBlatt::Spalten, ZellenHoehe * TKalenderBlatt::Zeilen);
    // Without tracking Qt sends move events only while a button is held, and the holiday names
    // would not follow the mouse.
    setMouseTracking(true);
}

// Returns the row first, then the column: point (60, 25) gives {1, 2}. The coordinates themselves
// are tested for being negative because integer division rounds towards zero, so x = -5 would
// otherwise count as column 0.
std::pair<int, int> TKalenderGitter::ZelleBei(const QPoint& punkt)
{
    const int spalte = punkt.x() / ZellenBreite;
    const int zeile = punkt.y() / ZellenHoehe;
    if (punkt.x() < 0 || punkt.y() < 0 || spalte >= TKalenderBlatt::Spalten ||
        zeile >= TKalenderBlatt::Zeilen)
        return {-1, -1};
    return {zeile, spalte};
}

QRect TKalenderGitter::ZellenRechteck(int zeile, int spalte)
{
    return {spalte * ZellenBreite, zeile * ZellenHoehe, ZellenBreite, ZellenHoehe};
}

void TKalenderGitter::paintEvent(QPaintEvent*)
{
    QPainter maler(this);
    for (int zeile = 0; zeile < TKalenderBlatt::Zeilen; ++zeile) {
        for (int spalte = 0; spalte < TKalenderBlatt::Spalten; ++spalte) {
            const KalenderZelle zelle = m_blatt.Zelle(zeile, spalte);
            // One pixel of grid line on the right and bottom, as a grid of cells shows it.
            const QRect rechteck = ZellenRechteck(zeile, spalte).adjusted(0, 0, -1, -1);
            const QColor hintergrund = farbe(zelle.hintergrund);
            maler.fillRect(rechteck, hintergrund);
            // The ring is a red ellipse covered by a smaller one in the cell's background colour.
            // The pen is still red afterwards, so the text colour has to be set after this block.
            if (zelle.heuteRing) {
                maler.setPen(Qt::red);
                maler.setBrush(Qt::red);
                maler.drawEllipse(rechteck.adjusted(0, 0, -1, -1));
                maler.setBrush(hintergrund);
                maler.drawEllipse(rechteck.adjusted(2, 2, -3, -3));
                maler.setBrush(Qt::NoBrush);
            }
            maler.setPen(farbe(zelle.schrift));
            maler.drawText(rechteck, Qt::AlignCenter, zelle.text);
        }
    }
}

// With a button held Qt keeps sending moves from outside the widget; those go out as -1, -1, and
// the receiver has to cope with them.
void TKalenderGitter::mouseMoveEvent(QMouseEvent* event)
{
    const auto [zeile, spalte] = ZelleBei(event->position().toPoint());
    emit ZelleUeberfahren(zeile, spalte);
}

void TKalenderGitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const auto [zeile, spalte] = ZelleBei(event->position().toPoint());
    emit ZelleGeklickt(zeile, spalte);
}

// Qt delivers the first press of a double click as an ordinary press, so ZelleGeklickt has already
// gone out when this signal follows.
void TKalenderGitter::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const auto [zeile, spalte] = ZelleBei(event->position().toPoint());
    emit ZelleDoppelGeklickt(zeile, spalte);
}

TJahrFeld::TJahrFeld(QWidget* parent) : QSpinBox(parent)
{
    // Wider than the range of the arrows, so that a typed year such as 2035 is accepted.
    setRange(1, 9999);
}

// The result is clamped to the arrow range, so one step down from a typed 2035 lands on 2020, not
// on 2034. The text is selected afterwards so that typing replaces it.
void TJahrFeld::stepBy(int steps)
{
    setValue(qBound(PfeilMin, value() + steps, PfeilMax));
    selectAll();
}

// Looks at each limit separately: above 2020 only the down arrow works, below 1950 only the up
// arrow, and each leads back into the range.
QAbstractSpinBox::StepEnabled TJahrFeld::stepEnabled() const
{
    StepEnabled erlaubt = StepNone;
    if (value() < PfeilMax)
        erlaubt |= StepUpEnabled;
    if (value() > PfeilMin)
        erlaubt |= StepDownEnabled;
    return erlaubt;
}

TformKalender2015::TformKalender2015(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Kalender"));
    setFixedSize(350, 285);

    btnZurueck = new QPushButton(QStringLiteral("<"), this);
    btnZurueck->setObjectName(QStringLiteral("btnZurueck"));
    btnZurueck->setGeometry(10, 10, 25, 23);
    // Dialog buttons are auto-default unless told otherwise; switched off here, Enter goes to the
    // default button btnOK even while an arrow button has the focus.
    btnZurueck->setAutoDefault(false);
    lblMonat = new QLabel(this);
    lblMonat->setObjectName(QStringLiteral("lblMonat"));
    lblMonat->setGeometry(40, 10, 130, 23);
    lblMonat->setAlignment(Qt::AlignCenter);
    btnVor = new QPushButton(QStringLiteral(">"), this);
    btnVor->setObjectName(QStringLiteral("btnVor"));
    btnVor->setGeometry(175, 10, 25, 23);
    btnVor->setAutoDefault(false);

    auto* lblTag = new QLabel(QStringLiteral("Tag"), this);
    lblTag->setGeometry(10, 38, 60, 16);
    gridKalender = new TKalenderGitter(m_blatt, this);
    gridKalender->setObjectName(QStringLiteral("gridKalender"));
    gridKalender->move(10, 55);

    auto* lblMonatListe = new QLabel(QStringLiteral("Monat"), this);
    lblMonatListe->setGeometry(220, 38, 50, 16);
    lbMonat = new QListWidget(this);
    lbMonat->setObjectName(QStringLiteral("lbMonat"));
    lbMonat->setGeometry(220, 55, 50, 140);
    // Row 0 is month 01, so the row is the month minus one; setDatum() and lbMonatClick() rely on
    // this.
    for (int monat = 1; monat <= 12; ++monat)
        lbMonat->addItem(QStringLiteral("%1").arg(monat, 2, 10, QLatin1Char('0')));

    auto* lblJahr = new QLabel(QStringLiteral("Jahr"), this);
    lblJahr->setGeometry(280, 38, 60, 16);
    editJahr = new TJahrFeld(this);
    editJahr->setObjectName(QStringLiteral("editJahr"));
    editJahr->setGeometry(280, 55, 60, 23);

    lblFeiertag = new QLabel(this);
    lblFeiertag->setObjectName(QStringLiteral("lblFeiertag"));
    lblFeiertag->setGeometry(10, 200, 330, 18);
    lblSondertag = new QLabel(this);
    lblSondertag->setObjectName(QStringLiteral("lblSondertag"));
    lblSondertag->setGeometry(10, 218, 330, 18);

    btnHeute = new QPushButton(this);
    btnHeute->setObjectName(QStringLiteral("btnHeute"));
    btnHeute->setGeometry(10, 245, 160, 27);
    btnHeute->setAutoDefault(true);
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(180, 245, 160, 27);
    btnOK->setDefault(true);

    connect(btnZurueck, &QPushButton::clicked, this, &TformKalender2015::btnZurueckClick);
    connect(btnVor, &QPushButton::clicked, this, &TformKalender2015::btnVorClick);
    connect(btnHeute, &QPushButton::clicked, this, &TformKalender2015::btnHeuteClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Reacts to the current row and not to a click, so the arrow keys work too. It also fires when
    // setDatum() selects the row, hence the check of m_anzeigen in the slot.
    connect(lbMonat, &QListWidget::currentRowChanged, this, &TformKalender2015::lbMonatClick);
    connect(editJahr, &QSpinBox::textChanged, this, &TformKalender2015::editJahrChange);
    connect(gridKalender, &TKalenderGitter::ZelleUeberfahren, this,
            &TformKalender2015::gridKalenderMouseMove);
    connect(gridKalender, &TKalenderGitter::ZelleGeklickt, this, &TformKalender2015::gridKalenderClick);
    connect(gridKalender, &TKalenderGitter::ZelleDoppelGeklickt, this,
            &TformKalender2015::gridKalenderDblClick);

    // Has to stay last: both calls write to or repaint controls created above.
    setNation(QStringLiteral("D"));
    datumSetzen(QDate::currentDate());
}

// Each change of date ends here. When the sheet refuses the text, the controls are left alone and
// go on showing the old date.
void TformKalender2015::setDatum(const QString& text)
{
    if (!m_blatt.setDatum(text)) {
        meldungen().Fehler(QString::fromUtf8("Datum ungültig!"));
        return;
    }
    // setValue() and setCurrentRow() send their change signals at once. Without the flag the slots
    // would set a new date while year and month list are still out of step.
    m_anzeigen = true;
    editJahr->setValue(m_blatt.dDate().year());
    btnOK->setText(m_blatt.OkBeschriftung());
    lblMonat->setText(m_blatt.MonatsTitel());
    lbMonat->setCurrentRow(m_blatt.dDate().month() - 1);
    lbMonat->scrollToItem(lbMonat->currentItem());
    m_anzeigen = false;
    gridKalender->update();
}

void TformKalender2015::setNation(const QString& nation)
{
    if (m_blatt.setNation(nation))
        gridKalender->update();
}

void TformKalender2015::datumSetzen(const QDate& datum)
{
    setDatum(datum.toString(Datumsformat));
}

// An invalid date becomes an empty text, which the text version opens on today. On cancel the
// caller's date is left untouched.
bool TformKalender2015::Waehlen(QDate& datum, const QPoint& mausPosition)
{
    QString text = datum.isValid() ? datum.toString(Datumsformat) : QString();
    if (!Waehlen(text, mausPosition))
        return false;
    datum = m_blatt.dDate();
    return true;
}

// Text without a blank that the sheet refuses is reported, and the picker still opens on the date
// it held before. On cancel only the caller's text is kept; the sheet retains the day last
// clicked.
bool TformKalender2015::Waehlen(QString& datum, const QPoint& mausPosition)
{
    if (datum.trimmed().isEmpty() || datum.contains(QLatin1Char(' ')))
        datumSetzen(QDate::currentDate());
    else
        setDatum(datum);
    m_maus = mausPosition;
    // exec() triggers showEvent(), which uses the stored point while this flag is set; at other
    // times it takes the current cursor position.
    m_mausGesetzt = true;
    const int ergebnis = exec();
    m_mausGesetzt = false;
    if (ergebnis != QDialog::Accepted)
        return false;
    datum = Datum();
    return true;
}

void TformKalender2015::showEvent(QShowEvent* event)
{
    const QPoint maus = m_mausGesetzt ? m_maus : QCursor::pos();
    QScreen* bildschirm = QGuiApplication::screenAt(maus);
    // screenAt() gives null for a point that lies on no screen.
    if (bildschirm == nullptr)
        bildschirm = QGuiApplication::primaryScreen();
    if (bildschirm != nullptr)
        move(TKalenderBlatt::Fensterposition(maus, bildschirm->geometry()));
    // Set anew at each opening, since the program may run past midnight. It comes before the date
    // and the button caption are refreshed, so both are built with the new day.
    m_blatt.setHeute(QDate::currentDate());
    if (Datum().isEmpty())
        datumSetzen(QDate::currentDate());
    else
        setDatum(Datum());
    btnHeute->setText(m_blatt.HeuteBeschriftung());
    // Removes the names left from the last mouse position of an earlier opening.
    lblFeiertag->clear();
    lblSondertag->clear();
    QDialog::showEvent(event);
}

void TformKalender2015::btnZurueckClick()
{
    datumSetzen(m_blatt.MonatVerschoben(-1));
}

void TformKalender2015::btnVorClick()
{
    datumSetzen(m_blatt.MonatVerschoben(1));
}

void TformKalender2015::btnHeuteClick()
{
    datumSetzen(QDate::currentDate());
    accept();
}

// Rows are below 0 when the list has no current item.
void TformKalender2015::lbMonatClick(int zeile)
{
    if (m_anzeigen || zeile < 0)
        return;
    datumSetzen(m_blatt.MitMonat(zeile + 1));
}

// Called on each keystroke. As long as the sheet makes no valid date of the text, nothing happens,
// so a half-typed year raises no message.
void TformKalender2015::editJahrChange(const QString& text)
{
    if (m_anzeigen)
        return;
    const QDate datum = m_blatt.JahrEingabe(text);
    if (datum.isValid())
        datumSetzen(datum);
}

void TformKalender2015::gridKalenderMouseMove(int zeile, int spalte)
{
    const auto [feiertag, sondertag] = m_blatt.NamenDerZelle(zeile, spalte);
    lblFeiertag->setText(feiertag);
    lblSondertag->setText(sondertag);
}

// Cells for which the sheet gives no valid day leave the date unchanged.
void TformKalender2015::gridKalenderClick(int zeile, int spalte)
{
    const QDate tag = m_blatt.TagDerZelle(zeile, spalte);
    if (tag.isValid())
        datumSetzen(tag);
}

// Asks the sheet for the day again, as it stands after the first click, and closes the dialog as
// confirmed. A cell without a day keeps it open.
void TformKalender2015::gridKalenderDblClick(int zeile, int spalte)
{
    const QDate tag = m_blatt.TagDerZelle(zeile, spalte);
    if (!tag.isValid())
        return;
    datumSetzen(tag);
    accept();
}
