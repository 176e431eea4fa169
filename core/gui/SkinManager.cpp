/*
 * Runs the program's look. TsSkinManagerZB holds the skin settings, turns them into an application
 * palette and stores them in one INI file per computer. TZbSkinSettingF is the dialog that edits
 * them. Each setter ignores unchanged values and calls applyLook, which saves the application's
 * palette the first time a skin goes on and puts it back when the skin goes off or the manager is
 * destroyed. AyarYukle holds back applyLook while its setters run, then applies once. The dialog
 * pushes each change into the manager at once, but only "Tamam" writes the file.
 */
#include "SkinManager.h"

#include "IniFile.h"
#include "LanguageSearch.h"
#include "MessageBoxPrompt.h"
#include "ProgramFolders.h"
#include "SqlServerDiscovery.h"
#include "TextFile.h"
#include "ZbGenel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace zb {

namespace {

// Integer settings: a value that is not an integer gives the default.
int readInteger(const IniFile &ini, const QString &key, int defaultValue) {
    bool ok = false;
    // An empty or non-numeric value fails toInt. For example, "abc" gives defaultValue, while "5"
    // gives 5.
    const int v = ini.readString(TsSkinManagerZB::kSection, key).toInt(&ok);
    return ok ? v : defaultValue;
}

// The internal skin: warm topaz tones.
QPalette topazPalette() {
    // The two-colour constructor derives every other role from these colours. The roles below then
    // override some of them for the Active and Inactive groups.
    QPalette p(QColor(0xE0, 0xC8, 0x94), QColor(0xEF, 0xE4, 0xC9));
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, QColor(0xFF, 0xFC, 0xF3));
        p.setColor(group, QPalette::AlternateBase, QColor(0xF6, 0xEC, 0xD6));
        p.setColor(group, QPalette::Highlight, QColor(0xB5, 0x7F, 0x24));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xF4, 0xD6));
        p.setColor(group, QPalette::Link, QColor(0x8A, 0x4B, 0x08));
    }
    // The Disabled group is left with its derived colours except for the highlight pair.
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xC8, 0xB8, 0x98));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, QColor(0xF4, 0xEE, 0xE0));
    return p;
}

QColor shiftedColor(const QColor &color, int hue, int saturation) {
    const QColor hsl = color.toHsl();
    int h = hsl.hslHue(); // -1 for greys, which have no hue to turn
    int s = hsl.hslSaturation();
    // For example, h = 350 turned by 20 gives 370 % 360 = 10. A grey keeps -1 and so stays grey.
    if (h >= 0)
        h = (h + hue) % 360;
    // Positive values move s towards 255: s = 100 at +50 gives 100 + 155·50/100 = 177. Negative
    // values scale s down: 100 at -50 gives 50.
    if (saturation > 0)
        s += (255 - s) * saturation / 100;
    else if (saturation < 0)
        s = s * (100 + saturation) / 100;
    // Lightness and alpha are kept. The colour is turned back to RGB before it goes into the
    // palette.
    QColor out = QColor::fromHsl(h, qBound(0, s, 255), hsl.lightness(), color.alpha());
    return out.toRgb();
}

} // namespace

// ---- the manager ----

TsSkinManagerZB::TsSkinManagerZB(QObject *parent) : QObject(parent) {
    m_defaultActive = false;
    m_skinDirectory = defaultSkinDirectory();
    // Set here so that SkinSettingsFile has a name to use before setComputerName is ever called.
    m_computerName = GetMachine();
}

TsSkinManagerZB::~TsSkinManagerZB() {
    // Only a palette this manager put on is taken back, and only while the application still
    // exists.
    if (m_applied && qApp)
        QApplication::setPalette(m_plainPalette);
}

QString TsSkinManagerZB::defaultSkinDirectory() {
    return withSlash(QDir::homePath()) + QStringLiteral("ZEMBRAKO/SKINS");
}

void TsSkinManagerZB::setIniDizini(const QString &folder) {
    // Setting the folder loads the settings at once, so setComputerName must come before it to
    // pick the right file.
    m_iniDizini = folder;
    AyarYukle();
}

QString TsSkinManagerZB::SkinSettingsFile() const {
    // An empty result tells AyarYukle to use the defaults and tells saveSettings to fail.
    if (m_iniDizini.isEmpty())
        return {};
    return QStringLiteral("%1Skin_%2.ini").arg(withSlash(m_iniDizini), plainFileName(m_computerName));
}

void TsSkinManagerZB::setActive(bool on) {
    // An unchanged value returns early, so there is no repaint and no skinChanged signal. The
    // other setters do the same.
    if (m_active == on)
        return;
    m_active = on;
    applyLook();
}

void TsSkinManagerZB::setSkinName(const QString &name) {
    if (m_skinName == name)
        return;
    m_skinName = name;
    applyLook();
}

void TsSkinManagerZB::setSkinDirectory(const QString &folder) {
    if (m_skinDirectory == folder)
        return;
    m_skinDirectory = folder;
    applyLook();
}

void TsSkinManagerZB::setHueOffset(int hue) {
    // The value is clamped before the comparison. For example, 400 becomes 360, and if 360 is
    // already set nothing is applied.
    hue = qBound(kHueMin, hue, kHueMax);
    if (m_hue == hue)
        return;
    m_hue = hue;
    applyLook();
}

void TsSkinManagerZB::setSaturation(int saturation) {
    saturation = qBound(kSaturationMin, saturation, kSaturationMax);
    if (m_saturation == saturation)
        return;
    m_saturation = saturation;
    applyLook();
}

QStringList TsSkinManagerZB::internalSkinNames() {
    return {kInternalSkin};
}

QStringList TsSkinManagerZB::skinNames() const {
    QStringList names = internalSkinNames();
    QDir dir(m_skinDirectory);
    // An empty path is rejected before the folder is read, so the program's current folder is
    // never scanned as the skin folder.
    if (m_skinDirectory.isEmpty() || !dir.exists())
        return names;
    QStringList found;
    for (const QFileInfo &fi :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (fi.isDir()) {
            // Never follow a linked folder out of the skin folder.
            if (fi.isSymLink())
                continue;
            // A sub-folder counts as a skin only if it holds skinmain.ini directly, in any letter
            // case.
            const QStringList inside = QDir(fi.absoluteFilePath()).entryList(QDir::Files);
            const bool isSkin = std::any_of(inside.begin(), inside.end(), [](const QString &n) {
                return n.compare(u"skinmain.ini", Qt::CaseInsensitive) == 0;
            });
            if (isSkin)
                found << fi.fileName();
        } else if (fi.suffix().compare(u"asz", Qt::CaseInsensitive) == 0) {
            // completeBaseName keeps inner dots: "Blue.v2.asz" lists as "Blue.v2".
            found << fi.completeBaseName();
        }
    }
    // A folder and an .asz file with the same name, in any case, are listed once, by the first one
    // found in name order.
    for (const QString &n : found)
        if (!names.contains(n, Qt::CaseInsensitive))
            names << n;
    return names;
}

QPalette TsSkinManagerZB::shiftedPalette(const QPalette &base, int hue, int saturation) {
    QPalette out = base;
    // With no shift the copy is returned without converting every colour.
    if (hue == 0 && saturation == 0)
        return out;
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        const auto group = QPalette::ColorGroup(g);
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto role = QPalette::ColorRole(r);
            if (role == QPalette::NoRole)
                continue;
            out.setColor(group, role, shiftedColor(base.color(group, role), hue, saturation));
        }
    }
    return out;
}

QPalette TsSkinManagerZB::skinPalette() const {
    // Skins other than the internal one cannot be drawn here: they colour the plain look.
    const bool internal = m_skinName.compare(kInternalSkin, Qt::CaseInsensitive) == 0;
    // Once the skin is on, QApplication::palette() is the skinned one. Shifting from the saved
    // plain palette keeps each new shift from stacking on the last.
    const QPalette plain = m_applied ? m_plainPalette : QApplication::palette();
    QPalette out = shiftedPalette(internal ? topazPalette() : plain, m_hue, m_saturation);
    // Every colour counts as set, so the application takes none of them from the style instead.
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r)
            if (QPalette::ColorRole(r) != QPalette::NoRole)
                out.setBrush(QPalette::ColorGroup(g), QPalette::ColorRole(r),
                             out.brush(QPalette::ColorGroup(g), QPalette::ColorRole(r)));
    return out;
}

void TsSkinManagerZB::applyLook() {
    // Inside AyarYukle the setters only store their values; the final applyLook there does the
    // work.
    if (m_batch > 0)
        return;
    if (qApp) {
        if (m_active) {
            // The plain palette is saved only on the first application, so switching skins never
            // saves a skinned palette as the plain one.
            if (!m_applied) {
                m_plainPalette = QApplication::palette();
                m_applied = true;
            }
            // m_changing is true only during setPalette; trackBarMouseUp reads it through
            // SkinChanging and ignores releases meanwhile.
            m_changing = true;
            QApplication::setPalette(skinPalette());
            m_changing = false;
        } else if (m_applied) {
            m_changing = true;
            QApplication::setPalette(m_plainPalette);
            m_changing = false;
            m_applied = false;
        }
    }
    // The signal is sent even when there is no application or nothing had to change.
    emit skinChanged();
}

void TsSkinManagerZB::AyarYukle() {
    const QString file = SkinSettingsFile();
    // While m_batch is raised, the order of the setters below does not matter; only the final
    // state is applied.
    ++m_batch;
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        IniFile ini(file);
        ini.load(); // an unreadable file reads as one without keys: every setting takes its default
        setSkinDirectory(ini.readString(kSection, QStringLiteral("SKINDIR"), defaultSkinDirectory()));
        setSkinName(ini.readString(kSection, QStringLiteral("NAME"), kInternalSkin));
        setActive(readInteger(ini, QStringLiteral("ACTIVE"), 0) != 0);
        setHueOffset(readInteger(ini, QStringLiteral("HUE"), 0));
        setSaturation(readInteger(ini, QStringLiteral("SATURATION"), 0));
    } else {
        // Hue and saturation keep their current values here.
        setActive(m_defaultActive);
        setSkinDirectory(defaultSkinDirectory());
        setSkinName(kInternalSkin);
    }
    --m_batch;
    applyLook();
}

bool TsSkinManagerZB::saveSettings(bool active, const QString &name, int hue, int saturation,
                                   const QString &folder, QString *error) const {
    const QString file = SkinSettingsFile();
    if (file.isEmpty()) {
        if (error)
            *error = QStringLiteral("Ayar dizini belirtilmemiş.");
        return false;
    }
    // A file that was written in UTF-8 with a byte-order mark stays so.
    IniFile::Encoding encoding = IniFile::Encoding::AnsiOrUtf8Bom;
    QByteArray existing;
    if (readRegularFile(file, &existing) && existing.startsWith("\xEF\xBB\xBF"))
        encoding = IniFile::Encoding::Utf8Bom;

    IniFile ini(file, encoding);
    // Never replace a file whose other settings could not be read.
    if (!ini.load(error))
        return false;
    // ACTIVE is written as "1" or "0". AyarYukle turns the skin on for any nonzero integer.
    ini.writeString(kSection, QStringLiteral("ACTIVE"), active ? QStringLiteral("1") : QStringLiteral("0"));
    ini.writeString(kSection, QStringLiteral("NAME"), name);
    ini.writeString(kSection, QStringLiteral("HUE"), QString::number(hue));
    ini.writeString(kSection, QStringLiteral("SATURATION"), QString::number(saturation));
    ini.writeString(kSection, QStringLiteral("SKINDIR"), folder);
    // The file is written only if load succeeded. The error text comes from load or save.
    return ini.save(error);
}

Prompt &TsSkinManagerZB::prompt() {
    // A prompt set here comes first, then the general component's. Failing both, one
    // MessageBoxPrompt without a translation is made on first use and shared.
    if (m_prompt)
        return *m_prompt;
    if (GenelCmp)
        return GenelCmp->prompt();
    static MessageBoxPrompt boxes;
    return boxes;
}

QString TsSkinManagerZB::chooseFolder(QWidget *parent, const QString &start) const {
    // An empty chooser counts as unset. A cancelled folder dialog gives "", which the dialog
    // ignores.
    if (m_folderChooser)
        return m_folderChooser(parent, start);
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Tema Dizini"), start);
}

QString TsSkinManagerZB::ownerCaption() const {
    // The first widget up the parent chain decides: its top-level window's title is used.
    for (QObject *o = parent(); o; o = o->parent())
        if (auto *w = qobject_cast<QWidget *>(o))
            return w->window()->windowTitle();
    return TZbGenelCmp::applicationTitle();
}

void TsSkinManagerZB::Customize() {
    // Owned by nobody but this call: it lives while it is shown.
    TZbSkinSettingF dialog(this);
    // exec blocks until the dialog closes. The settings window has no parent widget.
    dialog.exec();
}

// ---- track bar ----

void TrackBar::mouseReleaseEvent(QMouseEvent *e) {
    QSlider::mouseReleaseEvent(e);
    // The base handler runs first, so the slider already holds its new value when the signal is
    // sent.
    emit mouseReleased();
}

// ---- the dialog ----

TZbSkinSettingF::TZbSkinSettingF(TsSkinManagerZB *manager, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_manager(manager) {
    setObjectName(QStringLiteral("ZbSkinSettingF"));
    // The size is fixed, so the layout below arranges the widgets inside it but never resizes the
    // window.
    setFixedSize(420, 231);
    QFont f(QStringLiteral("Tahoma"));
    f.setBold(true);
    setFont(f);

    // Returns the widget it is given, so a call can name and pass on a widget in one expression.
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };

    sLabelFX1 = new QLabel(QStringLiteral("Tema Ayarları"), this);
    named(sLabelFX1, "sLabelFX1");
    QFont title = f;
    title.setPointSizeF(f.pointSizeF() * 1.4);
    sLabelFX1->setFont(title);

    CheckTema = new QCheckBox(QStringLiteral("Tema Kullan"), this);
    named(CheckTema, "CheckTema");

    sLabel3 = new QLabel(QStringLiteral("Tema Dizini"), this);
    named(sLabel3, "sLabel3");
    DirEditTEMA = new QLineEdit(this);
    named(DirEditTEMA, "DirEditTEMA");
    DirEditTEMA->setReadOnly(true); // the folder comes from the folder dialog only
    // DirEditTEMAAfterDialog cuts a chosen folder to this length.
    DirEditTEMA->setMaxLength(255);
    QAction *browse =
        DirEditTEMA->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("DirEditTEMAButton"));
    browse->setToolTip(QStringLiteral("Tema Dizini"));
    connect(browse, &QAction::triggered, this, &TZbSkinSettingF::chooseFolder);
    sLabel3->setBuddy(DirEditTEMA);

    Label2 = new QLabel(QStringLiteral("Tema"), this);
    named(Label2, "Label2");
    ComboTEMA = new QComboBox(this);
    named(ComboTEMA, "ComboTEMA");
    ComboTEMA->setEditable(false);
    Label2->setBuddy(ComboTEMA);
    // activated fires only on a choice made by the user, so refilling the list in FillSkinNames
    // changes nothing in the manager.
    connect(ComboTEMA, &QComboBox::activated, this, [this] { ComboTEMAChange(); });

    Label3 = new QLabel(QStringLiteral("Renk"), this);
    named(Label3, "Label3");
    sTrackBar1 = new TrackBar(Qt::Horizontal, this);
    named(sTrackBar1, "sTrackBar1");
    sTrackBar1->setRange(TsSkinManagerZB::kHueMin, TsSkinManagerZB::kHueMax);
    sTrackBar1->setTickInterval(36);
    sTrackBar1->setTickPosition(QSlider::TicksBelow);
    sLabel1 = new QLabel(this);
    named(sLabel1, "sLabel1");
    sLabel1->setMinimumWidth(32);
    sLabel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Label4 = new QLabel(QStringLiteral("Renk Doygunluğu"), this);
    named(Label4, "Label4");
    sTrackBar2 = new TrackBar(Qt::Horizontal, this);
    named(sTrackBar2, "sTrackBar2");
    sTrackBar2->setRange(TsSkinManagerZB::kSaturationMin, TsSkinManagerZB::kSaturationMax);
    sTrackBar2->setTickInterval(36);
    sTrackBar2->setTickPosition(QSlider::TicksBelow);
    sLabel2 = new QLabel(this);
    named(sLabel2, "sLabel2");
    sLabel2->setMinimumWidth(32);
    sLabel2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    sBitBtn1 = new QPushButton(QStringLiteral("Tamam"), this);
    named(sBitBtn1, "sBitBtn1");
    sBitBtn1->setDefault(true);
    sBitBtn2 = new QPushButton(QStringLiteral("Kapat"), this);
    named(sBitBtn2, "sBitBtn2");

    // clicked fires only on a user click, so setChecked in FormShow does not call CheckTemaClick.
    connect(CheckTema, &QCheckBox::clicked, this, [this] { CheckTemaClick(); });
    connect(sTrackBar1, &TrackBar::mouseReleased, this, [this] { sTrackBar1MouseUp(); });
    connect(sTrackBar2, &TrackBar::mouseReleased, this, [this] { sTrackBar2MouseUp(); });
    connect(sBitBtn1, &QPushButton::clicked, this, [this] { sBitBtn1Click(); });
    connect(sBitBtn2, &QPushButton::clicked, this, [this] { sBitBtn2Click(); });

    auto *grid = new QGridLayout;
    grid->addWidget(CheckTema, 0, 1, 1, 2);
    grid->addWidget(sLabel3, 1, 0);
    grid->addWidget(DirEditTEMA, 1, 1, 1, 2);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(ComboTEMA, 2, 1, 1, 2);
    grid->addWidget(Label3, 3, 0);
    grid->addWidget(sTrackBar1, 3, 1);
    grid->addWidget(sLabel1, 3, 2);
    grid->addWidget(Label4, 4, 0);
    grid->addWidget(sTrackBar2, 4, 1);
    grid->addWidget(sLabel2, 4, 2);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sBitBtn1);
    buttons->addWidget(sBitBtn2);

    auto *main = new QVBoxLayout(this);
    main->addWidget(sLabelFX1);
    main->addLayout(grid);
    main->addStretch();
    main->addLayout(buttons);
}

void TZbSkinSettingF::showEvent(QShowEvent *e) {
    // The fields are refilled from the manager on each showing, and the dialog is centred on the
    // available area of its screen.
    FormShow();
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
}

void TZbSkinSettingF::keyPressEvent(QKeyEvent *e) {
    // Esc presses "Tamam", like Enter.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        sBitBtn1->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TZbSkinSettingF::FormShow() {
    // The caption comes from the window that owns the manager.
    setWindowTitle(m_manager->ownerCaption());
    DirEditTEMA->setText(m_manager->SkinDirectory());
    CheckTema->setChecked(m_manager->Active());
    FillSkinNames();
    sTrackBar1->setValue(m_manager->HueOffset());
    sTrackBar2->setValue(m_manager->Saturation());
    // The numbers show the sliders' values after setValue has kept them within each slider's
    // range.
    sLabel1->setText(QString::number(sTrackBar1->value()));
    sLabel2->setText(QString::number(sTrackBar2->value()));
}

void TZbSkinSettingF::FillSkinNames() {
    ComboTEMA->clear();
    ComboTEMA->addItems(m_manager->skinNames());
    // MatchFixedString matches regardless of letter case. A name not in the list gives -1, leaving
    // nothing selected, and SaveSkinSettings then stores the manager's own name.
    ComboTEMA->setCurrentIndex(ComboTEMA->findText(m_manager->SkinName(), Qt::MatchFixedString));
}

void TZbSkinSettingF::CheckTemaClick() {
    m_manager->setActive(CheckTema->isChecked());
}

void TZbSkinSettingF::ComboTEMAChange() {
    // With nothing selected the skin name stays. Either way the check box's state is applied
    // again.
    if (ComboTEMA->currentIndex() >= 0)
        m_manager->setSkinName(ComboTEMA->currentText());
    m_manager->setActive(CheckTema->isChecked());
}

void TZbSkinSettingF::chooseFolder() {
    // The folder dialog opens at the folder currently shown.
    const QString folder = m_manager->chooseFolder(this, DirEditTEMA->text());
    if (!folder.isEmpty())
        DirEditTEMAAfterDialog(folder);
}

void TZbSkinSettingF::DirEditTEMAAfterDialog(const QString &folder) {
    DirEditTEMA->setText(folder.left(DirEditTEMA->maxLength()));
    // The manager gets the shortened text, so the field and the skin folder stay the same.
    m_manager->setSkinDirectory(DirEditTEMA->text());
    // The skin names depend on the folder, so the list is rebuilt.
    FillSkinNames();
}

void TZbSkinSettingF::trackBarMouseUp(TrackBar *bar, QLabel *number, bool hue) {
    const int current = hue ? m_manager->HueOffset() : m_manager->Saturation();
    // Releases during a palette change, or at the value already set, do nothing. For example,
    // releasing at hue 40 when the hue is 40 changes nothing.
    if (m_manager->SkinChanging() || current == bar->value())
        return;
    number->setText(QString::number(bar->value()));
    const bool animation = m_manager->SkinChangeAnimation();
    // The animation setting is off only for this one change and is then put back as it was.
    m_manager->setSkinChangeAnimation(false);
    if (hue)
        m_manager->setHueOffset(bar->value());
    else
        m_manager->setSaturation(bar->value());
    m_manager->setSkinChangeAnimation(animation);
}

void TZbSkinSettingF::sTrackBar1MouseUp() {
    trackBarMouseUp(sTrackBar1, sLabel1, true);
}

void TZbSkinSettingF::sTrackBar2MouseUp() {
    trackBarMouseUp(sTrackBar2, sLabel2, false);
}

bool TZbSkinSettingF::SaveSkinSettings() {
    // With no skin selected in the list the running skin's name is stored, so the file never
    // loses it.
    const QString name = ComboTEMA->currentIndex() >= 0 ? ComboTEMA->currentText() : m_manager->SkinName();
    QString error;
    // The dialog's own values are written, not the manager's, though each change was already
    // applied.
    if (m_manager->saveSettings(CheckTema->isChecked(), name, sTrackBar1->value(), sTrackBar2->value(),
                                DirEditTEMA->text(), &error))
        return true;
    PromptRequest r;
    r.caption = TZbGenelCmp::applicationTitle() + QStringLiteral(" - ") + TZbGenelCmp::kBilgi;
    r.text = QStringLiteral("Tema ayarları kaydedilemedi.\r\n%1").arg(error);
    r.icon = PromptIcon::Error;
    // After the message the dialog stays open, because sBitBtn1Click closes it only on success.
    m_manager->prompt().ask(r);
    return false;
}

void TZbSkinSettingF::sBitBtn1Click() {
    if (SaveSkinSettings())
        done(QDialog::Accepted);
}

void TZbSkinSettingF::sBitBtn2Click() {
    // Loading the file again undoes every change applied since the last save. Closing then reports
    // Accepted as "Tamam" does.
    m_manager->AyarYukle();
    done(QDialog::Accepted);
}

} // namespace zb
