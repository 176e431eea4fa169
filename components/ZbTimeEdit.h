#pragma once

#include <QChar>
#include <QLineEdit>
#include <QString>

#include <stdexcept>

namespace zb {

// A time edit whose text is not a time of day (an hour above 23, a minute or second above 59).
class TimeEditError : public std::runtime_error {
public:
    explicit TimeEditError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A masked edit for a time of day: two hour positions, the separator, two minute positions and,
// for AtfSSDDSS, the separator and two second positions. Each position holds a digit or is blank;
// a blank reads as a space in Text() and shows MaskChar on screen, so an empty edit reads "  :  ".
//
// Time is the shared time value: the time of day as a day fraction, or exactly 1.0 when no time
// was entered. It is always derived from the text.
//
// Leaving the edit completes what was typed: a lone digit in the first position of a part stands
// for tens ("1_" is 10, "3_" minutes are 30), one in the second position for ones ("_9" is 09),
// blank minutes and seconds become 00, and an edit without an hour becomes empty. A time out of
// range ("9_" is the hour 90) is refused with a message, the text stays as typed and the focus
// comes back to the edit; it is never turned into another time.
class TZbTimeEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString About READ About WRITE SetAbout)
    Q_PROPERTY(QChar TimeSeperator READ TimeSeperator WRITE SetTimeSeperator)
    Q_PROPERTY(QChar MaskChar READ MaskChar WRITE SetMaskChar)
    Q_PROPERTY(TZbTimeFormat TimeFormat READ TimeFormat WRITE SetTimeFormat)
    Q_PROPERTY(double Time READ GetTime WRITE SetTime)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString EditMask READ EditMask)
public:
    enum TZbTimeFormat { AtfSSDD, AtfSSDDSS };
    Q_ENUM(TZbTimeFormat)

    static inline const QString kGecersizSaat =
        QStringLiteral("Geçersiz saat: %1\r\nSaat 00-23, dakika ve saniye 00-59 arasında olmalıdır.");

    explicit TZbTimeEdit(QWidget *parent = nullptr);

    QString About() const { return QStringLiteral("s1.03"); }
    void SetAbout(const QString &) {}
    Q_INVOKABLE QString GetTanim() const;

    QChar TimeSeperator() const { return FTimeSeperator; }
    void SetTimeSeperator(QChar value);
    QChar MaskChar() const { return FMaskChar; }
    void SetMaskChar(QChar value);
    TZbTimeFormat TimeFormat() const { return FTimeFormat; }
    void SetTimeFormat(TZbTimeFormat value);

    // The mask in the notation the forms store: "!99:99;1;_" or "!99:99:99;1;_".
    QString EditMask() const { return FEditMask; }

    // The text with a space for every blank position ("  :  " when empty).
    QString Text() const;
    // Sets the text; a space or MaskChar marks a blank position, anything but a digit is blank.
    void SetText(const QString &text);

    // 1.0 when there is no hour; otherwise the time the text stands for (completed as on leaving
    // the edit). Throws TimeEditError when that time is out of range.
    double GetTime() const;
    // 1.0 shows blank parts; any other value shows the time of day of its fraction.
    void SetTime(double value);

    // Completes the text as on leaving the edit. Returns false, shows why and leaves the text as
    // typed when it is out of range.
    bool NormalizeText();
    // True when the text stands for a time of day or for no time.
    bool IsValidTime() const;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    // Runs when the focus moves from the edit to another control of the window (not when the
    // window itself loses the focus or a menu opens).
    virtual void DoExit();
    // Keeps the user in the edit after a refused exit: the whole text selected, the focus back.
    void RefuseExit();
    static bool isExitReason(Qt::FocusReason reason);

private:
    struct Parts {
        QString h, m, s; // two characters each; s is empty for AtfSSDD
        bool inRange = true;
    };
    Parts interpret() const;
    QString compose(const Parts &parts) const;
    void UpdateEditMask();

    QChar FTimeSeperator = u':';
    QChar FMaskChar = u'_';
    TZbTimeFormat FTimeFormat = AtfSSDD;
    QString FEditMask;
};

} // namespace zb
