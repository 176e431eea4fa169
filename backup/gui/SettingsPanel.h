#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace zb::backup {
class WindowServices;
}

// The program settings panel (PanelDIL), shown as a modal dialog through PanelFormGoster: the
// language of the user interface (ComboDIL, taking effect at the next start), whether the backup
// and restore popups use their detailed layout (CheckBox1, taking effect at once) and the skin
// settings ("Tema Ayarları"). "Uygula" stores DIL and SIMGE in the program's settings (Ayar.ini)
// and closes the dialog; Esc or the close box store nothing. What the settings mean is read by
// ProgramSettings.h; the panel only shows and stores them.
class TSettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TSettingsPanel(zb::backup::WindowServices &services, QWidget *parent = nullptr);

    // "Program Ayarları": fills the panel from the settings and shows it as a modal dialog under
    // the translation of "Program Arayüz Dili". Returns the dialog's result (IdOk after "Uygula",
    // IdCancel after Esc or the close box).
    int showDialog();
    // Fills the combo with the languages of the program folder's "Language" folder and the
    // translation of "Türkçe" (the built-in texts, stored as kBuiltInLanguage), sorted, selects the
    // stored DIL (letter case ignored; nothing when it is not listed) and checks the box from the
    // stored SIMGE. A SIMGE that reads as neither a Boolean nor a number shows the setting in
    // effect (AyrintiliBilgi).
    void fill();
    // "Uygula": DIL := what the chosen entry stores (the stored one stays when none is chosen), SIMGE :=
    // "True" or "False", the settings file written, AyrintiliBilgi := the box; closes the dialog with IdOk.
    // When the file cannot be written the error is shown, nothing changes and the dialog stays open.
    void apply();
    // "Tema Ayarları": points the program's skin manager at the INI folder (which re-reads its
    // settings) and opens its settings dialog over this one.
    void openSkinSettings();

    QLabel *LabelDIL = nullptr;
    QComboBox *ComboDIL = nullptr;
    QLabel *LabelRestart = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *ButtonTema = nullptr;
    QPushButton *ButtonUygula = nullptr;

private:
    QPointer<zb::backup::WindowServices> m_services;
};
