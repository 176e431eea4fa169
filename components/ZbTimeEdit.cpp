#include "ZbTimeEdit.h"

#include "ZbButtons.h"
#include "ZbDateTime.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTime>

#include <cmath>

namespace zb {
namespace {

const QString kBlankPart = QStringLiteral("  ");

// Characters of the mask notation that need a backslash to stand for themselves.
const QString kMaskMetaCharacters = QStringLiteral("AaNnXx90DdHhBb#><!{}[];\\");

QString part(const QString &text, int at) {
    QString p = text.mid(at, 2);
    while (p.size() < 2)
        p += u' ';
    return p;
}

// A lone digit in the first position stands for tens ("1_" is 10, "9_" is 90, out of range), in
// the second for ones ("_9" is 09).
QString fillBlank(const QString &p) {
    if (p[0] != u' ' && p[1] == u' ')
        return p[0] + QStringLiteral("0");
    if (p[0] == u' ' && p[1] != u' ')
        return QStringLiteral("0") + p[1];
    return p;
}

// Minutes and seconds: blank is 00, otherwise a lone digit is filled as for the hour.
QString completeMinute(const QString &p) {
    if (p == kBlankPart)
        return QStringLiteral("00");
    return fillBlank(p);
}

bool withinRange(const QString &p, int maximum) {
    bool ok = false;
    const int value = p.toInt(&ok);
    return ok && p[0].isDigit() && p[1].isDigit() && value <= maximum;
}

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

TZbTimeEdit::TZbTimeEdit(QWidget *parent) : QLineEdit(parent) {
    UpdateEditMask();
}

QString TZbTimeEdit::GetTanim() const {
    return QStringLiteral("ZEMBRAKO TZbTimeEdit\r\nZembrako Yazılım\r\n22.09.2008");
}

void TZbTimeEdit::SetTimeSeperator(QChar value) {
    if (value == FTimeSeperator)
        return;
    FTimeSeperator = value;
    UpdateEditMask();
}

void TZbTimeEdit::SetMaskChar(QChar value) {
    if (value == FMaskChar)
        return;
    FMaskChar = value;
    UpdateEditMask();
}

void TZbTimeEdit::SetTimeFormat(TZbTimeFormat value) {
    if (value == FTimeFormat)
        return;
    FTimeFormat = value;
    UpdateEditMask();
}

void TZbTimeEdit::UpdateEditMask() {
    const QString previous = Text(); // read with the old layout before the mask changes

    const QString sep(FTimeSeperator);
    FEditMask = QStringLiteral("!99") + sep + QStringLiteral("99");
    if (FTimeFormat == AtfSSDDSS)
        FEditMask += sep + QStringLiteral("99");
    FEditMask += QStringLiteral(";1;") + FMaskChar;

    // Qt's notation: "0" is an optional digit, the part after ";" the character shown for a blank.
    const QString qtSep = kMaskMetaCharacters.contains(FTimeSeperator) ? QStringLiteral("\\") + sep : sep;
    QString qtMask = QStringLiteral("00") + qtSep + QStringLiteral("00");
    if (FTimeFormat == AtfSSDDSS)
        qtMask += qtSep + QStringLiteral("00");
    qtMask += u';' + FMaskChar;
    setInputMask(qtMask);

    // The parts keep their positions whatever the separator; then the text is completed as on
    // leaving the edit, but silently: a rebuilt mask is no place for a message.
    SetText(previous);
    const Parts parts = interpret();
    if (parts.inRange)
        SetText(compose(parts));
}

QString TZbTimeEdit::Text() const {
    QString shown = displayText();
    const int length = FTimeFormat == AtfSSDDSS ? 8 : 5;
    if (inputMask().isEmpty())
        shown.clear(); // before the first mask: nothing entered
    QString text;
    for (int i = 0; i < length; ++i) {
        if (i == 2 || i == 5) {
            text += FTimeSeperator;
            continue;
        }
        const QChar c = i < shown.size() ? shown[i] : QChar(u' ');
        text += c.isDigit() ? c : QChar(u' ');
    }
    return text;
}

void TZbTimeEdit::SetText(const QString &text) {
    const int length = FTimeFormat == AtfSSDDSS ? 8 : 5;
    QString shown;
    for (int i = 0; i < length; ++i) {
        if (i == 2 || i == 5) {
            shown += FTimeSeperator;
            continue;
        }
        const QChar c = i < text.size() ? text[i] : QChar(u' ');
        shown += c.isDigit() ? c : FMaskChar;
    }
    if (shown != displayText()) // an equal text keeps the caret and the selection
        setText(shown);
}

TZbTimeEdit::Parts TZbTimeEdit::interpret() const {
    const QString text = Text();
    Parts p;
    p.h = fillBlank(part(text, 0));
    if (p.h == kBlankPart) {
        // An edit without an hour holds no time, whatever its minutes say.
        p.m = kBlankPart;
        p.s = FTimeFormat == AtfSSDDSS ? kBlankPart : QString();
        return p;
    }
    p.m = completeMinute(part(text, 3));
    p.inRange = withinRange(p.h, 23) && withinRange(p.m, 59);
    if (FTimeFormat == AtfSSDDSS) {
        p.s = completeMinute(part(text, 6));
        p.inRange = p.inRange && withinRange(p.s, 59);
    }
    return p;
}

QString TZbTimeEdit::compose(const Parts &parts) const {
    QString text = parts.h + FTimeSeperator + parts.m;
    if (FTimeFormat == AtfSSDDSS)
        text += FTimeSeperator + parts.s;
    return text;
}

double TZbTimeEdit::GetTime() const {
    const Parts p = interpret();
    if (p.h == kBlankPart)
        return kNoTimeEntered;
    if (!p.inRange)
        throw TimeEditError(ComponentText(kGecersizSaat).arg(displayText()));
    const int seconds = FTimeFormat == AtfSSDDSS ? p.s.toInt() : 0;
    return timeToValue(QTime(p.h.toInt(), p.m.toInt(), seconds, 0));
}

bool TZbTimeEdit::IsValidTime() const {
    return interpret().inRange;
}

void TZbTimeEdit::SetTime(double value) {
    Parts p;
    if (value == kNoTimeEntered || !std::isfinite(value)) {
        p.h = p.m = kBlankPart;
        p.s = kBlankPart;
    } else {
        // Only the time of day counts: 1.5 shows 12:00. Milliseconds are not shown.
        const QTime time = valueToTime(value);
        p.h = twoDigits(time.hour());
        p.m = twoDigits(time.minute());
        p.s = twoDigits(time.second());
    }
    SetText(compose(p));
}

bool TZbTimeEdit::NormalizeText() {
    const Parts p = interpret();
    if (!p.inRange) {
        ShowComponentMessage(ComponentText(kGecersizSaat).arg(displayText()), this);
        return false;
    }
    const QString completed = compose(p);
    if (completed != Text())
        SetText(completed);
    return true;
}

void TZbTimeEdit::keyPressEvent(QKeyEvent *e) {
    // Only Backspace, Enter, the full stop, the digits and the colon reach the mask; any other
    // character is dropped. Keys without a character (arrows, Delete, shortcuts) pass.
    const QString typed = e->text();
    const bool withCommand = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (typed.size() == 1 && !withCommand) {
        const char16_t c = typed[0].unicode();
        const bool printable = c >= 0x20 && c != 0x7f;
        const bool allowed = c == u'.' || (c >= u'0' && c <= u':');
        if (printable && !allowed) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

bool TZbTimeEdit::isExitReason(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

void TZbTimeEdit::focusOutEvent(QFocusEvent *e) {
    // Completed before the base's handling, so that editingFinished sees the final text.
    if (isExitReason(e->reason()) && !detail::focusBeingTakenBackFrom(this))
        DoExit();
    QLineEdit::focusOutEvent(e);
}

void TZbTimeEdit::DoExit() {
    if (!NormalizeText())
        RefuseExit();
}

void TZbTimeEdit::RefuseExit() {
    detail::takeFocusBack(this);
}

} // namespace zb
