#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

namespace zb::backup {

// A colour in the $BBGGRR notation of the job popups' design (blue in the high byte).
QColor bgrColor(quint32 bgr);

// The elapsed-time text of the popups: "45 saniye", "2 dakika 5 saniye" (translated when the
// general component exists).
QString SureHesapla(int Seconds);

// The size of a file as the database popups show it under "Kapasite": megabytes with thousands
// grouped and at most two decimals ("1,5 MB"), kilobytes the same way below one megabyte
// ("0,5 kB"), so that a small backup never reads "0 MB".
QString KapasiteMetni(double bytes);

// A status text as a popup shows it: a failure's "Başarısız." on a line of its own and the reason
// below it (the log keeps them together on one line). failedWord is the translation of
// "Başarısız."; other texts are returned unchanged.
QString statusLines(const QString &text, const QString &failedWord);

// The frame every backup and restore popup shares: a borderless window that slides up out of the
// bottom right corner of the screen's available area, stays on top without ever taking the focus,
// shows what is being done and for how long, lingers after the work, slides down again and closes
// (and deletes) itself. Two layouts: detailed (186 px) and compact (111 px).
class PopupFrame : public QWidget {
    Q_OBJECT
public:
    enum class Family {
        Folder,             // job name, source and target folders, counts, size, time, a gauge
        Database,           // job name, source file, target, size, time, completion text, animation
        DatabaseNoAnimation // the same with a marquee progress bar that keeps its place in both layouts
    };
    struct Style {
        QColor gradientStart;
        QColor gradientEnd;
        Family family = Family::Folder;
        bool doubleClickHides = true;
        bool pauseBeforeWork = false; // wait Timing::pauseMs between opening and the work
    };
    // Durations of the frame's steps. Popups read the defaults when they are created; tests shorten
    // them through defaultTiming() so that a popup's whole life takes no noticeable time.
    struct Timing {
        int lingerMs = 5000;      // Timer1: after the work
        int slideIntervalMs = 10; // Timer2: one slide step
        int slideStepPx = 2;
        int hideIntervalMs = 1; // TimerGIZLE: one hide step after a double-click
        int hideStepPx = 5;
        int pauseMs = 1000;  // opening to work, for styles that pause
        int secondMs = 1000; // TimerSURE: one second of the elapsed-time counter
    };
    static Timing &defaultTiming();

    static constexpr int kClientWidth = 242;
    static constexpr int kDetailedHeight = 186;
    static constexpr int kCompactHeight = 111;

    explicit PopupFrame(const Style &style, QWidget *parent = nullptr);
    ~PopupFrame() override;

    const Style &style() const { return m_style; }
    const Timing &timing() const { return m_timing; }

    // Chooses the detailed or the compact layout (client height, which labels show, their places).
    void AyrintiGoster(bool detailed);
    bool isDetailed() const { return m_detailed; }

    // The end of a popup's preparation: measures the layout, places the window at height 0 on the
    // bottom edge of the available area, above the popups still open there (in the lowest gap it
    // fits in), shows it without activating it and lets it grow.
    void slideIn();
    // The work has ended: linger, then slide out and close.
    void workFinished();
    // The common first steps of the work: disables the non-label controls and resets the counter.
    void beginWork();

    // The label or bar of the layout with that objectName (nullptr when the family has none).
    QLabel *label(const QString &name) const;
    QProgressBar *progressBar() const; // sGauge1, RxGIFAnimator1 or sProgressBar1
    // Shows the completion label (LabelTAMAM) with text. A text that needs more than one line is
    // wrapped and given the room of the progress area; when even that is too little the popup grows
    // upward (its bottom edge stays), so that the whole text shows and covers no other label. A word
    // wider than the label (a long path) is broken where it must be. A text taller than the popup
    // may grow shows the lines that fit, the last ending in "…", and is whole in the tooltip.
    void showCompletion(const QString &text);

    // Sets a label's text. Path labels (source and target) that are too long for the popup show
    // their beginning and end with "…" between them and carry the whole path as their tooltip;
    // other labels (the job name) show the beginning of a text too long for them, ending in "…",
    // with the whole text as their tooltip. Nothing is cut off silently at a label's edge.
    void setLabelText(const QString &name, const QString &text);
    // The whole text last given to a label (for a path label, the path before any shortening).
    QString labelText(const QString &name) const;

    int Sure = 0;
    int FActualWidth = 0;
    int FActualHeight = 0;
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;
    QTimer *TimerSURE = nullptr;
    QTimer *TimerGIZLE = nullptr;

    // One step each of the frame's timers; public so that their effect can be driven directly.
    void TimerSURETimer();
    void StartYedek();
    void YedekClose();
    void TimerGIZLETimer();
    void Timer1Timer();

    int shownHeight() const { return m_height; }
    bool opened() const { return m_opened; }

signals:
    void fullyOpened(); // the popup has grown to its full height (before any pause)

protected:
    // Starts the work when the popup is fully open (and any pause is over).
    virtual void Yedekle() {}
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    struct Place {
        const char *name;
        int left, topDetailed, topCompact, width, height;
        bool detailedOnly;
    };
    void buildLayout();
    void setShownHeight(int h);
    void open();
    // Grows the popup to height h, keeping its bottom edge where it is.
    void growTo(int h);
    // Where this popup's bottom left corner goes so that it covers no other open popup.
    QPoint freePlace(const QRect &area) const;
    // The room this popup takes on the screen at its full height; empty once it is hidden.
    QRect placeTaken() const;

    Style m_style;
    Timing m_timing;
    bool m_detailed = true;
    bool m_opened = false;
    bool m_hiddenByUser = false;
    int m_height = 0;
    int m_left = 0;
    int m_bottom = 0;
    QList<Place> m_places;
};

} // namespace zb::backup
