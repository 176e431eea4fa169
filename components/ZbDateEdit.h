#pragma once

#include <QDate>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <functional>

class QCalendarWidget;
class QToolButton;

namespace zb {

// The drop-down calendar of a date edit: "+" and "-" move the day, "T" goes to today, Enter or a
// click takes the date, Esc closes without one.
class DateEditCalendar : public QFrame {
    Q_OBJECT
public:
    explicit DateEditCalendar(QWidget *owner);
    QCalendarWidget *calendar() const { return m_calendar; }

signals:
    void datePicked(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QCalendarWidget *m_calendar;
};

// A masked date edit with a drop-down calendar, in the program's date form (with the Turkish
// setting "  .  .    " when empty), that completes a partly typed date when Enter is pressed: a
// blank month or year is taken from the month and year of the day the edit was created
// (GecerliAy, GecerliYil), and the date is set.
//
// The date pattern holds "D", "M" and "Y" for the positions of day, month and year and "/" for
// each separator: "DD/MM/YYYY", "MM/DD/YYYY", "YYYY/MM/DD" or their two-digit-year forms. Date
// values follow the program's convention: days since 30.12.1899, 0 for no date.
class TsCustomDateEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(double Date READ Date WRITE SetDate)
    Q_PROPERTY(QString DateFormat READ DateFormat WRITE SetDateFormat)
    Q_PROPERTY(QChar DateSeparator READ DateSeparator WRITE SetDateSeparator)
    Q_PROPERTY(bool DirectInput READ DirectInput WRITE SetDirectInput)
    Q_PROPERTY(bool CheckOnExit READ CheckOnExit WRITE SetCheckOnExit)
    Q_PROPERTY(double MinDate READ MinDate WRITE SetMinDate)
    Q_PROPERTY(double MaxDate READ MaxDate WRITE SetMaxDate)
public:
    static inline const QString kInvalidDate = QStringLiteral("Invalid Date");

    explicit TsCustomDateEdit(QWidget *parent = nullptr);
    ~TsCustomDateEdit() override;

    // The pattern of the short date format "dd.MM.yyyy" and the like; two-digit years when asked.
    static QString patternFromShortDateFormat(const QString &format, bool twoDigitYear = false);

    double Date() const;
    // Sets the date (0 empties the edit), writes it in the pattern's layout and selects the text.
    virtual void SetDate(double value);
    QDate date() const { return valueToQDate(Date()); }
    void setDate(const QDate &date);

    QString DateFormat() const { return FDateFormat; }
    void SetDateFormat(const QString &pattern);
    QChar DateSeparator() const { return FDateSeparator; }
    void SetDateSeparator(QChar separator);
    bool DirectInput() const { return FDirectInput; }
    void SetDirectInput(bool on) { FDirectInput = on; }
    bool CheckOnExit() const { return FCheckOnExit; }
    void SetCheckOnExit(bool on) { FCheckOnExit = on; }
    // The earliest and latest date the edit keeps (0: no limit). With CheckOnExit a date outside
    // them is moved to the nearer limit when the edit is left; the calendar offers none outside.
    double MinDate() const { return FMinDate; }
    void SetMinDate(double value) { FMinDate = value; }
    double MaxDate() const { return FMaxDate; }
    void SetMaxDate(double value) { FMaxDate = value; }

    // The text with a space in every blank position.
    QString Text() const { return displayText(); }
    // True for an empty edit and for a complete, existing date.
    bool IsValidDate() const;

    // Completes the typed date and sets it: see the class comment. Each part is read as a number
    // that may have blanks in front but none behind ("5 " is no day, " 5" is 5; "09  " in a
    // four-digit year is no year, so the year of creation is taken). Does nothing without a typed
    // day or when no key was typed since the edit was last left; never raises an error and never
    // shows a message.
    void SetTarih();

    // A key has been typed since the edit was last left.
    bool KeyDegisti() const { return FKeyDegisti; }

    // The calendar.
    void DropDown();
    void CloseUp();
    bool DroppedDown() const;
    DateEditCalendar *Calendar() const { return m_calendar; }
    QToolButton *Button() const { return m_button; }

    // The year and month of the day the edit was created; they complete a partly typed date for
    // as long as the edit lives.
    int GecerliYil() const { return FGecerliYil; }
    int GecerliAy() const { return FGecerliAy; }

    // Where today comes from (tests move it). The year and month that complete a typed date are
    // read from it here, as at creation, and not again.
    void setToday(std::function<QDate()> today);
    QDate today() const { return m_today ? m_today() : QDate::currentDate(); }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    // Runs when the focus moves from the edit to another control of the window; false when the
    // exit is refused (an invalid date).
    virtual bool DoExit();

private:
    static QDate valueToQDate(double value);
    void updateMask();
    // The text of the part whose pattern letter is letter ('D', 'M' or 'Y').
    QString partText(QChar letter) const;

    QString FDateFormat = QStringLiteral("DD/MM/YYYY");
    QChar FDateSeparator = u'.';
    bool FDirectInput = true;
    bool FCheckOnExit = true;
    double FMinDate = 0;
    double FMaxDate = 0;
    bool FKeyDegisti = false;
    int FGecerliYil = 0;
    int FGecerliAy = 0;
    QToolButton *m_button;
    DateEditCalendar *m_calendar = nullptr;
    std::function<QDate()> m_today;
};

// The published date edit.
class TsDateEdit : public TsCustomDateEdit {
    Q_OBJECT
public:
    explicit TsDateEdit(QWidget *parent = nullptr) : TsCustomDateEdit(parent) {}
};

} // namespace zb
