#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

namespace zb {

// The whole number nearest to x, an exact half going to the even neighbour (12.5 -> 12,
// 13.5 -> 14). NaN gives 0; values beyond the 64-bit range are clamped to it.
qint64 roundHalfEven(double x);

// An owner-drawn progress bar with floating-point Position and Max, an optional text (a
// statement, the position and the percentage) drawn in the inverse colour of what lies under it,
// and optional pictures for the empty and the filled part.
//
// Oriention keeps its historical meaning, which is the opposite of its names: zbVertical (the
// default) fills from left to right, zbHorizontal fills from the bottom upwards.
class TZBProgress : public QWidget {
    Q_OBJECT
public:
    enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
    Q_ENUM(TBorderStyle)
    enum TOreiention { zbHorizontal = 0, zbVertical = 1 };
    Q_ENUM(TOreiention)

private:
    Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE setCtl3D)
    Q_PROPERTY(double Position READ Position WRITE setPosition)
    Q_PROPERTY(double Max READ Max WRITE setMax)
    Q_PROPERTY(double Min READ Min WRITE setMin)
    Q_PROPERTY(bool ShowText READ ShowText WRITE setShowText)
    Q_PROPERTY(TOreiention Oriention READ Oriention WRITE setOriention)
    Q_PROPERTY(QImage BackImage READ BackImage WRITE setBackImage)
    Q_PROPERTY(QImage ForeImage READ ForeImage WRITE setForeImage)
    Q_PROPERTY(QString Statement READ Statement WRITE setStatement)
    Q_PROPERTY(bool ShowPosition READ ShowPosition WRITE setShowPosition)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
    Q_PROPERTY(QString About READ About WRITE setAbout)

public:
    static constexpr int kDefaultWidth = 100;
    static constexpr int kDefaultHeight = 35;

    explicit TZBProgress(QWidget *parent = nullptr);
    ~TZBProgress() override;

    QColor BackColor() const { return FBackColor; }
    void setBackColor(const QColor &value);
    QColor ForeColor() const { return FForeColor; }
    void setForeColor(const QColor &value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void setBorderStyle(TBorderStyle value);
    bool Ctl3D() const { return FCtl3D; }
    void setCtl3D(bool value);
    double Position() const { return FPosition; }
    // A negative value or the current one changes nothing; a value above Max is not stored but
    // the bar is still painted. A visible bar is painted at once.
    void setPosition(double value);
    double Max() const { return FMax; }
    void setMax(double value); // any value, zero and negative ones included
    double Min() const { return FMin; }
    void setMin(double value); // stored only; a negative value is ignored
    bool ShowText() const { return FShowText; }
    void setShowText(bool value);
    TOreiention Oriention() const { return FOriention; }
    void setOriention(TOreiention value); // a change also sets Position to 0
    QImage BackImage() const { return FBackImage; }
    void setBackImage(const QImage &value);
    QImage ForeImage() const { return FForeImage; }
    void setForeImage(const QImage &value);
    QString Statement() const { return FStatement; }
    void setStatement(const QString &value);
    bool ShowPosition() const { return FShowPosition; }
    void setShowPosition(bool value) { FShowPosition = value; } // takes effect at the next painting
    QString About() const { return QStringLiteral("s1.03"); }
    void setAbout(const QString &) {}
    Q_INVOKABLE QString GetTanim() const;

    // The percentage of the last painting, rounded half to even (not Position).
    qint64 GetPosition() const { return roundHalfEven(FCurValue); }

    // Called with the text about to be drawn; may replace it.
    std::function<void(TZBProgress *, QString &)> OnProgressChangeText;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintBar();
    void paintText(double percent);

    QColor FBackColor = Qt::white;
    QColor FForeColor = Qt::blue;
    TBorderStyle FBorderStyle = bsSingle;
    bool FCtl3D = true;
    double FPosition = 0.0;
    double FMax = 100.0;
    double FMin = 0.0;
    double FCurValue = 0.0;
    bool FShowText = true;
    TOreiention FOriention = zbVertical;
    QImage FBackImage;
    QImage FForeImage;
    QImage TmpBmp; // the whole bar, drawn off screen
    QImage TxtBmp; // the text, white on black, combined into TmpBmp by exclusive-or
    QString FStatement;
    bool FShowPosition = false;
};

using TOreiention = TZBProgress::TOreiention;
inline constexpr TOreiention zbHorizontal = TZBProgress::zbHorizontal;
inline constexpr TOreiention zbVertical = TZBProgress::zbVertical;

} // namespace zb
