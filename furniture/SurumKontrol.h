#pragma once

#include "VersionCheck.h"

#include <QDialog>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QSlider;
class QStatusBar;
class QTabWidget;
class QTimer;
class QWidget;

namespace zb {

class TZbGenelCmp;
class TsBitBtnZB;

// The maker's web host: the version service and the news page live there.
inline const QString kMakerWebHost = QStringLiteral("www.zembrako.com");
inline const QString kDefaultWebServicePage =
    QStringLiteral("https://www.zembrako.com/musteri/telvanorinterface/versiyonkontrol.php");

// What the version-check dialog works with, handed over by TZBSurumKontrol::Execute.
struct SurumKontrolValues {
    QString GetFileName;
    QString SaveFileName;
    QString ProgName;
    QString ProgKod;
    QString ProgVers;
    QString LCompany;
    QString DwnlAdres;
    QString WebServicePage;
    QString SettingsFileName;
    int TimeoutMs = VersionQuery::kDefaultTimeoutMs;
};

// The version-check dialog: asks the version service a moment after it shows, compares the
// versions and offers the download. Its settings tab keeps the automatic-check settings.
class TSurumKontrolF : public QDialog {
    Q_OBJECT
public:
    explicit TSurumKontrolF(const SurumKontrolValues &values, TZbGenelCmp *genel, QWidget *parent = nullptr);
    ~TSurumKontrolF() override;

    void setSettingsTabVisible(bool visible);
    bool settingsTabVisible() const { return m_settingsTab; }
    void setPicture(const QPixmap &picture);

    const SurumKontrolValues &values() const { return m_values; }
    // The download address the service gave (empty when none).
    QString downloadAddress() const { return m_values.DwnlAdres; }
    bool updateOffered() const { return m_updateOffered; }

    // "Güncelle": opens the download address (only a web address) or the news page.
    void Guncelle();

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSurum = nullptr;
    QWidget *TabAyar = nullptr;
    QLabel *ImageUst = nullptr;
    QLabel *LabelBaslik = nullptr;
    QLabel *LabelFirma = nullptr;
    QLabel *LabelProgramAdi = nullptr;
    QLabel *LabelProgramKodu = nullptr;
    QLabel *LabelProgramSurumu = nullptr;
    QLabel *LabelKullanilanSurum = nullptr;
    QLabel *LabelDurum = nullptr;
    QCheckBox *CheckOtoKontrol = nullptr;
    QGroupBox *GroupAralik = nullptr;
    QSlider *TrackBar1 = nullptr;
    QLabel *LabelAralik = nullptr;
    QLabel *PanelBekle = nullptr;
    QWidget *PanelTamam = nullptr;
    QWidget *PanelGuncelle = nullptr;
    TsBitBtnZB *BtnTamam = nullptr;
    TsBitBtnZB *BtnGuncelle = nullptr;
    TsBitBtnZB *BtnKapat = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QPlainTextEdit *MemoSurum = nullptr;
    QTimer *Timer1 = nullptr;

signals:
    // The answer was handled: the labels are filled, or the failure was reported and the dialog
    // is closing.
    void kontrolBitti(bool succeeded);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void done(int result) override;

private:
    void readSettings();
    void writeSettings();
    void timerTick();
    void answered(const VersionQuery::Result &result);
    QString tr_(const QString &text) const;
    void message(const QString &text);
    // Opens a web page; a hand-off that fails, at once or later, is told through message().
    void openReported(const QUrl &url);

    SurumKontrolValues m_values;
    QPointer<TZbGenelCmp> m_genel;
    VersionQuery *m_query;
    QString m_shortVersion;
    QString m_newsId;
    bool m_settingsTab = false;
    bool m_shownOnce = false;
    bool m_updateOffered = false;
    bool m_closing = false;
};

// The version check: Execute shows the dialog that asks the maker's version service for the
// latest version; OtoKontrolYap does so only when the days between automatic checks have passed.
class TZBSurumKontrol : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QPixmap Picture READ Picture WRITE setPicture)
    Q_PROPERTY(QString Host READ Host WRITE setHost)
    Q_PROPERTY(QString UserName READ UserName WRITE setUserName)
    Q_PROPERTY(QString Password READ Password WRITE setPassword)
    Q_PROPERTY(int Port READ Port WRITE setPort)
    Q_PROPERTY(QString GetFileName READ GetFileName WRITE setGetFileName)
    Q_PROPERTY(QString SaveFileName READ SaveFileName WRITE setSaveFileName)
    Q_PROPERTY(QString ProgName READ ProgName WRITE setProgName)
    Q_PROPERTY(QString ProgKod READ ProgKod WRITE setProgKod)
    Q_PROPERTY(QString ProgVers READ ProgVers WRITE setProgVers)
    Q_PROPERTY(QString LCompany READ LCompany WRITE setLCompany)
    Q_PROPERTY(QString Abuout READ Abuout WRITE setAbuout)
    Q_PROPERTY(QString DwnlAdres READ DwnlAdres WRITE setDwnlAdres)
    Q_PROPERTY(QString WebServicePage READ WebServicePage WRITE setWebServicePage)
    Q_PROPERTY(bool OtoKontrol READ OtoKontrol WRITE setOtoKontrol)
public:
    explicit TZBSurumKontrol(QObject *owner = nullptr);
    ~TZBSurumKontrol() override;

    QString Caption() const { return FCaption; }
    void setCaption(const QString &v) { FCaption = v; }
    QPixmap Picture() const { return FPicture; }
    void setPicture(const QPixmap &v) { FPicture = v; }
    // The file-download properties below are kept for their users; the check reads none of them.
    QString Host() const { return FHost; }
    void setHost(const QString &v) { FHost = v; }
    QString UserName() const { return FUserName; }
    void setUserName(const QString &v) { FUserName = v; }
    QString Password() const { return FPassword; }
    void setPassword(const QString &v) { FPassword = v; }
    int Port() const { return FPort; }
    void setPort(int v) { FPort = v; }
    QString GetFileName() const { return FGetFileName; }
    void setGetFileName(const QString &v) { FGetFileName = v; }
    QString SaveFileName() const { return FSaveFileName; }
    void setSaveFileName(const QString &v) { FSaveFileName = v; }
    QString ProgName() const { return FProgName; }
    void setProgName(const QString &v) { FProgName = v; }
    QString ProgKod() const { return FProgKod; }
    void setProgKod(const QString &v) { FProgKod = v; }
    QString ProgVers() const { return FProgVers; }
    void setProgVers(const QString &v) { FProgVers = v; }
    QString LCompany() const { return FLCompany; }
    void setLCompany(const QString &v) { FLCompany = v; }
    QString Abuout() const { return QStringLiteral("s1.04"); }
    void setAbuout(const QString &) {}
    QString DwnlAdres() const { return FDwnlAdres; }
    void setDwnlAdres(const QString &v) { FDwnlAdres = v; }
    QString WebServicePage() const { return FWebServicePage; }
    void setWebServicePage(const QString &v) { FWebServicePage = v; }
    bool OtoKontrol() const { return FOtoKontrol; }
    void setOtoKontrol(bool v) { FOtoKontrol = v; }
    Q_INVOKABLE QString GetTanim() const;

    // How long the request may take before the check counts as failed.
    int TimeoutMs = VersionQuery::kDefaultTimeoutMs;

    // The general component: translation, messages, the INI folder. Set it before Execute.
    TZbGenelCmp *ZbGenel = nullptr;

    // Shows the dialog modally; it asks the service once. Returns when it has closed.
    Q_INVOKABLE void Execute();
    // The automatic check: runs Execute when automatic checks are on and their interval has
    // passed since the last one, then stores today as the last check. True when it ran.
    Q_INVOKABLE bool OtoKontrolYap();
    // "<INI folder>guncellemeayar_<computer name>.ini".
    QString UpdateSettingsFileName() const;

    // The dialog while Execute shows it.
    TSurumKontrolF *dialog() const { return m_dialog; }

private:
    void report(const QString &text) const;
    QString tr_(const QString &text) const;

    QString FCaption;
    QPixmap FPicture;
    QString FHost;
    QString FUserName;
    QString FPassword;
    int FPort = 21;
    QString FGetFileName = QStringLiteral("version.dll");
    QString FSaveFileName;
    QString FProgName;
    QString FProgKod;
    QString FProgVers;
    QString FLCompany = QStringLiteral("ZEMBRAKO Yazılım");
    QString FDwnlAdres;
    QString FWebServicePage = kDefaultWebServicePage;
    bool FOtoKontrol = false;
    QPointer<TSurumKontrolF> m_dialog;
};

} // namespace zb
