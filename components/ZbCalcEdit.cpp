/*
 * A numeric line edit that writes numbers with a decimal comma and can open a calculator popup.
 * TZbCalcEdit parses text through parse and writes it through numberText, rounding to
 * DecimalPlaces when a value is set. While unfocused it can show a display format;
 * m_formattedValue then holds the number, and value() returns it instead of reading the picture
 * back. Focus-in swaps the picture for the plain number, and focus-out turns leftovers that are
 * not numbers into empty text and re-applies rounding and format. TZbCalculator is created on the
 * first DropDown and started with the edit's value. Its accepted signal sets the value, emits
 * textEdited and returns the focus.
 */
#include "ZbCalcEdit.h"

#include "DataSet.h"
#include "FloatText.h"
#include "ZbButtons.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <QValidator>

#include <algorithm>
#include <cmath>

namespace zb {

// ---------------------------------------------------------------------------------------------
// TZbCalculator

TZbCalculator::TZbCalculator(QWidget *owner) : QFrame(owner, Qt::Popup), m_label(new QLabel(this)) {
    setObjectName(QStringLiteral("Calculator"));
    setFrameShape(QFrame::StyledPanel);
    m_label->setObjectName(QStringLiteral("Display"));
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label->setFrameShape(QFrame::Panel);
    m_label->setFrameShadow(QFrame::Sunken);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(2);
    grid->addWidget(m_label, 0, 0, 1, 4);
    // Null cells are covered by the two-column keys "C" and "OK" to their left.
    static const char *const keys[5][4] = {{"7", "8", "9", "/"},
                                           {"4", "5", "6", "*"},
                                           {"1", "2", "3", "-"},
                                           {"0", ",", "=", "+"},
                                           {"C", nullptr, "OK", nullptr}};
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 4; ++column) {
            const char *key = keys[row][column];
            if (!key)
                continue;
            const QString text = QString::fromLatin1(key);
            auto *button = new QPushButton(text, this);
            button->setObjectName(QStringLiteral("Key") + text);
            button->setFocusPolicy(Qt::NoFocus);
            // A wide key is 58 pixels: two 28-pixel cells plus the 2-pixel spacing.
            button->setFixedSize(text == u"OK" || text == u"C" ? QSize(58, 24) : QSize(28, 24));
            connect(button, &QPushButton::clicked, this, [this, text] { press(text); });
            grid->addWidget(button, row + 1, column, 1, text.size() > 1 || text == u"C" ? 2 : 1);
        }
    m_label->setText(m_display);
}

void TZbCalculator::start(std::optional<double> value) {
    // Resets to no pending operator with a fresh display, so the next digit replaces the number
    // shown; nullopt shows 0.
    m_accumulator = 0;
    m_pending = QChar();
    m_fresh = true;
    showNumber(value.value_or(0));
}

double TZbCalculator::current() const {
    // A display that does not parse counts as 0.
    return TZbCalcEdit::parse(m_display).value_or(0);
}

void TZbCalculator::showNumber(double value) {
    // A non-finite result, such as an overflowing product, shows as "0".
    m_display = std::isfinite(value) ? TZbCalcEdit::numberText(value) : QStringLiteral("0");
    m_label->setText(m_display);
}

// Folds the displayed number into the accumulator by the pending operator; with none pending, the
// display becomes the accumulator. For 12 + 3 =: "+" sets the accumulator to 12, and "=" gives 12
// + 3 = 15.
void TZbCalculator::applyPending() {
    const double operand = current();
    switch (m_pending.unicode()) {
    case u'+':
        m_accumulator += operand;
        break;
    case u'-':
        m_accumulator -= operand;
        break;
    case u'*':
        m_accumulator *= operand;
        break;
    case u'/':
        // Dividing by zero gives 0 instead of an infinity.
        m_accumulator = operand == 0 ? 0 : m_accumulator / operand;
        break;
    default:
        m_accumulator = operand;
        break;
    }
    m_pending = QChar();
    showNumber(m_accumulator);
}

void TZbCalculator::press(const QString &key) {
    if (key.size() == 1 && key[0].isDigit()) {
        // A fresh display or a lone "0" is replaced; otherwise digits are appended up to 20
        // characters.
        if (m_fresh || m_display == u"0")
            m_display = key;
        else if (m_display.size() < 20)
            m_display += key;
        m_fresh = false;
        m_label->setText(m_display);
    } else if (key == u"," || key == u".") {
        if (m_fresh) {
            m_display = QStringLiteral("0");
            m_fresh = false;
        }
        // Only one decimal comma is kept; a second press changes nothing.
        if (!m_display.contains(u','))
            m_display += u',';
        m_label->setText(m_display);
    } else if (key == u"+" || key == u"-" || key == u"*" || key == u"/") {
        // Two operators in a row only replace the pending one. For example, 5 + * 2 = gives 10:
        // "*" sees a fresh display with "+" pending and skips the fold.
        if (!m_fresh || m_pending.isNull())
            applyPending();
        m_pending = key[0];
        m_fresh = true;
    } else if (key == u"=") {
        applyPending();
        // After "=" nothing is pending, so a following operator continues from the result, while a
        // digit starts a new number.
        m_fresh = true;
    } else if (key == u"C") {
        start(std::nullopt);
    } else if (key == u"OK") {
        // OK finishes a pending operation first; with none pending, the displayed number is the
        // result.
        if (!m_pending.isNull())
            applyPending();
        const double value = current();
        // Hiding before the emit makes DroppedDown() already false inside accepted's handlers.
        hide();
        emit accepted(value);
    }
}

void TZbCalculator::keyPressEvent(QKeyEvent *e) {
    const QString typed = e->text();
    // Enter acts as OK and Delete as C. A typed "." goes to the comma branch of press.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        press(QStringLiteral("OK"));
    } else if (e->key() == Qt::Key_Delete) {
        press(QStringLiteral("C"));
    } else if (typed.size() == 1 && QStringLiteral("0123456789,.+-*/=").contains(typed)) {
        press(typed);
    } else {
        // Other keys go to the base class, which closes a popup on Escape.
        QFrame::keyPressEvent(e);
        return;
    }
    e->accept();
}

// ---------------------------------------------------------------------------------------------
// TZbCalcEdit

namespace {

// What the user may make of the edit's text, by typing, pasting or dropping: digits, one decimal
// comma and a leading minus, so that what is shown always reads as the number the edit holds (a
// lone "-" or "," on the way to one reads as no number). A number the edit writes itself in
// exponent form (1E-5) may stay. A change that would break this is refused whole.
class NumberTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override {
        static const QRegularExpression typed(QStringLiteral("^-?[0-9]*(,[0-9]*)?$"));
        // Partial forms such as "-" or "12," count as Acceptable, since the validator never
        // returns Intermediate.
        if (typed.match(input).hasMatch())
            return Acceptable;
        const std::optional<double> number = TZbCalcEdit::parse(input);
        // Text outside the pattern stays only when it parses and numberText of that number gives
        // exactly the same text.
        return number && TZbCalcEdit::numberText(*number) == input ? Acceptable : Invalid;
    }
};

} // namespace

TZbCalcEdit::TZbCalcEdit(QWidget *parent) : QLineEdit(parent), m_button(new QToolButton(this)) {
    m_button->setObjectName(QStringLiteral("Button"));
    m_button->setText(QStringLiteral("..."));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->resize(19, 19);
    connect(m_button, &QToolButton::clicked, this, &TZbCalcEdit::DropDown);
    setAlignment(Qt::AlignRight);
    // The validator is a child of the edit and is deleted with it.
    setValidator(new NumberTextValidator(this));
    // Any text set from outside is the number again, not the display format's picture.
    connect(this, &QLineEdit::textChanged, this, [this] {
        // m_settingText is true only while the edit sets its own text, so only outside changes
        // drop the formatted value.
        if (!m_settingText)
            m_formattedValue.reset();
    });
}

QString TZbCalcEdit::numberText(double value) {
    // floatToText writes a full stop, which is swapped for the decimal comma here.
    return floatToText(value).replace(u'.', u',');
}

std::optional<double> TZbCalcEdit::parse(const QString &text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    t.replace(u',', u'.');
    // Both separators become dots, so "1,2.3" has two and is refused.
    if (t.count(u'.') > 1)
        return std::nullopt;
    const auto number = textToFloat(t);
    // A textToFloat failure or an infinite result reads as no number.
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return number;
}

std::optional<double> TZbCalcEdit::value() const {
    // While a format is shown, the held number is returned instead of parsing the picture.
    if (m_formattedValue)
        return m_formattedValue;
    return parse(text());
}

void TZbCalcEdit::SetValue(double value) {
    setValue(std::optional<double>(value));
}

void TZbCalcEdit::setValue(std::optional<double> value) {
    // A non-finite value clears the edit just like no value; a finite one is rounded first.
    showNumber(value && std::isfinite(*value) ? std::optional<double>(rounded(*value)) : std::nullopt);
}

void TZbCalcEdit::SetDecimalPlaces(int places) {
    // Places below -1 become -1, which means no rounding. The current number is set again so the
    // new rounding applies; an empty edit stays empty.
    m_decimalPlaces = std::max(-1, places);
    if (const std::optional<double> number = value())
        setValue(number);
}

void TZbCalcEdit::SetDisplayFormat(const QString &format) {
    m_displayFormat = format;
    // Only the display is redone here; the number is not rounded again.
    if (const std::optional<double> number = value())
        showNumber(number);
}

void TZbCalcEdit::SetDecimalPlacesAlwaysShown(bool on) {
    m_decimalPlacesAlwaysShown = on;
    if (const std::optional<double> number = value())
        showNumber(number);
}

void TZbCalcEdit::SetShowButton(bool show) {
    m_showButton = show;
    m_button->setVisible(show);
    layoutButton();
}

QString TZbCalcEdit::plainText(double value) const {
    // Fixed decimals apply only when always shown and the places are 1 to 15; otherwise the
    // shortest text is used. With 2 places, 1.5 gives "1,50".
    if (!m_decimalPlacesAlwaysShown || m_decimalPlaces <= 0 || m_decimalPlaces > 15)
        return numberText(value);
    if (value == 0)
        value = 0; // no "-0,00"
    return QString::number(value, 'f', m_decimalPlaces).replace(u'.', u',');
}

double TZbCalcEdit::rounded(double value) const {
    // -1 means no rounding, and so does a count above 15.
    if (m_decimalPlaces < 0 || m_decimalPlaces > 15)
        return value;
    // Read at 15 digits first, so that binary noise (1.005 held as 1.00499999...) does not decide
    // the rounding; halves go away from zero.
    const double scaled =
        QString::number(QString::number(value, 'g', 15).toDouble() * std::pow(10.0, m_decimalPlaces), 'g', 15)
            .toDouble();
    // With 2 places, 1.005 gives 100.5, which rounds to 101, so the result is 1.01. Likewise
    // -2.345 gives -234.5, then -235, so the result is -2.35.
    const double result = std::round(scaled) / std::pow(10.0, m_decimalPlaces);
    // When scaling a huge value overflows, the value is kept unrounded.
    return std::isfinite(result) ? result : value;
}

void TZbCalcEdit::showNumber(std::optional<double> value) {
    // The flag keeps the textChanged handler from dropping the m_formattedValue set below.
    m_settingText = true;
    if (!value) {
        setText(QString());
        m_formattedValue.reset();
    } else if (!m_displayFormat.isEmpty() && !hasFocus()) {
        setText(formatNumber(*value, m_displayFormat));
        m_formattedValue = value;
    } else {
        setText(plainText(*value));
        m_formattedValue.reset();
    }
    m_settingText = false;
}

void TZbCalcEdit::focusInEvent(QFocusEvent *e) {
    // Shows the held number plainly, so editing starts from the number and not from the formatted
    // picture.
    if (m_formattedValue) {
        const double number = *m_formattedValue;
        m_settingText = true;
        setText(plainText(number)); // the plain number, to edit
        m_settingText = false;
        m_formattedValue.reset();
    }
    QLineEdit::focusInEvent(e);
}

void TZbCalcEdit::focusOutEvent(QFocusEvent *e) {
    // The calculator taking the focus is still editing.
    const bool stillEditing = e->reason() == Qt::PopupFocusReason || DroppedDown();
    // A lone "-" or "," left behind is no number: the edit shows nothing, as it filters nothing.
    if (!stillEditing && !text().isEmpty() && !value())
        showNumber(std::nullopt);
    QLineEdit::focusOutEvent(e);
    // While the calculator is open, nothing is rounded; accepting it sets the value through
    // SetValue.
    if (stillEditing)
        return;
    // Rounding and format are re-applied on leaving only when one of them is set. With
    // DecimalPlaces 2, a typed "3,14159" becomes 3,14.
    if (m_decimalPlaces >= 0 || !m_displayFormat.isEmpty())
        if (const std::optional<double> number = value())
            setValue(number);
}

void TZbCalcEdit::keyPressEvent(QKeyEvent *e) {
    // F4 or Alt+Down opens the calculator.
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        DropDown();
        e->accept();
        return;
    }
    // Digits, one decimal separator and a leading minus; other characters are dropped, and a
    // character in the wrong place is refused by the validator.
    const QString typed = e->text();
    const bool withCommand = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Only one printable character without Ctrl, Alt or Meta is filtered here. Shortcuts such as
    // paste go to the base class, and the validator checks what they insert.
    if (typed.size() == 1 && !withCommand && typed[0].unicode() >= 0x20 && typed[0].unicode() != 0x7f) {
        const QChar c = typed[0];
        if (c == u'.' && (e->modifiers() & Qt::KeypadModifier)) {
            // The decimal key of the numeric keypad, which types a full stop on some layouts: the
            // decimal comma.
            QKeyEvent comma(e->type(), Qt::Key_Comma, e->modifiers(), QStringLiteral(","));
            // The comma key press goes through the base class, so the validator still judges where
            // it lands.
            QLineEdit::keyPressEvent(&comma);
            e->accept();
            return;
        }
        // A full stop is the thousands separator of the numbers the user sees (1.234,50), which
        // the typed text never holds: 1.234,5 is typed as 1234,5.
        if (!c.isDigit() && c != u',' && c != u'-') {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void TZbCalcEdit::resizeEvent(QResizeEvent *e) {
    QLineEdit::resizeEvent(e);
    layoutButton();
}

void TZbCalcEdit::layoutButton() {
    detail::placeSideButton(this, m_button);
    setTextMargins(0, 0, m_showButton ? m_button->width() : 0, 0);
}

void TZbCalcEdit::DropDown() {
    // A read-only or already open edit does nothing.
    if (isReadOnly() || DroppedDown())
        return;
    if (!m_calculator) {
        // The calculator is created once as the edit's child and reused for later openings.
        m_calculator = new TZbCalculator(this);
        connect(m_calculator, &TZbCalculator::accepted, this, [this](double result) {
            SetValue(result);
            emit textEdited(text());
            setFocus(Qt::PopupFocusReason);
        });
    }
    // It starts from the edit's number, or from 0 when there is none.
    m_calculator->start(value());
    // Adjusting the size first makes its width and height known before it is placed.
    m_calculator->adjustSize();
    // The calculator's right edge lines up with the edit's, and its top with the edit's bottom.
    QPoint at = mapToGlobal(QPoint(width() - m_calculator->width(), height()));
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        if (at.y() + m_calculator->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_calculator->height());
        // x is clamped into the area, and qMax keeps the upper bound at least at the left edge
        // when the calculator is wider than the area. With an area from 0 and x at -30, x becomes
        // 0.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - m_calculator->width())));
    }
    m_calculator->move(at);
    m_calculator->show();
    m_calculator->setFocus(Qt::PopupFocusReason);
}

bool TZbCalcEdit::DroppedDown() const {
    // This is false before the first DropDown, while no calculator exists.
    return m_calculator && m_calculator->isVisible();
}

} // namespace zb
