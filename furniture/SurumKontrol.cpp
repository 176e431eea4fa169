/*
 * Shows a modal version check dialog and runs it on behalf of a host component. On its first show
 * the dialog reads the per-machine auto-check settings, covers itself with a wait panel and, after
 * a 100 ms single-shot timer, starts a VersionQuery. The answer fills the version page and shows
 * either an OK panel or an update panel, while a failure is reported and rejects the dialog. Every
 * close passes through done, which stops the timer and the query and writes the settings back.
 * TZBSurumKontrol builds SurumKontrolValues from its properties for each Execute, and
 * OtoKontrolYap runs Execute only when the stored interval has passed since the last stamped
 * check.
 */
#include "SurumKontrol.h"

#include "DesktopOpen.h"
#include "ZbButtons.h"
#include "ZbGenel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zb {

namespace {
// Values can be selected with the mouse so they can be copied.
QLabel *valueLabel(QWidget *parent, const char *name) {
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Every button gets a standard style icon and at least 100 pixels of width.
TsBitBtnZB *button(QWidget *parent, const char *name, const QString &text, QStyle::StandardPixmap icon) {
    auto *b = new TsBitBtnZB(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setMinimumWidth(100);
    return b;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// TSurumKontrolF

TSurumKontrolF::TSurumKontrolF(const SurumKontrolValues &values, TZbGenelCmp *genel, QWidget *parent)
    : QDialog(parent), m_values(values), m_genel(genel), m_query(new VersionQuery(this)) {
    setObjectName(QStringLiteral("SurumKontrolF"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The timeout is set before any query can start.
    m_query->setTimeoutMs(values.TimeoutMs);
    connect(m_query, &VersionQuery::finished, this, &TSurumKontrolF::answered);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(4);
    // The dialog's size follows its layout, so showing a button panel or hiding a tab resizes it,
    // and the user cannot.
    root->setSizeConstraint(QLayout::SetFixedSize);

    // Top band: the picture stretched, the title over it.
    ImageUst = new QLabel(this);
    ImageUst->setObjectName(QStringLiteral("ImageUst"));
    ImageUst->setScaledContents(true);
    ImageUst->setFixedHeight(56);
    ImageUst->setAutoFillBackground(true);
    // The band's colour shows wherever no picture is set.
    QPalette band = ImageUst->palette();
    band.setColor(QPalette::Window, QColor(99, 147, 206));
    ImageUst->setPalette(band);
    auto *bandLayout = new QHBoxLayout(ImageUst);
    LabelBaslik = new QLabel(QStringLiteral("Sürüm Kontrol"), ImageUst);
    LabelBaslik->setObjectName(QStringLiteral("LabelBaslik"));
    QFont titleFont = LabelBaslik->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    LabelBaslik->setFont(titleFont);
    LabelBaslik->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    bandLayout->addWidget(LabelBaslik);
    bandLayout->addStretch();
    root->addWidget(ImageUst);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSurum = new QWidget;
    TabSurum->setObjectName(QStringLiteral("TabSurum"));
    auto *form = new QFormLayout(TabSurum);
    form->setLabelAlignment(Qt::AlignRight);
    LabelFirma = valueLabel(TabSurum, "LabelFirma");
    LabelProgramAdi = valueLabel(TabSurum, "LabelProgramAdi");
    LabelProgramKodu = valueLabel(TabSurum, "LabelProgramKodu");
    LabelProgramSurumu = valueLabel(TabSurum, "LabelProgramSurumu");
    LabelKullanilanSurum = valueLabel(TabSurum, "LabelKullanilanSurum");
    LabelDurum = valueLabel(TabSurum, "LabelDurum");
    LabelDurum->setWordWrap(true);
    LabelDurum->setMinimumWidth(260);
    const std::pair<const char *, QLabel *> rows[] = {{"Üretici Firma", LabelFirma},
                                                      {"Programın Adı", LabelProgramAdi},
                                                      {"Programın Kodu", LabelProgramKodu},
                                                      {"Programın Sürümü", LabelProgramSurumu},
                                                      {"Kullanılan Sürüm", LabelKullanilanSurum},
                                                      {"Durum", LabelDurum}};
    int n = 0;
    for (const auto &[caption, value] : rows) {
        auto *label = new QLabel(QString::fromUtf8(caption), TabSurum);
        // Captions are named LabelSatir1 to LabelSatir6 in row order.
        label->setObjectName(QStringLiteral("LabelSatir%1").arg(++n));
        form->addRow(label, value);
    }
    PageControl1->addTab(TabSurum, QStringLiteral("Sürüm Kontrol"));

    TabAyar = new QWidget;
    TabAyar->setObjectName(QStringLiteral("TabAyar"));
    auto *settings = new QVBoxLayout(TabAyar);
    CheckOtoKontrol = new QCheckBox(QStringLiteral("Güncel Sürümü Otomatik Kontrol Et"), TabAyar);
    CheckOtoKontrol->setObjectName(QStringLiteral("CheckOtoKontrol"));
    GroupAralik = new QGroupBox(QStringLiteral("Kontrol Aralığı (Gün)"), TabAyar);
    GroupAralik->setObjectName(QStringLiteral("GroupAralik"));
    auto *interval = new QHBoxLayout(GroupAralik);
    TrackBar1 = new QSlider(Qt::Horizontal, GroupAralik);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // Days between checks lie in 7 to 30; LabelAralik shows the value only after the first show or
    // a change.
    TrackBar1->setRange(7, 30);
    TrackBar1->setValue(7);
    LabelAralik = new QLabel(GroupAralik);
    LabelAralik->setObjectName(QStringLiteral("LabelAralik"));
    LabelAralik->setMinimumWidth(30);
    interval->addWidget(TrackBar1, 1);
    interval->addWidget(LabelAralik);
    settings->addWidget(CheckOtoKontrol);
    settings->addWidget(GroupAralik);
    settings->addStretch();
    PageControl1->addTab(TabAyar, QStringLiteral("Otomatik Kontrol Ayarları"));
    GroupAralik->setVisible(false);
    // The interval group is shown only while the box is ticked; it starts hidden to match the
    // unchecked box, since no toggle fires until the state changes.
    connect(CheckOtoKontrol, &QCheckBox::toggled, GroupAralik, &QWidget::setVisible);
    connect(TrackBar1, &QSlider::valueChanged, this,
            [this](int v) { LabelAralik->setText(QString::number(v)); });
    root->addWidget(PageControl1);

    // The two button panels; the answer decides which one shows.
    PanelTamam = new QWidget(this);
    PanelTamam->setObjectName(QStringLiteral("PanelTamam"));
    auto *okRow = new QHBoxLayout(PanelTamam);
    BtnTamam = button(PanelTamam, "BtnTamam", QStringLiteral("Tamam"), QStyle::SP_DialogOkButton);
    okRow->addStretch();
    okRow->addWidget(BtnTamam);
    root->addWidget(PanelTamam);
    PanelGuncelle = new QWidget(this);
    PanelGuncelle->setObjectName(QStringLiteral("PanelGuncelle"));
    auto *updateRow = new QHBoxLayout(PanelGuncelle);
    BtnGuncelle = button(PanelGuncelle, "BtnGuncelle", QStringLiteral("Güncelle"), QStyle::SP_ArrowDown);
    BtnGuncelle->setToolTip(QStringLiteral("Güncelleme için siteye bağlan"));
    BtnKapat = button(PanelGuncelle, "BtnKapat", QStringLiteral("Kapat"), QStyle::SP_DialogCloseButton);
    BtnKapat->setToolTip(QStringLiteral("Pencereyi kapat"));
    updateRow->addStretch();
    updateRow->addWidget(BtnGuncelle);
    updateRow->addWidget(BtnKapat);
    root->addWidget(PanelGuncelle);
    // Neither panel shows until an answer arrives; answered picks one.
    PanelTamam->setVisible(false);
    PanelGuncelle->setVisible(false);
    connect(BtnTamam, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnKapat, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnGuncelle, &QPushButton::clicked, this,
            [this] { RunComponentHandler([this] { Guncelle(); }); });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    root->addWidget(StatusBar1);

    // The memo is hidden and never placed in a layout; only its first line is read, for the news
    // id.
    MemoSurum = new QPlainTextEdit(this);
    MemoSurum->setObjectName(QStringLiteral("MemoSurum"));
    MemoSurum->setVisible(false);

    // The wait panel covers the whole dialog while the request runs.
    PanelBekle = new QLabel(QStringLiteral("Lütfen Bekleyiniz..."), this);
    PanelBekle->setObjectName(QStringLiteral("PanelBekle"));
    PanelBekle->setAlignment(Qt::AlignCenter);
    PanelBekle->setAutoFillBackground(true);
    QFont waitFont = PanelBekle->font();
    waitFont.setPointSizeF(waitFont.pointSizeF() * 1.4);
    waitFont.setBold(true);
    PanelBekle->setFont(waitFont);
    // The panel lies outside the layout, so its geometry is set by hand on show and on resize.
    PanelBekle->setVisible(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A single 100 ms delay lets the event loop show the dialog with its wait panel before the
    // query starts.
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TSurumKontrolF::timerTick);

    // The settings tab stays hidden unless the owner shows it after construction.
    setSettingsTabVisible(false);
}

TSurumKontrolF::~TSurumKontrolF() = default;

void TSurumKontrolF::setSettingsTabVisible(bool visible) {
    m_settingsTab = visible;
    // Hiding the tab keeps its widgets, so the settings are still read and written while it is
    // hidden.
    PageControl1->setTabVisible(PageControl1->indexOf(TabAyar), visible);
}

void TSurumKontrolF::setPicture(const QPixmap &picture) {
    ImageUst->setPixmap(picture);
}

QString TSurumKontrolF::tr_(const QString &text) const {
    // Without m_genel the text is not translated; only its "^M" markers go through
    // DecodeLineBreak.
    return m_genel ? m_genel->_(text) : TZbGenelCmp::DecodeLineBreak(text, QStringLiteral("^M"));
}

void TSurumKontrolF::message(const QString &text) {
    if (m_genel)
        m_genel->MesajBilgi(text, 1);
    else
        ShowComponentMessage(text, this);
}

// The defaults are set first, so with no file name, no file or a failed load the box stays
// unticked and the interval stays 7; a load error shows only in the status bar.
void TSurumKontrolF::readSettings() {
    UpdateSettingsFile file(m_values.SettingsFileName);
    CheckOtoKontrol->setChecked(false);
    TrackBar1->setValue(7);
    if (m_values.SettingsFileName.isEmpty() || !file.exists())
        return;
    QString error;
    if (!file.load(&error)) {
        StatusBar1->showMessage(error);
        return;
    }
    CheckOtoKontrol->setChecked(file.autoCheck());
    TrackBar1->setValue(file.interval()); // the track bar keeps it within 7 to 30
}

void TSurumKontrolF::writeSettings() {
    // On every close, with the settings tab shown or not; the other lines of the file stay as
    // they are.
    if (m_values.SettingsFileName.isEmpty())
        return;
    // The file is loaded first so the keys not set below are written back as they were.
    UpdateSettingsFile file(m_values.SettingsFileName);
    QString error;
    if (!file.load(&error)) {
        message(tr_(QStringLiteral("Ayar dosyası okunamadı:")) + u' ' + error);
        return;
    }
    // Stored as True or False, and the interval in decimal, e.g. ARALIK=14.
    file.setValue(QStringLiteral("OTOKONTROL"),
                  CheckOtoKontrol->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    file.setValue(QStringLiteral("ARALIK"), QString::number(TrackBar1->value()));
    if (!file.save(&error))
        message(tr_(QStringLiteral("Ayar dosyası yazılamadı:")) + u' ' + error);
}

void TSurumKontrolF::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Runs once, on the first show the program asks for; shows the window system sends, such as a
    // restore, are ignored.
    if (m_shownOnce || event->spontaneous())
        return;
    m_shownOnce = true;
    PageControl1->setCurrentIndex(0);
    readSettings();
    // Set by hand because setting the slider to the value it already holds emits no valueChanged,
    // e.g. a stored interval of 7.
    LabelAralik->setText(QString::number(TrackBar1->value()));
    if (m_genel)
        m_genel->ControlDilYukle(this);
    // The wait panel is sized to the whole dialog and raised over every sibling before it is
    // shown.
    PanelBekle->setGeometry(rect());
    PanelBekle->raise();
    PanelBekle->setVisible(true);
    Timer1->start();
}

void TSurumKontrolF::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    PanelBekle->setGeometry(rect());
}

void TSurumKontrolF::timerTick() {
    // The letterless version is kept both for the comparison and for display.
    Timer1->stop();
    m_shortVersion = versionWithoutLetter(m_values.ProgVers);
    m_query->start(versionRequestUrl(m_values.WebServicePage, m_values.ProgKod));
}

void TSurumKontrolF::answered(const VersionQuery::Result &result) {
    // A result arriving after the dialog began closing is ignored.
    if (m_closing)
        return;
    // On failure the status bar gets the detailed failure text and the message box the general
    // one; kontrolBitti(false) is emitted and the dialog is rejected, which runs done and writes
    // the settings.
    if (result.outcome != VersionQuery::Answered) {
        QString text;
        switch (result.outcome) {
        case VersionQuery::HttpFailed:
            text = tr_(QStringLiteral("Sürüm bilgisi alınamadı.^MSunucu bir hata bildirdi:")) + u' ' +
                   result.error;
            break;
        case VersionQuery::TooLarge:
            text = tr_(QStringLiteral(
                "Sürüm bilgisi alınamadı.^MSunucunun cevabı bir sürüm bilgisi için çok büyük."));
            break;
        case VersionQuery::NoVersion:
            text =
                tr_(QStringLiteral("Sürüm bilgisi alınamadı.^MSunucunun cevabında geçerli bir sürüm yok."));
            break;
        // Every other outcome, timeout included, is shown as a timed-out request.
        default:
            text = tr_(
                QStringLiteral("İstek zaman aşımına uğradı.^MLütfen internet bağlantınızı kontrol ediniz."));
            break;
        }
        PanelBekle->setVisible(false);
        StatusBar1->showMessage(
            VersionQuery::failureText(result, [this](const QString &statement) { return tr_(statement); }));
        message(text);
        emit kontrolBitti(false);
        reject();
        return;
    }
    // The reply's download link replaces the one given by the owner, and it is what Guncelle opens
    // first.
    m_values.DwnlAdres = result.reply.downloadLink;
    LabelFirma->setText(m_values.LCompany);
    LabelProgramAdi->setText(m_values.ProgName);
    LabelProgramKodu->setText(m_values.ProgKod);
    LabelProgramSurumu->setText(result.reply.surum);
    LabelKullanilanSurum->setText(m_shortVersion);
    // A version that gives no numbers compares as an empty list; the update panel shows only when
    // compareVersions ranks the local numbers below the remote ones.
    const QList<int> remote = versionNumbers(result.reply.surum).value_or(QList<int>{});
    const QList<int> local = versionNumbers(m_shortVersion).value_or(QList<int>{});
    m_updateOffered = compareVersions(local, remote) < 0;
    if (m_updateOffered) {
        LabelDurum->setText(tr_(QStringLiteral("Güncelleme Yapılmalı.")));
        PanelGuncelle->setVisible(true);
        // The news id is the first four characters of the memo's first line.
        m_newsId = MemoSurum->toPlainText().section(u'\n', 0, 0).left(4);
    } else {
        LabelDurum->setText(tr_(QStringLiteral("Şu anda programın son sürümünü kullanmaktasınız.")));
        PanelTamam->setVisible(true);
    }
    PanelBekle->setVisible(false);
    emit kontrolBitti(true);
}

void TSurumKontrolF::Guncelle() {
    // A non-empty link wins; an empty one falls back to the news page.
    if (!m_values.DwnlAdres.isEmpty()) {
        const QUrl url(m_values.DwnlAdres.trimmed(), QUrl::StrictMode);
        if (!isWebAddress(url)) {
            // The reply comes from the network: only a web page may be opened from it, never a
            // file or a program.
            message(tr_(QStringLiteral("İndirme adresi bir web adresi değil, açılmadı:")) + u' ' +
                    m_values.DwnlAdres);
            return;
        }
        openReported(url);
        return;
    }
    // The news address takes the version from its third character on: 1.2.3 gives 2.3.
    openReported(updateNewsUrl(kMakerWebHost, m_newsId, m_shortVersion.mid(2)));
}

void TSurumKontrolF::openReported(const QUrl &url) {
    // Also when the desktop's opener finds no browser after it started.
    const auto report = [dialog = QPointer<TSurumKontrolF>(this), url] {
        if (dialog)
            dialog->message(dialog->tr_(QStringLiteral("Adres açılamadı:")) + u' ' + url.toString());
    };
    if (!openUrl(url, report))
        report();
}

void TSurumKontrolF::done(int result) {
    // The timer stop, the query abort and the settings write run once, even if done is called
    // again.
    if (!m_closing) {
        m_closing = true;
        Timer1->stop();
        m_query->abort();
        writeSettings();
    }
    QDialog::done(result);
}

// ---------------------------------------------------------------------------------------------
// TZBSurumKontrol

TZBSurumKontrol::TZBSurumKontrol(QObject *owner) : QObject(owner) {}

TZBSurumKontrol::~TZBSurumKontrol() {
    delete m_dialog.data();
}

QString TZBSurumKontrol::GetTanim() const {
    return QStringLiteral("ZEMBRAKO Sürüm Kontrol Bileşeni");
}

QString TZBSurumKontrol::UpdateSettingsFileName() const {
    // Without ZbGenel the directory part is empty, so the name is relative; the directory is
    // joined without a separator, e.g. C:/ayar/ and machine PC1 give
    // C:/ayar/guncellemeayar_PC1.ini.
    const QString iniDir = ZbGenel ? ZbGenel->IniDizini() : QString();
    return QStringLiteral("%1guncellemeayar_%2.ini").arg(iniDir, TZbGenelCmp::GetMachine());
}

QString TZBSurumKontrol::tr_(const QString &text) const {
    return ZbGenel ? ZbGenel->_(text) : TZbGenelCmp::DecodeLineBreak(text, QStringLiteral("^M"));
}

void TZBSurumKontrol::report(const QString &text) const {
    if (ZbGenel)
        ZbGenel->MesajBilgi(text, 1);
    else
        ShowComponentMessage(text);
}

// A fresh set of values is built on each call, so property changes take effect at the next run;
// the settings file is per machine.
void TZBSurumKontrol::Execute() {
    SurumKontrolValues values;
    values.GetFileName = FGetFileName;
    values.SaveFileName = FSaveFileName;
    values.ProgName = FProgName;
    values.ProgKod = FProgKod;
    values.ProgVers = FProgVers;
    values.LCompany = FLCompany;
    values.DwnlAdres = FDwnlAdres;
    values.WebServicePage = FWebServicePage;
    values.SettingsFileName = UpdateSettingsFileName();
    values.TimeoutMs = TimeoutMs;
    QWidget *parentWidget = qobject_cast<QWidget *>(parent());
    // The dialog lives on the stack and is modal; m_dialog points to it only while exec runs.
    TSurumKontrolF dialog(values, ZbGenel, parentWidget ? parentWidget->window() : nullptr);
    m_dialog = &dialog;
    // FOtoKontrol decides whether the settings tab shows.
    dialog.setSettingsTabVisible(FOtoKontrol);
    dialog.setWindowTitle(FCaption);
    dialog.setPicture(FPicture);
    dialog.exec();
    m_dialog = nullptr;
}

// Returns true only when the dialog was run, even if stamping the date then failed.
bool TZBSurumKontrol::OtoKontrolYap() {
    const QDate today = QDate::currentDate();
    auto stampToday = [&today](UpdateSettingsFile &file) {
        file.setValue(QStringLiteral("SONKONTROLGUN"), QString::number(today.day()));
        file.setValue(QStringLiteral("SONKONTROLAY"), QString::number(today.month()));
        file.setValue(QStringLiteral("SONKONTROLYIL"), QString::number(today.year()));
    };
    UpdateSettingsFile file(UpdateSettingsFileName());
    QString error;
    if (file.exists()) {
        if (!file.load(&error)) {
            report(tr_(QStringLiteral("Ayar dosyası okunamadı:")) + u' ' + error);
            return false;
        }
    } else {
        // A new file gets auto-check on, a 7-day interval and today's date, so the first check
        // comes 7 days later, not now: daysTo is 0, which is below 7.
        file.setLines({QStringLiteral("OTOKONTROL=True"), QStringLiteral("ARALIK=7")});
        stampToday(file);
        if (!file.save(&error)) {
            report(tr_(QStringLiteral("Ayar dosyası yazılamadı:")) + u' ' + error);
            return false;
        }
    }
    // With auto-check off nothing runs and the date is not stamped.
    if (!file.autoCheck())
        return false;
    // A stored date that makes no date counts as long ago: the check is due.
    const std::optional<QDate> last = file.lastCheck();
    // With an interval of 7 and a last check on the 1st, the 7th gives 6 days and skips; the 8th
    // gives 7 and runs.
    if (last && last->daysTo(today) < file.interval())
        return false;
    Execute();
    // The dialog may have changed the settings; only the date of the check is added to them.
    if (!file.load(&error)) {
        report(tr_(QStringLiteral("Ayar dosyası okunamadı:")) + u' ' + error);
        return true;
    }
    // Today's date is stamped after the dialog, whatever its outcome.
    stampToday(file);
    if (!file.save(&error))
        report(tr_(QStringLiteral("Ayar dosyası yazılamadı:")) + u' ' + error);
    return true;
}

} // namespace zb
