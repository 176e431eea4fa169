#pragma once

#include "Prompt.h"

#include <QDialog>
#include <QObject>
#include <QPalette>
#include <QSlider>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zb {

// The look of the program: plain widgets under the Fusion style, coloured by a skin palette that
// is shifted by a hue offset and a saturation. The settings (skin on or off, skin name, skin
// folder, hue, saturation) live in one INI file per computer, so computers that share a program
// folder keep their own look.
class TsSkinManagerZB : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString IniDizini READ IniDizini WRITE setIniDizini)
    Q_PROPERTY(bool DefaultActive READ DefaultActive WRITE setDefaultActive)
    Q_PROPERTY(bool Active READ Active WRITE setActive NOTIFY skinChanged)
    Q_PROPERTY(QString SkinName READ SkinName WRITE setSkinName NOTIFY skinChanged)
    Q_PROPERTY(QString SkinDirectory READ SkinDirectory WRITE setSkinDirectory NOTIFY skinChanged)
    Q_PROPERTY(int HueOffset READ HueOffset WRITE setHueOffset NOTIFY skinChanged)
    Q_PROPERTY(int Saturation READ Saturation WRITE setSaturation NOTIFY skinChanged)
    Q_PROPERTY(bool SkinChangeAnimation READ SkinChangeAnimation WRITE setSkinChangeAnimation)
public:
    static inline const QString kSection = QStringLiteral("SKIN");
    // The skin kept inside the program.
    static inline const QString kInternalSkin = QStringLiteral("Topaz (internal)");
    static constexpr int kHueMin = 0, kHueMax = 360, kSaturationMin = -100, kSaturationMax = 100;

    explicit TsSkinManagerZB(QObject *parent = nullptr);
    // Gives the application back the look it had before the skin was applied.
    ~TsSkinManagerZB() override;

    // The folder of the settings file; setting it loads the settings (AyarYukle).
    QString IniDizini() const { return m_iniDizini; }
    void setIniDizini(const QString &folder);
    bool DefaultActive() const { return m_defaultActive; }
    void setDefaultActive(bool on) { m_defaultActive = on; }

    // The computer the settings belong to; GetMachine() unless set.
    QString computerName() const { return m_computerName; }
    void setComputerName(const QString &name) { m_computerName = name; }
    // IniDizini + "Skin_" + computer name + ".ini"; "" while IniDizini is empty.
    QString SkinSettingsFile() const;
    // "$HOME/ZEMBRAKO/SKINS", the skin folder when the settings name none.
    static QString defaultSkinDirectory();

    // The running skin; every change is applied to the application at once.
    bool Active() const { return m_active; }
    void setActive(bool on);
    QString SkinName() const { return m_skinName; }
    void setSkinName(const QString &name);
    QString SkinDirectory() const { return m_skinDirectory; }
    void setSkinDirectory(const QString &folder);
    int HueOffset() const { return m_hue; }
    void setHueOffset(int hue); // kept within 0..360
    int Saturation() const { return m_saturation; }
    void setSaturation(int saturation); // kept within -100..100
    bool SkinChangeAnimation() const { return m_animation; }
    void setSkinChangeAnimation(bool on) { m_animation = on; }
    // True while a new look is being applied to the application.
    bool SkinChanging() const { return m_changing; }

    // The skins the manager knows: the internal ones, then those of the skin folder ("*.asz"
    // files by base name and sub-folders holding a "skinmain.ini"), each name once.
    static QStringList internalSkinNames();
    QStringList skinNames() const;

    // The palette of the current skin with its hue offset and saturation.
    QPalette skinPalette() const;
    // Every colour of the palette turned by hue degrees; its saturation moved towards full
    // (saturation > 0) or grey (saturation < 0) by that many percent.
    static QPalette shiftedPalette(const QPalette &base, int hue, int saturation);

    // Writes the five settings into the settings file (keeping whatever else it holds) in the
    // order ACTIVE, NAME, HUE, SATURATION, SKINDIR. False and the reason when it cannot.
    bool saveSettings(bool active, const QString &name, int hue, int saturation, const QString &folder,
                      QString *error = nullptr) const;

    // Messages of the settings dialog; the general component's prompt unless one is set here.
    void setPrompt(Prompt *prompt) { m_prompt = prompt; }
    Prompt &prompt();

    // How the settings dialog asks for a folder (a folder dialog unless set).
    using FolderChooser = std::function<QString(QWidget *parent, const QString &start)>;
    void setFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }
    QString chooseFolder(QWidget *parent, const QString &start) const;

    // The caption of the window that owns the manager (the main form), for the dialog.
    QString ownerCaption() const;

public slots:
    // Loads the settings file into the running skin; without a file: DefaultActive, the default
    // folder and the internal skin, hue and saturation unchanged.
    void AyarYukle();
    // Shows the settings dialog modally.
    void Customize();

signals:
    void skinChanged();

private:
    void applyLook();

    QString m_iniDizini;
    QString m_computerName;
    bool m_defaultActive = false;
    bool m_active = false;
    QString m_skinName = kInternalSkin;
    QString m_skinDirectory;
    int m_hue = 0;
    int m_saturation = 0;
    bool m_animation = true;
    bool m_changing = false;
    int m_batch = 0;

    bool m_applied = false;  // the application carries our palette
    QPalette m_plainPalette; // the look before it did
    Prompt *m_prompt = nullptr;
    FolderChooser m_folderChooser;
};

// A track bar that reports the release of the mouse button over it, after it has taken the new
// position.
class TrackBar : public QSlider {
    Q_OBJECT
public:
    using QSlider::QSlider;
signals:
    void mouseReleased();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
};

// The skin settings dialog. Every change is applied to the running skin at once; "Tamam" stores
// the settings, "Kapat" goes back to the stored ones, the close box keeps the changes unstored.
class TZbSkinSettingF : public QDialog {
    Q_OBJECT
public:
    explicit TZbSkinSettingF(TsSkinManagerZB *manager, QWidget *parent = nullptr);

    TsSkinManagerZB *manager() const { return m_manager; }

    // The handlers, in the order the dialog uses them.
    void FormShow();
    void FillSkinNames();
    void CheckTemaClick();
    void ComboTEMAChange();
    void DirEditTEMAAfterDialog(const QString &folder);
    void sTrackBar1MouseUp();
    void sTrackBar2MouseUp();
    void sBitBtn1Click(); // "Tamam"
    void sBitBtn2Click(); // "Kapat"
    bool SaveSkinSettings();

    QLabel *sLabelFX1 = nullptr;
    QCheckBox *CheckTema = nullptr;
    QLabel *sLabel3 = nullptr;
    QLineEdit *DirEditTEMA = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *ComboTEMA = nullptr;
    QLabel *Label3 = nullptr;
    TrackBar *sTrackBar1 = nullptr;
    QLabel *sLabel1 = nullptr;
    QLabel *Label4 = nullptr;
    TrackBar *sTrackBar2 = nullptr;
    QLabel *sLabel2 = nullptr;
    QPushButton *sBitBtn1 = nullptr;
    QPushButton *sBitBtn2 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void chooseFolder();
    void trackBarMouseUp(TrackBar *bar, QLabel *number, bool hue);

    TsSkinManagerZB *m_manager;
};

} // namespace zb
