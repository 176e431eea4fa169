#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QString>

#include <optional>

class QToolButton;

namespace zb {

// The pocket calculator a number edit drops down: digits, the decimal comma, + - * / worked out
// from left to right, "=" for the result, "C" to start again and "OK" (or Enter) to take the
// number into the edit. Esc closes it without a number.
class TZbCalculator : public QFrame {
    Q_OBJECT
public:
    explicit TZbCalculator(QWidget *owner);

    // Starts from a number (nullopt: from nothing).
    void start(std::optional<double> value);
    // What the display shows, with "," as decimal separator.
    QString display() const { return m_display; }
    // Presses a key of the calculator: "0"-"9", ",", "+", "-", "*", "/", "=", "C", "OK".
    void press(const QString &key);

signals:
    void accepted(double value);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    double current() const;
    void applyPending();
    void showNumber(double value);

    QLabel *m_label;
    QString m_display = QStringLiteral("0");
    double m_accumulator = 0;
    QChar m_pending;
    bool m_fresh = true; // the next digit starts a new number
};

// A number edit with a calculator drop-down. Its value is empty or a number: an empty edit holds
// no value, which is not the same as 0. The user sees "," as decimal separator; what the user types
// or pastes is kept to digits, one decimal comma and a leading minus (a full stop, the thousands
// separator of the numbers shown, is not taken; the keypad's decimal key types the comma), so the
// text shown is always the number the edit holds. With DecimalPlaces of 0 or more a number is rounded
// to that many decimals (halves away from zero) when it is set and when the user leaves the edit
// (-1: as many as it has). With a DisplayFormat (",0.00") the number is shown by that pattern
// while the edit has no focus, and plain again while the user edits it. With
// DecimalPlacesAlwaysShown the plain text too shows every decimal place (12,50 rather than 12,5).
// ShowButton off hides the calculator button (F4 still drops the calculator down).
class TZbCalcEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE SetValue)
    Q_PROPERTY(bool IsEmpty READ IsEmpty)
    Q_PROPERTY(int DecimalPlaces READ DecimalPlaces WRITE SetDecimalPlaces)
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE SetDisplayFormat)
    Q_PROPERTY(bool DecimalPlacesAlwaysShown READ DecimalPlacesAlwaysShown WRITE SetDecimalPlacesAlwaysShown)
    Q_PROPERTY(bool ShowButton READ ShowButton WRITE SetShowButton)
public:
    explicit TZbCalcEdit(QWidget *parent = nullptr);

    // The number, or nullopt for an empty (or unreadable) edit.
    std::optional<double> value() const;
    double Value() const { return value().value_or(0); }
    void SetValue(double value);
    void setValue(std::optional<double> value);
    bool IsEmpty() const { return !value().has_value(); }

    int DecimalPlaces() const { return m_decimalPlaces; }
    void SetDecimalPlaces(int places);
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &format);
    bool DecimalPlacesAlwaysShown() const { return m_decimalPlacesAlwaysShown; }
    void SetDecimalPlacesAlwaysShown(bool on);
    bool ShowButton() const { return m_showButton; }
    void SetShowButton(bool show);

    // The number as the user sees it: 12,5 for twelve and a half.
    static QString numberText(double value);
    static std::optional<double> parse(const QString &text);

    void DropDown();
    bool DroppedDown() const;
    TZbCalculator *Calculator() const { return m_calculator; }
    QToolButton *Button() const { return m_button; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    // Shows the number: rounded to the decimal places, by the display format when not editing.
    void showNumber(std::optional<double> value);
    double rounded(double value) const;
    // The number as the user edits it: numberText, or every decimal place when they are always shown.
    QString plainText(double value) const;
    void layoutButton();

    QToolButton *m_button;
    TZbCalculator *m_calculator = nullptr;
    int m_decimalPlaces = -1;
    QString m_displayFormat;
    bool m_decimalPlacesAlwaysShown = false;
    bool m_showButton = true;
    // While the text is the display format's picture of a number, that number.
    std::optional<double> m_formattedValue;
    bool m_settingText = false;
};

} // namespace zb
