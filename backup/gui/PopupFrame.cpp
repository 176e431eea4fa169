#include "PopupFrame.h"

#include "Globals.h"
#include "LanguageSearch.h"
#include "ZbGenel.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

namespace zb::backup {
namespace {
QString tr_(const QString &s) {
    return GenelCmp ? GenelCmp->_(s) : s;
}

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kGray(0x80, 0x80, 0x80);
const QColor kSilver(0xC0, 0xC0, 0xC0);

struct LabelSpec {
    const char *name;
    const char *text; // caption labels carry their text; value labels start empty
    bool caption;
    int left, topDetailed, topCompact, width;
    bool detailedOnly;
};

// Folder popups: the target value sits at 68 (detailed) or 66 (compact), the gauge at 155 or 82.
const LabelSpec kFolderLabels[] = {
    {"Label1", "Yedek Adı : ", true, 8, 8, 8, 80, false},
    {"LabelYEDEK", "", false, 88, 8, 8, 146, false},
    {"Label2", "Kaynak Dizin", true, 8, 24, 24, 226, false},
    {"LabelKYDIZIN", "", false, 8, 38, 38, 226, false},
    {"Label3", "Hedef Dizin", true, 8, 54, 52, 226, false},
    {"LabelHDDIZIN", "", false, 8, 68, 66, 226, false},
    {"Label4", "Klasör Sayısı :", true, 8, 88, 88, 92, true},
    {"LabelKLASOR", "", false, 102, 88, 88, 132, true},
    {"Label5", "Dosya Sayısı :", true, 8, 103, 103, 92, true},
    {"LabelDOSYA", "", false, 102, 103, 103, 132, true},
    {"Label6", "Kapasite :", true, 8, 118, 118, 92, true},
    {"LabelKAPASITE", "", false, 102, 118, 118, 132, true},
    {"Label7", "Süre :", true, 8, 133, 133, 92, true},
    {"LabelSURE", "", false, 102, 133, 133, 132, true},
};

// Database popups: source caption 41/29, target caption 84/56, source value 57/43, target value
// 97/68, completion text 147/80.
const LabelSpec kDatabaseLabels[] = {
    {"Label1", "Yedek Adı : ", true, 8, 12, 12, 80, false},
    {"LabelYEDEK", "", false, 88, 12, 12, 146, false},
    {"Label2", "Kaynak Dosya", true, 8, 41, 29, 226, false},
    {"LabelKYDOSYA", "", false, 8, 57, 43, 226, false},
    {"Label3", "Hedef Dizin", true, 8, 84, 56, 226, false},
    {"LabelHDDIZIN", "", false, 8, 97, 68, 226, false},
    {"Label6", "Kapasite :", true, 8, 114, 114, 66, true},
    {"LabelKAPASITE", "", false, 76, 114, 114, 158, true},
    {"Label7", "Süre :", true, 8, 129, 129, 66, true},
    {"LabelSURE", "", false, 76, 129, 129, 158, true},
};

constexpr int kFolderGaugeTop[2] = {82, 155}; // compact, detailed
constexpr int kAnimationTop[2] = {94, 164};
constexpr int kCompletionTop[2] = {80, 147};
constexpr int kMarqueeTop = 161;

// Labels that show a path are shortened in the middle; the whole text is kept in a property.
constexpr const char *kPathProperty = "zbPath";
constexpr const char *kFullTextProperty = "zbFullText";
// The popup never grows beyond this, whatever a message holds.
constexpr int kMaxGrownHeight = 480;

const QChar kEllipsis(0x2026);

// A word-wrapped label breaks a text only between words: a word wider than the label (a long path
// or file name in a server's message) would show cut off at its edges. Such a word is broken here
// into pieces that fit, after a path separator or a punctuation mark where one falls in the second
// half of a piece, anywhere else. Everything else, and every fitting word, stays as it is.
QString breakLongWords(const QString &text, const QFont &font, int width) {
    // Measured as the label lays a line out, in fractions of a pixel rounded up: a piece that
    // rounds down to the width would still spill a pixel over the label's edge.
    const QFontMetricsF fm(font);
    const auto fits = [&](QStringView piece) {
        return std::ceil(fm.horizontalAdvance(piece.toString())) <= width;
    };
    static const QString separators = QStringLiteral("/\\_-.,:;=");
    QString out;
    out.reserve(text.size() + text.size() / 16);
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            out += text.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QStringView word = QStringView(text).mid(i, end - i);
        i = end;
        qsizetype from = 0;
        for (;;) {
            // A short rest is measured whole; a long one cannot fit and is measured piece by piece.
            const QStringView rest = word.mid(from);
            if (rest.size() <= 512 && fits(rest))
                break;
            // The longest beginning that fits, at least one character (a pair of surrogates stays
            // together).
            qsizetype fit = 1;
            while (from + fit < word.size() && fits(word.mid(from, fit + 1)))
                ++fit;
            if (from + fit >= word.size())
                break;
            if (word.at(from + fit).isLowSurrogate() && fit > 1)
                --fit;
            qsizetype cut = fit;
            for (qsizetype k = fit; k > fit / 2; --k)
                if (separators.contains(word.at(from + k - 1))) {
                    cut = k;
                    break;
                }
            out += word.mid(from, cut);
            out += u'\n';
            from += cut;
        }
        out += word.mid(from);
    }
    return out;
}

// The lines a word-wrapped label of that width shows a text in.
QStringList wrappedLines(const QString &text, const QFont &font, int width) {
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    for (const QString &paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        const qsizetype before = lines.size();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        if (lines.size() == before)
            lines << QString();
    }
    return lines;
}

// The first lines of a text that fit a label of that size, the last of them ending in "…"; the
// text itself when it fits.
QString cutToFit(QLabel *label, const QString &text, int width, int height) {
    label->setText(text);
    if (label->heightForWidth(width) <= height)
        return text;
    const QFontMetrics fm(label->font());
    const QStringList lines = wrappedLines(text, label->font(), width);
    // No more lines than the height holds are tried.
    const qsizetype most = height / qMax(1, fm.lineSpacing()) + 1;
    for (qsizetype k = qMin(lines.size() - 1, most); k >= 1; --k) {
        QStringList kept = lines.mid(0, k);
        QString last = kept.last();
        while (!last.isEmpty() && last.back().isSpace())
            last.chop(1);
        while (!last.isEmpty() && fm.horizontalAdvance(last + kEllipsis) > width)
            last.chop(last.size() > 1 && last.back().isLowSurrogate() ? 2 : 1);
        kept.last() = last + kEllipsis;
        const QString shown = kept.join(u'\n');
        label->setText(shown);
        if (label->heightForWidth(width) <= height)
            return shown;
    }
    // Not even one line with its "…" fits the height: the first line, shortened, is what shows.
    const QString first = fm.elidedText(lines.value(0), Qt::ElideRight, width);
    label->setText(first);
    return first;
}
} // namespace

QColor bgrColor(quint32 bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QString KapasiteMetni(double bytes) {
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    const bool kilo = bytes < 1024.0 * 1024.0;
    QString text = turkish.toString(bytes / (kilo ? 1024.0 : 1024.0 * 1024.0), 'f', 2);
    const QString point = turkish.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text + (kilo ? QStringLiteral(" kB") : QStringLiteral(" MB"));
}

QString statusLines(const QString &text, const QString &failedWord) {
    if (failedWord.isEmpty() || !text.startsWith(failedWord))
        return text;
    const QString reason = text.mid(failedWord.size()).trimmed();
    return reason.isEmpty() ? failedWord : failedWord + u'\n' + reason;
}

QString SureHesapla(int Seconds) {
    if (Seconds >= 60)
        return QString::number(Seconds / 60) + u' ' + tr_(QStringLiteral("dakika ")) +
               QString::number(Seconds % 60) + u' ' + tr_(QStringLiteral("saniye"));
    return QString::number(Seconds) + u' ' + tr_(QStringLiteral("saniye"));
}

PopupFrame::Timing &PopupFrame::defaultTiming() {
    static Timing timing;
    return timing;
}

PopupFrame::PopupFrame(const Style &style, QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_style(style), m_timing(defaultTiming()) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(m_timing.lingerMs);
    connect(Timer1, &QTimer::timeout, this, &PopupFrame::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(m_timing.slideIntervalMs);
    TimerSURE = new QTimer(this);
    TimerSURE->setObjectName(QStringLiteral("TimerSURE"));
    TimerSURE->setInterval(m_timing.secondMs);
    connect(TimerSURE, &QTimer::timeout, this, &PopupFrame::TimerSURETimer);
    TimerGIZLE = new QTimer(this);
    TimerGIZLE->setObjectName(QStringLiteral("TimerGIZLE"));
    TimerGIZLE->setInterval(m_timing.hideIntervalMs);
    connect(TimerGIZLE, &QTimer::timeout, this, &PopupFrame::TimerGIZLETimer);

    buildLayout();
    if (GenelCmp)
        GenelCmp->ControlDilYukle(this);
    AyrintiGoster(AyrintiliBilgi);
}

PopupFrame::~PopupFrame() = default;

void PopupFrame::buildLayout() {
    const bool folder = m_style.family == Family::Folder;
    auto addLabel = [&](const LabelSpec &s) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(s.name));
        l->setText(QString::fromUtf8(s.text));
        QFont lf = l->font();
        lf.setBold(true);
        l->setFont(lf);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, s.caption ? QColor(Qt::black) : kNavy);
        l->setPalette(p);
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        const QByteArray name(s.name);
        if (name == "LabelKYDIZIN" || name == "LabelHDDIZIN" || name == "LabelKYDOSYA")
            l->setProperty(kPathProperty, true);
        m_places.append({s.name, s.left, s.topDetailed, s.topCompact, s.width, 15, s.detailedOnly});
    };
    if (folder) {
        for (const LabelSpec &s : kFolderLabels)
            addLabel(s);
    } else {
        for (const LabelSpec &s : kDatabaseLabels)
            addLabel(s);
    }

    // The completion text; folder popups show it in place of their gauge.
    auto *done = new QLabel(this);
    done->setObjectName(QStringLiteral("LabelTAMAM"));
    done->setAlignment(Qt::AlignCenter);
    done->setWordWrap(true);
    QPalette dp = done->palette();
    dp.setColor(QPalette::WindowText, QColor(Qt::blue));
    done->setPalette(dp);
    done->hide();
    if (folder)
        m_places.append({"LabelTAMAM", 8, kFolderGaugeTop[1], kFolderGaugeTop[0], 226, 28, false});
    else
        m_places.append({"LabelTAMAM", 8, kCompletionTop[1], kCompletionTop[0], 226, 15, false});

    auto *bar = new QProgressBar(this);
    bar->setFocusPolicy(Qt::NoFocus);
    switch (m_style.family) {
    case Family::Folder:
        bar->setObjectName(QStringLiteral("sGauge1"));
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setFormat(QStringLiteral("%p%"));
        m_places.append({"sGauge1", 8, kFolderGaugeTop[1], kFolderGaugeTop[0], 226, 18, false});
        break;
    case Family::Database:
        // A looping strip that moves while the work runs.
        bar->setObjectName(QStringLiteral("RxGIFAnimator1"));
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        m_places.append({"RxGIFAnimator1", 6, kAnimationTop[1], kAnimationTop[0], 231, 11, false});
        break;
    case Family::DatabaseNoAnimation:
        bar->setObjectName(QStringLiteral("sProgressBar1"));
        bar->setRange(0, 0); // marquee
        bar->setTextVisible(false);
        m_places.append({"sProgressBar1", 6, kMarqueeTop, kMarqueeTop, 231, 17, false});
        break;
    }
}

void PopupFrame::AyrintiGoster(bool detailed) {
    m_detailed = detailed;
    for (const Place &p : m_places) {
        QWidget *w = findChild<QWidget *>(QLatin1String(p.name), Qt::FindDirectChildrenOnly);
        if (!w)
            continue;
        w->setGeometry(p.left, detailed ? p.topDetailed : p.topCompact, p.width, p.height);
        if (p.detailedOnly)
            w->setVisible(detailed);
    }
    resize(kClientWidth, detailed ? kDetailedHeight : kCompactHeight);
}

QLabel *PopupFrame::label(const QString &name) const {
    return findChild<QLabel *>(name, Qt::FindDirectChildrenOnly);
}

QProgressBar *PopupFrame::progressBar() const {
    return findChild<QProgressBar *>(QString(), Qt::FindDirectChildrenOnly);
}

void PopupFrame::showCompletion(const QString &text) {
    QLabel *done = label(QStringLiteral("LabelTAMAM"));
    done->setProperty(kFullTextProperty, text);
    done->setToolTip(QString());
    done->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    done->setWordWrap(true);
    const int width = kClientWidth - 2 * done->x();
    // Shown whole: wrapped between words, and inside a word too wide for a line.
    const QString shown = breakLongWords(text, done->font(), width);
    done->setText(shown);
    int top = done->y();
    for (const Place &p : m_places)
        if (qstrcmp(p.name, "LabelTAMAM") == 0)
            top = m_detailed ? p.topDetailed : p.topCompact;
    // Below every label above it (the compact database layout puts the target's last pixels there).
    const int designedTop = top;
    for (QLabel *l : findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        if (l != done && !l->isHidden() && l->y() < designedTop)
            top = qMax(top, l->geometry().bottom() + 1);
    const int needed = done->heightForWidth(width);
    QProgressBar *bar = progressBar();
    const int oneLine = done->fontMetrics().height() + 2;
    int height = m_style.family == Family::Folder ? 28 : 15;
    if (m_style.family == Family::Folder || needed > qMax(height, oneLine)) {
        // The progress area is free once the work is over: the text takes its room.
        if (bar)
            bar->hide();
        const int full = FActualHeight > 0 ? FActualHeight : this->height();
        height = full - 6 - top;
        if (needed > height) {
            growTo(qMin(kMaxGrownHeight, top + needed + 6));
            height = (FActualHeight > 0 ? FActualHeight : this->height()) - 6 - top;
        }
    }
    // A text longer than even the grown popup holds ends in "…" after the lines that fit; the
    // whole text is the label's tooltip (and the log's line).
    const QString fitting = cutToFit(done, shown, width, qMax(height, 1));
    if (fitting != shown)
        done->setToolTip(text);
    done->setGeometry(done->x(), top, width, qMax(height, 1));
    done->show();
    done->raise();
}

void PopupFrame::growTo(int h) {
    const int before = FActualHeight > 0 ? FActualHeight : height();
    if (h <= before)
        return;
    FActualHeight = h;
    if (!isVisible() || m_bottom == 0) {
        // Not placed yet: only the size changes.
        resize(width(), h);
        return;
    }
    // A popup the user hid stays hidden; an open one grows upward.
    if (!m_hiddenByUser && m_height >= before)
        setShownHeight(h);
    update();
}

void PopupFrame::setLabelText(const QString &name, const QString &text) {
    QLabel *l = label(name);
    if (!l)
        return;
    l->setProperty(kFullTextProperty, text);
    const QFontMetrics fm = l->fontMetrics();
    if (!l->property(kPathProperty).toBool()) {
        // One line of its own width: a longer text (a long job name) ends in "…" rather than being
        // cut off at the edge, and shows whole as the label's tooltip.
        const bool fits = fm.horizontalAdvance(text) <= l->width();
        l->setText(fits ? text : fm.elidedText(text, Qt::ElideRight, l->width()));
        l->setToolTip(fits ? QString() : text);
        return;
    }
    const QString shown = fm.elidedText(text, Qt::ElideMiddle, l->width());
    l->setText(shown);
    l->setToolTip(text);
}

QString PopupFrame::labelText(const QString &name) const {
    const QLabel *l = label(name);
    if (!l)
        return {};
    const QVariant full = l->property(kFullTextProperty);
    return full.isValid() ? full.toString() : l->text();
}

void PopupFrame::slideIn() {
    FActualWidth = width();
    FActualHeight = height();
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QPoint place = freePlace(area);
    m_left = place.x();
    m_bottom = place.y();
    setShownHeight(0);
    show();
    Timer2->disconnect(this);
    connect(Timer2, &QTimer::timeout, this, &PopupFrame::StartYedek);
    Timer2->start();
}

QRect PopupFrame::placeTaken() const {
    // A popup the user hid, or one that has closed, takes no room any more.
    if (m_bottom == 0 || m_hiddenByUser || !isVisible())
        return {};
    return QRect(m_left, m_bottom - FActualHeight, FActualWidth, FActualHeight);
}

QPoint PopupFrame::freePlace(const QRect &area) const {
    QList<QRect> taken;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *other = qobject_cast<PopupFrame *>(w); other && other != this)
            if (const QRect r = other->placeTaken(); !r.isEmpty())
                taken.append(r);
    const int areaBottom = area.y() + area.height();
    const int firstLeft = area.x() + area.width() - FActualWidth - 2;
    // Upward from the bottom right corner, into the lowest gap the popup fits in; when a column is
    // full, the next one to its left.
    for (int left = firstLeft; left >= area.x(); left -= FActualWidth + 2) {
        QList<int> bottoms{areaBottom};
        for (const QRect &r : taken)
            if (r.left() < left + FActualWidth && r.right() >= left)
                bottoms.append(r.top());
        std::sort(bottoms.begin(), bottoms.end(), std::greater<int>());
        for (int bottom : bottoms) {
            const QRect mine(left, bottom - FActualHeight, FActualWidth, FActualHeight);
            if (bottom > areaBottom || mine.top() < area.y())
                continue;
            if (std::none_of(taken.begin(), taken.end(), [&](const QRect &r) { return r.intersects(mine); }))
                return {left, bottom};
        }
    }
    // The screen is full of popups: the corner, above the others.
    return {firstLeft, areaBottom};
}

void PopupFrame::setShownHeight(int h) {
    m_height = qMax(0, h);
    setGeometry(m_left, m_bottom - m_height, FActualWidth, m_height);
}

void PopupFrame::StartYedek() {
    // A popup hidden by a double-click while it grows counts as open: its work must still run.
    if (m_height < FActualHeight && !m_hiddenByUser) {
        setShownHeight(qMin(FActualHeight, m_height + m_timing.slideStepPx));
        return;
    }
    Timer2->stop();
    emit fullyOpened();
    if (m_style.pauseBeforeWork && m_timing.pauseMs > 0)
        QTimer::singleShot(m_timing.pauseMs, this, &PopupFrame::open);
    else
        open();
}

void PopupFrame::open() {
    m_opened = true;
    Yedekle();
}

void PopupFrame::beginWork() {
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QLabel *>(w))
            w->setEnabled(false);
    Sure = 0;
}

void PopupFrame::workFinished() {
    Timer1->setInterval(m_timing.lingerMs);
    Timer1->start();
}

void PopupFrame::Timer1Timer() {
    Timer1->stop();
    Timer2->stop();
    Timer2->disconnect(this);
    connect(Timer2, &QTimer::timeout, this, &PopupFrame::YedekClose);
    Timer2->start();
}

void PopupFrame::YedekClose() {
    if (m_height <= 0) {
        Timer2->stop();
        TimerGIZLE->stop();
        close();
        return;
    }
    setShownHeight(m_height - m_timing.slideStepPx);
}

void PopupFrame::TimerSURETimer() {
    ++Sure;
    if (QLabel *l = label(QStringLiteral("LabelSURE")))
        l->setText(SureHesapla(Sure));
}

void PopupFrame::mouseDoubleClickEvent(QMouseEvent *event) {
    if (m_style.doubleClickHides) {
        m_hiddenByUser = true;
        TimerGIZLE->start();
    }
    event->accept();
}

void PopupFrame::TimerGIZLETimer() {
    if (m_height <= 0) {
        TimerGIZLE->stop();
        return;
    }
    setShownHeight(m_height - m_timing.hideStepPx);
}

void PopupFrame::paintEvent(QPaintEvent *) {
    const int W = FActualWidth > 0 ? FActualWidth : width();
    const int H = FActualHeight > 0 ? FActualHeight : height();
    const int Wf = width();
    QPainter p(this);

    // A vertical gradient of 50 bands inside the frame.
    const QRect inner(QPoint(4, 4), QPoint(W - 4, H - 4));
    constexpr int kBands = 50;
    const QColor a = m_style.gradientStart, b = m_style.gradientEnd;
    for (int i = 0; i < kBands; ++i) {
        const int y0 = inner.top() + inner.height() * i / kBands;
        const int y1 = inner.top() + inner.height() * (i + 1) / kBands;
        auto mix = [&](int x, int y) { return x + (y - x) * i / (kBands - 1); };
        p.fillRect(QRect(inner.left(), y0, inner.width(), qMax(1, y1 - y0)),
                   QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue())));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(kGray);
    p.drawRect(inner.adjusted(0, 0, -1, -1));

    QPoint at;
    auto moveTo = [&](int x, int y) { at = QPoint(x, y); };
    auto lineTo = [&](const QColor &c, int x, int y) {
        p.setPen(c);
        p.drawLine(at, QPoint(x, y));
        at = QPoint(x, y);
    };
    // Top edge.
    moveTo(0, 0);
    lineTo(kSilver, Wf, 0);
    lineTo(Qt::white, Wf, 1);
    lineTo(Qt::white, 0, 1);
    lineTo(kGray, 3, 3);
    lineTo(kGray, Wf - 4, 3);
    lineTo(kGray, Wf - 5, 4);
    lineTo(kGray, 4, 4);
    // Left edge.
    moveTo(0, 0);
    lineTo(kSilver, 0, H);
    lineTo(Qt::white, 1, H);
    lineTo(Qt::white, 1, 1);
    lineTo(kGray, 3, 3);
    lineTo(kGray, 3, H - 4);
    lineTo(kGray, 4, H - 5);
    lineTo(kGray, 4, 4);
    // Bottom edge.
    moveTo(0, H);
    lineTo(kGray, W, H);
    moveTo(3, H - 3);
    lineTo(Qt::white, W - 3, H - 3);
    moveTo(4, H - 4);
    lineTo(kSilver, W - 4, H - 4);
    // Right edge.
    moveTo(W - 1, 1);
    lineTo(kGray, W - 1, H - 1);
    moveTo(W - 3, 3);
    lineTo(Qt::white, W - 3, H - 3);
    moveTo(W - 4, 4);
    lineTo(kSilver, W - 4, H - 4);
}

} // namespace zb::backup
