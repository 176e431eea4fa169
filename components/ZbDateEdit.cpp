/*
 * Provides a masked date line edit and its pop-up calendar. The edit's text always follows
 * FDateFormat, a pattern of D, M and Y runs and '/' separators. updateMask builds the input mask
 * from that pattern, SetDate writes a date into its layout, and Date, partText and SetTarih read
 * the parts back by position, so pattern and text must stay the same length. Changing the pattern
 * or separator first reads the date under the old layout and then rewrites it under the new one.
 * Typed keys set FKeyDegisti, which Enter-completion needs and which an accepted exit clears. The
 * calendar is created on the first drop-down and returns a picked date through datePicked.
 */
#include "ZbDateEdit.h"

#include "ZbButtons.h"
#include "ZbDateTime.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QToolButton>

#include <QVBoxLayout>
#include <cmath>

#include <optional>

namespace zb {
namespace {

// A typed part: blanks around the digits are allowed, blanks between them are not. An all-blank
// part is 0; nullopt when the part is not a number at all.
std::optional<int> readPart(const QString &text, int *digits = nullptr) {
    // trimmed() strips any whitespace, so " 12 " gives 12, while "1 2" keeps its inner blank and
    // fails the digit test below.
    const QString trimmed = text.trimmed();
    // Date uses this count of trimmed characters to tell a two-digit year from a four-digit one.
    if (digits)
        *digits = int(trimmed.size());
    if (trimmed.isEmpty())
        return 0;
    for (const QChar c : trimmed)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return trimmed.toInt();
}

// A part as SetTarih reads it: blanks in front of the digits are allowed, blanks behind them
// are not. Anything that is not such a number (also an all-blank part) is 0.
int completionPart(const QString &text) {
    // Only leading spaces are skipped, and every remaining character must then be a digit, so "
    // 7" gives 7 and "7 " gives 0.
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i == text.size())
        return 0;
    int value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return 0;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return value;
}

QString digitsOf(int value, int width) {
    // Keeps only the last two or four digits and pads them with zeros: 2024 at width 2 gives "24",
    // at width 4 "2024", and day 5 at width 2 gives "05".
    return QStringLiteral("%1").arg(value % (width == 2 ? 100 : 10000), width, 10, QLatin1Char('0'));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// DateEditCalendar

DateEditCalendar::DateEditCalendar(QWidget *owner)
    : QFrame(owner, Qt::Popup), m_calendar(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("DateEditCalendar"));
    setFrameShape(QFrame::StyledPanel);
    m_calendar->setObjectName(QStringLiteral("Calendar"));
    m_calendar->setGridVisible(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_calendar);
    // A single click and activation (double click or Enter in the grid) both report the date
    // through datePicked.
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateEditCalendar::datePicked);
    connect(m_calendar, &QCalendarWidget::activated, this, &DateEditCalendar::datePicked);
    // Focus given to the frame goes on to the calendar, so its keyboard navigation works as soon
    // as it is shown.
    setFocusProxy(m_calendar);
}

// Handles the shortcut keys before the grid sees them. "+" and "-" step the selection by one day,
// T selects today, and Enter emits the selected date. Every other key goes to QFrame's handler.
void DateEditCalendar::keyPressEvent(QKeyEvent *e) {
    const QString typed = e->text();
    const QDate current = m_calendar->selectedDate();
    if (typed == u"+") {
        m_calendar->setSelectedDate(current.addDays(1));
    } else if (typed == u"-") {
        m_calendar->setSelectedDate(current.addDays(-1));
    } else if (typed == u"t" || typed == u"T") {
        m_calendar->setSelectedDate(QDate::currentDate());
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit datePicked(current);
    } else {
        QFrame::keyPressEvent(e);
        return;
    }
    e->accept();
}

// ---------------------------------------------------------------------------------------------
// TsCustomDateEdit

TsCustomDateEdit::TsCustomDateEdit(QWidget *parent) : QLineEdit(parent), m_button(new QToolButton(this)) {
    m_button->setObjectName(QStringLiteral("Button"));
    m_button->setText(QStringLiteral("\u25BE"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->resize(19, 19);
    // The arrow button toggles the calendar. With NoFocus set above, clicking it leaves the focus
    // in the edit, so the click does not run the exit check.
    connect(m_button, &QToolButton::clicked, this, [this] { DroppedDown() ? CloseUp() : DropDown(); });
    updateMask();
    const QDate now = today();
    FGecerliYil = now.year();
    FGecerliAy = now.month();
}

void TsCustomDateEdit::setToday(std::function<QDate()> today) {
    m_today = std::move(today);
    const QDate now = this->today();
    FGecerliYil = now.year();
    FGecerliAy = now.month();
}

TsCustomDateEdit::~TsCustomDateEdit() = default;

// 'M' is matched case-sensitively so that a lowercase 'm' is not taken as the month, while 'd' and
// 'y' match either case. A year that comes first gives a year-first pattern. Otherwise, a month
// before the day gives month-first, and anything else falls back to day-first. For example,
// "dd.MM.yyyy" (d=0, M=3, y=6) gives "DD/MM/YYYY", and "M/d/yyyy" gives "MM/DD/YYYY".
QString TsCustomDateEdit::patternFromShortDateFormat(const QString &format, bool twoDigitYear) {
    const qsizetype d = format.indexOf(u'd', 0, Qt::CaseInsensitive);
    const qsizetype m = format.indexOf(u'M');
    const qsizetype y = format.indexOf(u'y', 0, Qt::CaseInsensitive);
    const QString year = twoDigitYear ? QStringLiteral("YY") : QStringLiteral("YYYY");
    if (y >= 0 && (d < 0 || y < d) && (m < 0 || y < m))
        return year + QStringLiteral("/MM/DD");
    if (m >= 0 && d >= 0 && m < d)
        return QStringLiteral("MM/DD/") + year;
    return QStringLiteral("DD/MM/") + year;
}

void TsCustomDateEdit::SetDateFormat(const QString &pattern) {
    static const QStringList known{QStringLiteral("DD/MM/YYYY"), QStringLiteral("MM/DD/YYYY"),
                                   QStringLiteral("YYYY/MM/DD"), QStringLiteral("DD/MM/YY"),
                                   QStringLiteral("MM/DD/YY"),   QStringLiteral("YY/MM/DD")};
    // Only the six listed patterns are accepted, so partText and SetDate can rely on runs of D, M
    // and Y. An unknown or unchanged pattern is ignored.
    if (!known.contains(pattern) || pattern == FDateFormat)
        return;
    // The date is read under the old pattern before switching and then written back in the new
    // layout. Reading it after the switch would take the parts from the wrong positions.
    const double current = Date();
    FDateFormat = pattern;
    updateMask();
    SetDate(current);
}

void TsCustomDateEdit::SetDateSeparator(QChar separator) {
    // A digit or space separator could not be told apart from the mask's digit and blank
    // positions, so it is refused.
    if (separator == FDateSeparator || separator.isDigit() || separator.isSpace())
        return;
    const double current = Date();
    FDateSeparator = separator;
    updateMask();
    SetDate(current);
}

void TsCustomDateEdit::updateMask() {
    // Qt's notation: "0" an optional digit, "\\" before a separator that is a mask character, and
    // the blank shown as a space, as the text reads.
    static const QString metaCharacters = QStringLiteral("AaNnXx90DdHhBb#><!{}[];\\");
    // A separator that is itself a mask character gets escaped. '.' is not one, so the default
    // pattern becomes "00.00.0000; ".
    const QString sep = metaCharacters.contains(FDateSeparator) ? QStringLiteral("\\") + FDateSeparator
                                                                : QString(FDateSeparator);
    QString mask;
    for (const QChar c : FDateFormat)
        mask += c == u'/' ? sep : QStringLiteral("0");
    setInputMask(mask + QStringLiteral("; "));
}

QString TsCustomDateEdit::partText(QChar letter) const {
    const QString text = Text();
    QString part;
    // Relies on the text having one character per pattern position: under "DD/MM/YYYY" the day of
    // "05.03.2024" is "05". A shorter text gives a shorter part.
    for (qsizetype i = 0; i < text.size() && i < FDateFormat.size(); ++i)
        if (FDateFormat[i] == letter)
            part += text[i];
    return part;
}

QDate TsCustomDateEdit::valueToQDate(double value) {
    // Only 0 means no date: days before 30.12.1899 are negative values and real dates.
    return value != 0 && std::isfinite(value) ? valueToDate(value) : QDate();
}

double TsCustomDateEdit::Date() const {
    int yearDigits = 0;
    const auto day = readPart(partText(u'D'));
    const auto month = readPart(partText(u'M'));
    const auto year = readPart(partText(u'Y'), &yearDigits);
    // A non-numeric part, a zero or blank day or month, or a blank year means no date.
    if (!day || !month || !year || *day == 0 || *month == 0 || yearDigits == 0)
        return 0;
    // One or two year digits count from 2000, so "24" is 2024. Four digits are used as typed, and
    // three give no date. QDate then rejects days such as 31.02.
    const int fullYear = yearDigits <= 2 ? 2000 + *year : *year;
    if (yearDigits == 3)
        return 0;
    const QDate d(fullYear, *month, *day);
    return d.isValid() ? dateToValue(d) : 0;
}

bool TsCustomDateEdit::IsValidDate() const {
    // An untouched edit has nothing left once separators and blanks are removed, and it counts as
    // valid. Any other text must parse to a date.
    return Text().remove(FDateSeparator).trimmed().isEmpty() || Date() != 0;
}

void TsCustomDateEdit::setDate(const QDate &date) {
    // An invalid QDate is sent as 0, which empties the edit.
    SetDate(date.isValid() ? dateToValue(date) : 0);
}

void TsCustomDateEdit::SetDate(double value) {
    const QDate d = valueToQDate(value);
    QString text;
    // Walks the pattern run by run: each '/' becomes the separator, and each run of one letter is
    // filled with that part at the run's width. For 5 March 2024 under "DD/MM/YYYY" with '.', this
    // gives "05.03.2024". With no date each run is filled with spaces, giving "  .  .    ".
    for (qsizetype i = 0; i < FDateFormat.size();) {
        const QChar c = FDateFormat[i];
        if (c == u'/') {
            text += FDateSeparator;
            ++i;
            continue;
        }
        qsizetype width = 0;
        while (i + width < FDateFormat.size() && FDateFormat[i + width] == c)
            ++width;
        if (!d.isValid())
            text += QString(width, u' ');
        else if (c == u'D')
            text += digitsOf(d.day(), int(width));
        else if (c == u'M')
            text += digitsOf(d.month(), int(width));
        else
            text += digitsOf(d.year(), int(width));
        i += width;
    }
    setText(text);
    // Selecting all lets the next typed key replace the whole date.
    selectAll();
}

void TsCustomDateEdit::SetTarih() {
    const int day = completionPart(partText(u'D'));
    if (day == 0 || !FKeyDegisti)
        return;
    const int month = completionPart(partText(u'M'));
    const int year = completionPart(partText(u'Y'));
    // A blank or non-numeric month or year reads as 0 and is replaced by the stored month or year.
    // For example, " 5.  .    " typed in an edit created in March 2024 becomes 5.3.2024.
    const QDate d(year == 0 ? FGecerliYil : year, month == 0 ? FGecerliAy : month, day);
    if (!d.isValid())
        return; // the 31st of February stays as typed, without a message
    SetDate(dateToValue(d));
}

void TsCustomDateEdit::keyPressEvent(QKeyEvent *e) {
    const QString typed = e->text();
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Enter completes the typed date only while the calendar is closed, and it does so before the
    // base edit handles the key.
    if (enter && !DroppedDown())
        SetTarih();
    // With DirectInput on and the edit writable, "+" and "-" are swallowed and T sets today. Each
    // of them marks the edit as typed in.
    if (!enter && FDirectInput && !isReadOnly() && typed.size() == 1) {
        if (typed == u"+" || typed == u"-") {
            FKeyDegisti = true; // typed, though it changes nothing
            e->accept();
            return;
        }
        if (typed == u"t" || typed == u"T") {
            setDate(today());
            FKeyDegisti = true;
            e->accept();
            return;
        }
    }
    // F4 or Alt+Down opens the calendar instead of moving the cursor.
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        DropDown();
        e->accept();
        return;
    }
    // Enter goes on to the dialog (the base edit leaves it unaccepted), so it reaches the
    // window's default button too.
    QLineEdit::keyPressEvent(e);
    // Any key that produced text marks the edit once the base edit has applied it. Enter's text is
    // excluded, so completing a date does not count as typing.
    if (!enter && !typed.isEmpty())
        FKeyDegisti = true;
}

void TsCustomDateEdit::focusOutEvent(QFocusEvent *e) {
    // Focus lost to another window, to a pop-up such as the calendar, or to the menu bar is not an
    // exit. Neither is a moment when detail::focusBeingTakenBackFrom holds for this edit.
    const bool exit = e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason &&
                      e->reason() != Qt::MenuBarFocusReason && !detail::focusBeingTakenBackFrom(this);
    // The typed flag is cleared only when the exit is accepted, so after a refused exit Enter can
    // still complete the date.
    if (exit && DoExit())
        FKeyDegisti = false;
    QLineEdit::focusOutEvent(e);
}

bool TsCustomDateEdit::DoExit() {
    if (!FCheckOnExit)
        return true;
    if (!IsValidDate()) {
        ShowComponentMessage(ComponentText(kInvalidDate), this);
        // The focus is pulled back so the invalid text can be corrected, and the exit is refused.
        detail::takeFocusBack(this);
        return false;
    }
    const double value = Date();
    // An empty date or a zero limit skips the check. A date beyond a limit is replaced by that
    // limit, so a date below MinDate becomes MinDate.
    if (value != 0 && FMinDate != 0 && value < FMinDate)
        SetDate(FMinDate);
    else if (value != 0 && FMaxDate != 0 && value > FMaxDate)
        SetDate(FMaxDate);
    return true;
}

void TsCustomDateEdit::resizeEvent(QResizeEvent *e) {
    QLineEdit::resizeEvent(e);
    // Keeps the button at the side and reserves its width as a right text margin, so digits are
    // not drawn under it.
    detail::placeSideButton(this, m_button);
    setTextMargins(0, 0, m_button->width(), 0);
}

void TsCustomDateEdit::DropDown() {
    if (DroppedDown() || isReadOnly())
        return;
    // Created on first use and reused afterwards. Picking a date closes the calendar, sets the
    // date, marks the edit as typed and returns focus to the edit.
    if (!m_calendar) {
        m_calendar = new DateEditCalendar(this);
        connect(m_calendar, &DateEditCalendar::datePicked, this, [this](const QDate &picked) {
            CloseUp();
            setDate(picked);
            FKeyDegisti = true;
            setFocus(Qt::PopupFocusReason);
        });
    }
    const QDate current = date();
    // Without limits the calendar spans 1.1.100 to 31.12.9999. An empty edit opens on today.
    m_calendar->calendar()->setMinimumDate(FMinDate != 0 ? valueToQDate(FMinDate) : QDate(100, 1, 1));
    m_calendar->calendar()->setMaximumDate(FMaxDate != 0 ? valueToQDate(FMaxDate) : QDate(9999, 12, 31));
    m_calendar->calendar()->setSelectedDate(current.isValid() ? current : today());
    m_calendar->adjustSize();
    // The calendar is placed under the edit, or above it if it would pass the bottom of the
    // available screen area. x is clamped so the right edge stays on screen, and qMax keeps the
    // bound valid when the calendar is wider than the area.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        if (at.y() + m_calendar->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_calendar->height());
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - m_calendar->width())));
    }
    m_calendar->move(at);
    m_calendar->show();
    // Focus moving to the pop-up reaches focusOutEvent as PopupFocusReason, so opening the
    // calendar does not run the exit check.
    m_calendar->calendar()->setFocus(Qt::PopupFocusReason);
}

void TsCustomDateEdit::CloseUp() {
    if (m_calendar)
        m_calendar->hide();
}

bool TsCustomDateEdit::DroppedDown() const {
    return m_calendar && m_calendar->isVisible();
}

} // namespace zb
