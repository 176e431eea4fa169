/*
 * Builds the settings panel in code and loads and stores its two settings. fill reads the language
 * list and the DIL and SIMGE values into the widgets, and showDialog calls it before showing the
 * panel as a modal dialog. apply writes both values and saves the file, putting the old values
 * back if the save throws. openSkinSettings hands off to the skin manager. Each method returns
 * without acting when the services object is gone (the QPointer is then null) or a part it needs
 * is missing.
 */
#include "SettingsPanel.h"

#include "Globals.h"
#include "PanelFormGoster.h"
#include "ProgramSettings.h"
#include "Prompt.h"
#include "SkinManager.h"
#include "WindowServices.h"
#include "ZbGenel.h"
#include "ZbStorage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zb;
using namespace zb::backup;

namespace {
// References to the shared setting keys, so apply writes under the same names the settings readers
// use.
const QString &kDil = kLanguageSetting;
const QString &kSimge = kDetailedPopupsSetting;
} // namespace

TSettingsPanel::TSettingsPanel(WindowServices &services, QWidget *parent)
    : QWidget(parent), m_services(&services) {
    setObjectName(QStringLiteral("PanelDIL"));

    auto *layout = new QVBoxLayout(this);
    auto *languageRow = new QHBoxLayout;
    LabelDIL = new QLabel(QStringLiteral("Program Arayüz Dili"), this);
    LabelDIL->setObjectName(QStringLiteral("LabelDIL"));
    ComboDIL = new QComboBox(this);
    ComboDIL->setObjectName(QStringLiteral("ComboDIL"));
    // Not editable, so only a listed language can be chosen.
    ComboDIL->setEditable(false);
    ComboDIL->setMinimumWidth(180);
    LabelDIL->setBuddy(ComboDIL);
    languageRow->addWidget(LabelDIL);
    languageRow->addWidget(ComboDIL, 1);
    layout->addLayout(languageRow);

    LabelRestart = new QLabel(
        QStringLiteral("Seçtiğiniz dilin aktif olması için programı yeniden başlatmalısınız."), this);
    LabelRestart->setObjectName(QStringLiteral("LabelRestart"));
    LabelRestart->setWordWrap(true);
    layout->addWidget(LabelRestart);

    CheckBox1 =
        new QCheckBox(QStringLiteral("Yedekleme/Geri yükleme bilgi formlarını ayrıntılı göster."), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    layout->addWidget(CheckBox1);

    ButtonTema = new QPushButton(QStringLiteral("Tema Ayarları"), this);
    ButtonTema->setObjectName(QStringLiteral("ButtonTema"));
    // Kept from becoming the dialog's default button, so Enter does not press it.
    ButtonTema->setAutoDefault(false);
    layout->addWidget(ButtonTema, 0, Qt::AlignLeft);
    layout->addStretch(1);

    ButtonUygula = new QPushButton(QStringLiteral("Uygula"), this);
    ButtonUygula->setObjectName(QStringLiteral("ButtonUygula"));
    ButtonUygula->setAutoDefault(false);
    layout->addWidget(ButtonUygula);

    connect(ButtonUygula, &QPushButton::clicked, this, &TSettingsPanel::apply);
    connect(ButtonTema, &QPushButton::clicked, this, &TSettingsPanel::openSkinSettings);

    // At least 400 by 180, or larger when the layout asks for more.
    resize(sizeHint().expandedTo(QSize(400, 180)));
}

void TSettingsPanel::fill() {
    if (!m_services || !m_services->genelCmp() || !m_services->settings())
        return;
    TZbGenelCmp *g = m_services->genelCmp();
    TZbStorage *settings = m_services->settings();

    const QList<LanguageChoice> choices =
        languageChoices(g->ProgramDizini() + QStringLiteral("Language"), g->_(QStringLiteral("Türkçe")));
    ComboDIL->clear();
    for (const LanguageChoice &choice : choices)
        ComboDIL->addItem(choice.text, choice.value);
    // When the stored DIL is not listed, the combo may end with no selection (index below 0);
    // apply then keeps the stored value.
    ComboDIL->setCurrentIndex(languageChoiceIndex(choices, languageSetting(*settings)));

    // A SIMGE nobody can read must not keep the dialog from opening: the box then shows the
    // setting the popups use now, and "Uygula" stores a proper value.
    CheckBox1->setChecked(detailedPopupsSetting(*settings, AyrintiliBilgi));
}

// Without the general component nothing is shown and the call reports a cancel.
int TSettingsPanel::showDialog() {
    if (!m_services || !m_services->genelCmp())
        return IdCancel;
    TZbGenelCmp *g = m_services->genelCmp();
    fill();
    return PanelFormGoster(*g, this, g->_(QStringLiteral("Program Arayüz Dili")));
}

void TSettingsPanel::apply() {
    if (!m_services || !m_services->genelCmp() || !m_services->settings())
        return;
    TZbGenelCmp *g = m_services->genelCmp();
    g->guard([this, g] {
        TZbStorage *settings = m_services->settings();
        // The old values are read before anything is written so they can be put back if saving
        // fails.
        const QVariant oldDil = settings->GetValue(kDil);
        const QVariant oldSimge = settings->GetValue(kSimge);
        // An empty choice (a language file whose name starts with ".") would leave the program
        // without a language setting: the language in use stays stored then.
        QString dil = ComboDIL->currentIndex() >= 0 ? ComboDIL->currentData().toString() : QString();
        if (dil.isEmpty())
            dil = oldDil.toString();
        if (dil.isEmpty())
            dil = kBuiltInLanguage;
        settings->SetValue(kDil, dil);
        // SIMGE is stored as the text "True" or "False", not as a number.
        settings->SetValue(kSimge, CheckBox1->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
        try {
            settings->SaveValues();
        } catch (const std::exception &e) {
            // What the file holds stays what the program runs with.
            settings->SetValue(kDil, oldDil);
            settings->SetValue(kSimge, oldSimge);
            g->MesajBilgi(g->_(QStringLiteral("Ayarlar kaydedilemedi.")) + QStringLiteral("\r\n") +
                              settings->FileName() + QStringLiteral("\r\n") + QString::fromUtf8(e.what()),
                          1);
            return;
        }
        // Popups read the flag when they are created, so the next one follows at once.
        AyrintiliBilgi = CheckBox1->isChecked();
        // The panel closes only when its top-level window is a QDialog; shown any other way, it
        // stays open.
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->done(IdOk);
    });
}

void TSettingsPanel::openSkinSettings() {
    if (!m_services || !m_services->genelCmp() || !m_services->skin())
        return;
    TZbGenelCmp *g = m_services->genelCmp();
    g->guard([this, g] {
        TsSkinManagerZB *skins = m_services->skin();
        // The INI folder is set before Customize so the dialog works on that folder's settings.
        skins->setIniDizini(g->IniDizini());
        skins->Customize();
    });
}
