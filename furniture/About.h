#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;
class QUrl;
class QWidget;

namespace zb {

class TZbGenelCmp;
class TsBitBtnZB;

// The maker's contact data the about box shows. Each address is opened as written here, never
// from the text of a (translatable) label.
struct MakerContact {
    QString company;
    QString office;
    QString phone;
    QString fax;
    QStringList webAddresses; // https addresses
    QString supportMail;      // opened as mailto:
    QString rights;
    QString registration;
    QStringList team; // the about box's own credit lines
};
const MakerContact &makerContact();

// The about dialog: the program's name and version, an optional warning, the maker's contact
// block and the "Yazılım Ekibi" link that plays the credit lines one after another in a fading
// panel.
class TAboutF : public QDialog {
    Q_OBJECT
public:
    static constexpr int kStepMs = 1000;
    static constexpr int kFadeMs = 300;

    explicit TAboutF(QWidget *parent = nullptr);
    ~TAboutF() override;

    // The credit lines: the dialog's own, then those a host appended.
    QStringList creditLines() const { return m_credits; }
    void appendCreditLines(const QStringList &lines) { m_credits += lines; }
    int lineCounter() const { return m_counter; }
    bool creditsShowing() const;

    // A click on "Yazılım Ekibi" / "Gizle".
    void LabelTeamClick();
    // One step of the credits: the next line, or the end of the show after the last one.
    void TimerTeamTimer();

    QLabel *LabelTitle = nullptr;
    QLabel *LabelVersion = nullptr;
    QLabel *ImageLogo = nullptr;
    QLabel *LabelFirma = nullptr;
    QLabel *LabelAdres = nullptr;
    QLabel *LabelTelefon = nullptr;
    QLabel *LabelFax = nullptr;
    QList<QLabel *> LabelWebs;
    QLabel *LabelMail = nullptr;
    QLabel *LabelHaklar = nullptr;
    QLabel *LabelTescil = nullptr;
    QLabel *LabelTeam = nullptr;
    QLabel *PanelTeam = nullptr;
    QStringList MemoTeam; // the hidden list of credit lines (kept in m_credits)
    QTimer *TimerTeam = nullptr;
    TsBitBtnZB *BtnTamam = nullptr;
    QLabel *PanelUyari = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openAddress(const QUrl &url);
    void hideCredits();

    QStringList m_credits;
    int m_counter = 0;
    QGraphicsOpacityEffect *m_fade = nullptr;
    QPropertyAnimation *m_fadeIn = nullptr;
};

// The about box: Execute shows TAboutF with the program's name, version and warning line.
class TZBAbout : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString About READ About WRITE setAbout)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QString ProgramName READ ProgramName WRITE setProgramName)
    Q_PROPERTY(QString ProgramVersion READ ProgramVersion WRITE setProgramVersion)
    Q_PROPERTY(QStringList Team READ Team WRITE setTeam)
    Q_PROPERTY(QString UyariMetni READ UyariMetni WRITE setUyariMetni)
public:
    explicit TZBAbout(QObject *owner = nullptr);

    QString About() const { return QStringLiteral("s1.04"); }
    void setAbout(const QString &) {}
    QString Caption() const { return FCaption; }
    void setCaption(const QString &v) { FCaption = v; }
    QString ProgramName() const { return FProgramName; }
    void setProgramName(const QString &v) { FProgramName = v; }
    QString ProgramVersion() const { return FProgramVersion; }
    void setProgramVersion(const QString &v) { FProgramVersion = v; }
    QStringList Team() const { return FTeam; }
    void setTeam(const QStringList &v) { FTeam = v; }
    QString UyariMetni() const { return FUyariMetni; }
    void setUyariMetni(const QString &v) { FUyariMetni = v; }
    Q_INVOKABLE QString GetTanim() const;

    // The general component whose language file translates the dialog.
    TZbGenelCmp *ZbGenel = nullptr;

    // Shows the dialog modally and returns when it has closed.
    Q_INVOKABLE void Execute();
    // The dialog while Execute shows it.
    TAboutF *dialog() const { return m_dialog; }

private:
    QString FCaption;
    QString FProgramName;
    QString FProgramVersion;
    QStringList FTeam;
    QString FUyariMetni;
    QPointer<TAboutF> m_dialog;
};

} // namespace zb
