/*
 * Builds and runs the about dialog: TAboutF lays out the program title, contact lines and a
 * credits row, and TZBAbout fills it from its own properties and shows it modally. Web and mail
 * labels carry their target URL in a "zbAddress" property, and the dialog's event filter opens it
 * on a mouse release. Clicking the team label swaps the logo and OK button for a panel that fades
 * in one credit line per timer tick; the last tick or a second click puts them back.
 */
#include "About.h"

#include "DesktopOpen.h"
#include "ZbButtons.h"
#include "ZbGenel.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace zb {

const MakerContact &makerContact() {
    // Built once on the first call and then returned by reference for the rest of the program's
    // run.
    static const MakerContact contact{
        QStringLiteral("ZEMBRAKO Yazılım"),
        QStringLiteral("İstanbul / Türkiye"),
        QString(), // telephone and fax lines are shown only when the maker gives them
        QString(),
        {QStringLiteral("https://www.zembrako.com"), QStringLiteral("https://www.zembrako.com/destek"),
         QStringLiteral("https://www.zembrako.com/programlar")},
        QStringLiteral("destek@zembrako.com"),
        QStringLiteral("Tüm hakları saklıdır."),
        QStringLiteral("ZEMBRAKO tescilli bir markadır."),
        {QStringLiteral("ZEMBRAKO Yazılım Ekibi"), QStringLiteral("Proje Yönetimi"),
         QStringLiteral("Yazılım Geliştirme"), QStringLiteral("Test ve Kalite"),
         QStringLiteral("Müşteri Destek")},
    };
    return contact;
}

namespace {
// The maker's mark: a rounded square with a "Z".
QPixmap logoPicture() {
    // Drawn on each call onto a transparent 64×64 pixmap, the same size the logo label is fixed
    // to.
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(31, 95, 168));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    QFont f;
    f.setBold(true);
    f.setPixelSize(40);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, QStringLiteral("Z"));
    return pm;
}

QLabel *shadowed(QWidget *parent, const char *name, qreal scale) {
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setBold(true);
    // The size scales the label's default font: scale 1.8 on a 9-point font gives 16.2 points; the
    // shadow effect is owned by the label.
    f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    auto *shadow = new QGraphicsDropShadowEffect(label);
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(2);
    shadow->setColor(QColor(0, 0, 0, 110));
    label->setGraphicsEffect(shadow);
    return label;
}
} // namespace

TAboutF::TAboutF(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutF"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    const MakerContact &maker = makerContact();
    m_credits = maker.team;
    MemoTeam = m_credits;

    auto *root = new QVBoxLayout(this);
    // SetFixedSize pins the dialog to its layout's size hint, so hidden labels take no room.
    root->setSizeConstraint(QLayout::SetFixedSize);
    LabelTitle = shadowed(this, "LabelTitle", 1.8);
    LabelVersion = shadowed(this, "LabelVersion", 1.2);
    root->addWidget(LabelTitle);
    root->addWidget(LabelVersion);

    auto *contact = new QHBoxLayout;
    ImageLogo = new QLabel(this);
    ImageLogo->setObjectName(QStringLiteral("ImageLogo"));
    ImageLogo->setPixmap(logoPicture());
    ImageLogo->setFixedSize(64, 64);
    contact->addWidget(ImageLogo, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    // Each contact line hides itself when its text is empty, so an empty telephone or fax leaves
    // no gap.
    auto plain = [this, lines](const char *name, const QString &text) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setVisible(!text.isEmpty());
        lines->addWidget(label);
        return label;
    };
    LabelFirma = plain("LabelFirma", maker.company);
    QFont bold = LabelFirma->font();
    bold.setBold(true);
    LabelFirma->setFont(bold);
    LabelAdres = plain("LabelAdres", maker.office);
    LabelTelefon =
        plain("LabelTelefon", maker.phone.isEmpty() ? QString() : QStringLiteral("Tel : ") + maker.phone);
    LabelFax = plain("LabelFax", maker.fax.isEmpty() ? QString() : QStringLiteral("Fax : ") + maker.fax);
    int n = 0;
    for (const QString &address : maker.webAddresses) {
        const QUrl url(address);
        // The label shows host and path without the scheme, while the tool tip and zbAddress keep
        // the full URL; labels are named LabelWeb1, LabelWeb2 and on in list order.
        QLabel *web = plain("", url.host() + url.path());
        web->setObjectName(QStringLiteral("LabelWeb%1").arg(++n));
        web->setCursor(Qt::PointingHandCursor);
        web->setStyleSheet(QStringLiteral("color: #1f5fa8; text-decoration: underline;"));
        web->setToolTip(address);
        // The address travels with the label; a translation of its text changes nothing here.
        web->installEventFilter(this);
        web->setProperty("zbAddress", url);
        LabelWebs << web;
    }
    LabelMail = plain("LabelMail", maker.supportMail);
    LabelMail->setCursor(Qt::PointingHandCursor);
    LabelMail->setStyleSheet(QStringLiteral("color: #1f5fa8; text-decoration: underline;"));
    // The mail label's address is a mailto URL, one of the two schemes openAddress accepts.
    LabelMail->setProperty("zbAddress", QUrl(QStringLiteral("mailto:") + maker.supportMail));
    LabelMail->installEventFilter(this);
    LabelHaklar = plain("LabelHaklar", maker.rights);
    LabelTescil = plain("LabelTescil", maker.registration);
    contact->addLayout(lines, 1);
    root->addLayout(contact);

    LabelTeam = new QLabel(QStringLiteral("Yazılım Ekibi"), this);
    LabelTeam->setObjectName(QStringLiteral("LabelTeam"));
    LabelTeam->setAlignment(Qt::AlignRight);
    LabelTeam->setCursor(Qt::PointingHandCursor);
    LabelTeam->setStyleSheet(QStringLiteral("color: #1f5fa8; text-decoration: underline;"));
    LabelTeam->installEventFilter(this);
    root->addWidget(LabelTeam);

    // The credits panel and the "Tamam" button share the bottom row: one shows while the other
    // hides, so the dialog keeps its size.
    auto *bottom = new QHBoxLayout;
    PanelTeam = new QLabel(this);
    PanelTeam->setObjectName(QStringLiteral("PanelTeam"));
    PanelTeam->setAlignment(Qt::AlignCenter);
    PanelTeam->setMinimumHeight(36);
    QFont creditFont = PanelTeam->font();
    creditFont.setBold(true);
    creditFont.setPointSizeF(creditFont.pointSizeF() * 1.3);
    PanelTeam->setFont(creditFont);
    PanelTeam->setVisible(false);
    m_fade = new QGraphicsOpacityEffect(PanelTeam);
    m_fade->setOpacity(1.0);
    PanelTeam->setGraphicsEffect(m_fade);
    // Runs from transparent to opaque over kFadeMs; TimerTeamTimer restarts it for each credit
    // line.
    m_fadeIn = new QPropertyAnimation(m_fade, "opacity", this);
    m_fadeIn->setDuration(kFadeMs);
    m_fadeIn->setStartValue(0.0);
    m_fadeIn->setEndValue(1.0);
    BtnTamam = new TsBitBtnZB(this);
    BtnTamam->setObjectName(QStringLiteral("BtnTamam"));
    BtnTamam->setText(QStringLiteral("Tamam"));
    BtnTamam->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BtnTamam->setMinimumWidth(100);
    BtnTamam->setDefault(true);
    connect(BtnTamam, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(PanelTeam, 1);
    bottom->addWidget(BtnTamam, 0, Qt::AlignRight);
    root->addLayout(bottom);
    root->addSpacing(4);

    PanelUyari = new QLabel(this);
    PanelUyari->setObjectName(QStringLiteral("PanelUyari"));
    PanelUyari->setAlignment(Qt::AlignCenter);
    PanelUyari->setWordWrap(true);
    PanelUyari->setStyleSheet(QStringLiteral("color: #a01010;"));
    root->addWidget(PanelUyari);

    TimerTeam = new QTimer(this);
    TimerTeam->setObjectName(QStringLiteral("TimerTeam"));
    TimerTeam->setInterval(kStepMs);
    // Each timeout shows the next credit line; the timer is restarted only inside TimerTeamTimer.
    connect(TimerTeam, &QTimer::timeout, this, &TAboutF::TimerTeamTimer);
    setMinimumWidth(420);
}

TAboutF::~TAboutF() = default;

bool TAboutF::creditsShowing() const {
    // isVisibleTo judges visibility relative to the dialog, so the answer holds even before the
    // dialog itself is shown.
    return PanelTeam->isVisibleTo(this);
}

bool TAboutF::eventFilter(QObject *watched, QEvent *event) {
    // Only a release acts: the team label is tested first, and any other watched object acts only
    // if its zbAddress holds a valid URL; returning true consumes the release.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == LabelTeam) {
            LabelTeamClick();
            return true;
        }
        const QUrl url = watched->property("zbAddress").toUrl();
        if (url.isValid()) {
            openAddress(url);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutF::openAddress(const QUrl &url) {
    // Only the dialog's own addresses arrive here, and only web and mail addresses are opened.
    const QString scheme = url.scheme();
    // Any other scheme returns without a message.
    if (scheme != QStringLiteral("https") && scheme != QStringLiteral("mailto"))
        return;
    RunComponentHandler([&] {
        // Also when the desktop's opener finds no program for the address after it started.
        const auto report = [dialog = QPointer<TAboutF>(this), url] {
            RunComponentHandler([&] {
                ShowComponentMessage(
                    ComponentText(QStringLiteral("Adres açılamadı:")) + u' ' + url.toString(), dialog);
            });
        };
        if (!openUrl(url, report))
            report();
    });
}

void TAboutF::LabelTeamClick() {
    // Showing the credits hides the logo and OK button, resets the counter and calls
    // TimerTeamTimer directly, so the first line appears without waiting one interval.
    if (!creditsShowing()) {
        ImageLogo->setVisible(false);
        BtnTamam->setVisible(false);
        LabelTeam->setText(QStringLiteral("Gizle"));
        m_counter = 0;
        TimerTeamTimer();
    } else {
        hideCredits();
    }
}

void TAboutF::hideCredits() {
    // Resetting the counter lets a later click start from the first line; stopping the timer and
    // the fade keeps a pending tick from showing the panel again.
    m_counter = 0;
    PanelTeam->setVisible(false);
    TimerTeam->stop();
    m_fadeIn->stop();
    LabelTeam->setText(QStringLiteral("Yazılım Ekibi"));
    ImageLogo->setVisible(true);
    BtnTamam->setVisible(true);
}

void TAboutF::TimerTeamTimer() {
    TimerTeam->stop();
    if (m_counter >= m_credits.size()) {
        hideCredits();
        return;
    }
    PanelTeam->setText(m_credits.at(m_counter));
    PanelTeam->setVisible(true);
    m_fadeIn->stop();
    // Opacity is set to 0 after the running fade is stopped, so each line starts transparent even
    // if the previous fade had not finished.
    m_fade->setOpacity(0.0);
    m_fadeIn->start();
    ++m_counter;
    // repaint draws the new text at once instead of on a later event-loop pass.
    PanelTeam->repaint();
    // Restarting the stopped timer gives each line a full kStepMs from this point.
    TimerTeam->start();
}

// ---------------------------------------------------------------------------------------------

TZBAbout::TZBAbout(QObject *owner) : QObject(owner) {}

QString TZBAbout::GetTanim() const {
    return QStringLiteral("ZEMBRAKO Hakkında Bileşeni");
}

void TZBAbout::Execute() {
    QWidget *parentWidget = qobject_cast<QWidget *>(parent());
    // The dialog lives on the stack for the modal exec, parented to the owner's top-level window
    // when the owner is a widget; m_dialog points at it only while exec runs.
    TAboutF dialog(parentWidget ? parentWidget->window() : nullptr);
    m_dialog = &dialog;
    dialog.LabelTitle->setText(FProgramName);
    dialog.LabelVersion->setText(FProgramVersion);
    if (!FUyariMetni.isEmpty())
        dialog.PanelUyari->setText(FUyariMetni);
    dialog.setWindowTitle(FCaption);
    // Lines from FTeam follow the built-in team list, and MemoTeam is then refreshed from the
    // combined list.
    dialog.appendCreditLines(FTeam);
    dialog.MemoTeam = dialog.creditLines();
    // The language walker runs after every text is set, so it sees the final title, version and
    // warning text.
    if (ZbGenel)
        ZbGenel->ControlDilYukle(&dialog);
    dialog.exec();
    m_dialog = nullptr;
}

} // namespace zb
