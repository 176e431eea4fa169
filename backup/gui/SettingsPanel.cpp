#include "SettingsPanel.h"

#include "FloatText.h"
#include "Globals.h"
#include "MainForm.h"
#include "PanelFormGoster.h"
#include "Prompt.h"
#include "SkinManager.h"
#include "ZbGenel.h"
#include "ZbStorage.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace zb;

namespace {
const QString kDil = QStringLiteral("DIL");
const QString kSimge = QStringLiteral("SIMGE");
} // namespace

TSettingsPanel::TSettingsPanel(TAnaFormF *mainForm, QWidget *parent) : QWidget(parent), m_mainForm(mainForm) {
    setObjectName(QStringLiteral("PanelDIL"));

    auto *layout = new QVBoxLayout(this);
    auto *languageRow = new QHBoxLayout;
    LabelDIL = new QLabel(QStringLiteral("Program Arayüz Dili"), this);
    LabelDIL->setObjectName(QStringLiteral("LabelDIL"));
    ComboDIL = new QComboBox(this);
    ComboDIL->setObjectName(QStringLiteral("ComboDIL"));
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
    ButtonTema->setAutoDefault(false);
    layout->addWidget(ButtonTema, 0, Qt::AlignLeft);
    layout->addStretch(1);

    ButtonUygula = new QPushButton(QStringLiteral("Uygula"), this);
    ButtonUygula->setObjectName(QStringLiteral("ButtonUygula"));
    ButtonUygula->setAutoDefault(false);
    layout->addWidget(ButtonUygula);

    connect(ButtonUygula, &QPushButton::clicked, this, &TSettingsPanel::apply);
    connect(ButtonTema, &QPushButton::clicked, this, &TSettingsPanel::openSkinSettings);

    resize(sizeHint().expandedTo(QSize(400, 180)));
}

QStringList TSettingsPanel::languageNames(const QString &folder) {
    QStringList names;
    const QDir dir(folder);
    if (!dir.exists())
        return names;
    for (const QString &file : dir.entryList(QDir::Files, QDir::Unsorted)) {
        // The part before the first "."; a name without one gives an empty entry.
        const qsizetype dot = file.indexOf(u'.');
        const QString name = dot < 0 ? QString() : file.left(dot);
        if (name.toLower() != QLatin1String("empty"))
            names << name;
    }
    return names;
}

std::optional<bool> TSettingsPanel::readBooleanSetting(const QString &text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // A number in either notation (decimal comma or point, not both).
    if (t.contains(u',') && t.contains(u'.'))
        return std::nullopt;
    QString number = t;
    number.replace(u',', u'.');
    if (const std::optional<double> v = textToFloat(number))
        return *v != 0.0;
    return std::nullopt;
}

void TSettingsPanel::fill() {
    if (!m_mainForm)
        return;
    TZbGenelCmp *g = m_mainForm->genelCmp();
    TZbStorage *settings = m_mainForm->FSAyar();

    QStringList names = languageNames(g->ProgramDizini() + QStringLiteral("Language"));
    names << g->_(QStringLiteral("Türkçe"));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    ComboDIL->clear();
    ComboDIL->addItems(names);
    m_builtInLanguage = g->_(QStringLiteral("Türkçe"));

    const QString dil = settings->GetValue(kDil).toString();
    int selected = -1;
    for (int i = 0; i < ComboDIL->count(); ++i)
        if (ComboDIL->itemText(i).compare(dil, Qt::CaseInsensitive) == 0) {
            selected = i;
            break;
        }
    // A stored name that no language file carries ("turkish", the default, or a file removed
    // since) runs the program with its built-in Turkish texts: that is the language in use.
    if (selected < 0)
        selected = ComboDIL->findText(m_builtInLanguage, Qt::MatchExactly);
    ComboDIL->setCurrentIndex(selected);

    // A SIMGE nobody can read must not keep the dialog from opening: the box then shows the
    // setting the popups use now, and "Uygula" stores a proper value.
    CheckBox1->setChecked(readBooleanSetting(settings->GetValue(kSimge).toString()).value_or(AyrintiliBilgi));
}

int TSettingsPanel::showDialog() {
    if (!m_mainForm)
        return IdCancel;
    TZbGenelCmp *g = m_mainForm->genelCmp();
    fill();
    return PanelFormGoster(*g, this, g->_(QStringLiteral("Program Arayüz Dili")));
}

void TSettingsPanel::apply() {
    if (!m_mainForm)
        return;
    TZbGenelCmp *g = m_mainForm->genelCmp();
    g->guard([this, g] {
        TZbStorage *settings = m_mainForm->FSAyar();
        const QVariant oldDil = settings->GetValue(kDil);
        const QVariant oldSimge = settings->GetValue(kSimge);
        // An empty choice (a language file whose name starts with ".") would leave the program
        // without a language setting: the language in use stays stored then.
        QString dil = ComboDIL->currentIndex() >= 0 ? ComboDIL->currentText() : QString();
        if (dil.isEmpty())
            dil = oldDil.toString();
        if (dil.isEmpty())
            dil = m_builtInLanguage.isEmpty() ? g->_(QStringLiteral("Türkçe")) : m_builtInLanguage;
        settings->SetValue(kDil, dil);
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
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->done(IdOk);
    });
}

void TSettingsPanel::openSkinSettings() {
    if (!m_mainForm)
        return;
    TZbGenelCmp *g = m_mainForm->genelCmp();
    g->guard([this, g] {
        TsSkinManagerZB *skins = m_mainForm->sSkinManagerZB1();
        skins->setIniDizini(g->IniDizini());
        skins->Customize();
    });
}
