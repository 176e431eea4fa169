/*
 * Implements the shared job editor together with its data-aware check box and combo box.
 * TJobEditor owns Yedek_T, an in-memory copy of the kind's job table that FormShow loads from the
 * job file on the first show. Controls write into it through field links. Its hooks check a record
 * before a post, merge each post or delete into the job file, reload the services' tables and
 * raise jobStored. Subclasses add their controls between the base constructor and finishCreation.
 * The apply*Rule methods show or hide controls from the schedule, cleanup and hand-over choices.
 */
#include "JobEditor.h"

#include "FormHeader.h"
#include "Globals.h"
#include "JobStore.h"
#include "SilentAbort.h"
#include "WindowServices.h"
#include "ZbButtons.h"
#include "ZbDBEdits.h"
#include "ZbGenel.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace zb::backup {
namespace {
const QString kYedekAdi = QStringLiteral("YEDEK_ADI");

// A function-local static, so the slot exists on first use; an empty runner makes runModal fall
// back to exec().
ModalRunner &modalRunnerSlot() {
    static ModalRunner runner;
    return runner;
}

FolderChooser &folderChooserSlot() {
    static FolderChooser chooser;
    return chooser;
}

// A control that comes and goes with an option keeps its room while hidden, so the editor keeps
// its size and place whatever the user switches.
void keepRoom(QWidget *w) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}

// The range of a number edit, in digits alone: the user's locale would let a thousands separator
// through ("1.234" in Turkish), which the field cannot take.
QIntValidator *plainIntValidator(int bottom, int top, QObject *parent) {
    auto *validator = new QIntValidator(bottom, top, parent);
    QLocale locale = validator->locale();
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    validator->setLocale(locale);
    return validator;
}

// Runs a write of a data-aware control; a refusal (a field that cannot take the value) is shown.
bool writeGuarded(const std::function<void()> &write) {
    // Returns false when the write threw; the callers then reload the control from the field, so
    // it never keeps showing a value the field refused.
    return RunComponentHandler(write);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Modal dialogs and the folder dialog

ModalRunner setModalRunner(ModalRunner runner) {
    // Returns the runner that was installed before, so a caller can put it back afterwards.
    return std::exchange(modalRunnerSlot(), std::move(runner));
}

int runModal(QDialog &dialog) {
    // With a runner installed, the dialog is shown without a modal loop and the runner drives it.
    // The result starts as Rejected, so a runner that never closes the dialog yields
    // QDialog::Rejected (0).
    if (const ModalRunner runner = modalRunnerSlot()) {
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        runner(dialog);
        // Hiding the dialog this way does not call done(), so the result stays whatever the runner
        // set, or Rejected.
        if (dialog.isVisible())
            dialog.hide();
        return dialog.result();
    }
    return dialog.exec();
}

FolderChooser setFolderChooser(FolderChooser chooser) {
    return std::exchange(folderChooserSlot(), std::move(chooser));
}

// An installed chooser gets the same parent, title and start folder. Otherwise the Qt dialog lists
// folders only and returns an empty string on cancel.
QString chooseFolder(QWidget *parent, const QString &title, const QString &startFolder) {
    if (const FolderChooser chooser = folderChooserSlot())
        return chooser(parent, title, startFolder);
    return QFileDialog::getExistingDirectory(parent, title, startFolder, QFileDialog::ShowDirsOnly);
}

// ---------------------------------------------------------------------------------------------
// TJobDBCheckBox

TJobDBCheckBox::TJobDBCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent), m_link(new FieldDataLink(this)) {
    // A change of the linked field refreshes the box through dataChange.
    connect(m_link, &FieldDataLink::dataChanged, this, &TJobDBCheckBox::dataChange);
    // Connected to clicked rather than toggled: setChecked in dataChange emits only toggled, so
    // loading a value never turns into a write.
    connect(this, &QCheckBox::clicked, this, &TJobDBCheckBox::userClicked);
}

void TJobDBCheckBox::bind(TDataSet *dataSet, const QString &fieldName) {
    m_link->setFieldName(fieldName);
    m_link->setDataSet(dataSet);
    // Shows the field's current value at once, without waiting for the next change.
    dataChange();
}

void TJobDBCheckBox::dataChange() {
    // Ignored during this box's own write, so the state the user just clicked is not replaced by
    // the old value.
    if (m_writing)
        return;
    const TField *f = m_link->field();
    bool on = false;
    // Boolean fields are read directly. Other fields go through textFlagIsTrue, the counterpart of
    // the "True"/"False" text that userClicked writes. With no field, the box is unchecked.
    if (f)
        on = f->dataType() == FieldType::Boolean ? f->asBoolean() : textFlagIsTrue(f->asString());
    setChecked(on);
}

void TJobDBCheckBox::userClicked(bool checked) {
    const bool written = writeGuarded([&] {
        // Starting the edit tells the links that the record changed; the box must keep the
        // state the user just gave it rather than show the old value again.
        QScopedValueRollback guard(m_writing, true);
        // A data set that cannot enter edit mode aborts silently; the box is then reset from the
        // field below.
        if (!m_link->edit())
            throw SilentAbort();
        TField *f = m_link->field();
        if (f->dataType() == FieldType::Boolean)
            f->setAsBoolean(checked);
        else
            f->setAsString(checked ? QStringLiteral("True") : QStringLiteral("False"));
    });
    // Any failure, an aborted edit or a refused value alike, puts the box back to what the field
    // holds.
    if (!written)
        dataChange();
}

// ---------------------------------------------------------------------------------------------
// TJobDBComboBox

TJobDBComboBox::TJobDBComboBox(bool editable, QWidget *parent)
    : QComboBox(parent), m_link(new FieldDataLink(this)), m_valueList(!editable) {
    setEditable(editable);
    // NoInsert: typed text never becomes a new item; it only goes to the field.
    setInsertPolicy(QComboBox::NoInsert);
    connect(m_link, &FieldDataLink::dataChanged, this, &TJobDBComboBox::dataChange);
    if (editable) {
        // textEdited fires only for typing, not for setEditText in dataChange, so showing a loaded
        // value writes nothing.
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) { writeText(text); });
        connect(this, &QComboBox::activated, this, [this](int index) { writeText(itemText(index)); });
        // Text the completer filled in reaches the field when the edit is left.
        connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
            const TField *f = m_link->field();
            // Writes only when the text differs from the field, so leaving an unchanged box starts
            // no edit.
            if (f && lineEdit()->text() != f->asString())
                writeText(lineEdit()->text());
        });
    } else {
        connect(this, &QComboBox::activated, this, [this](int index) {
            // An index past the value list, such as a note line added after the values, writes
            // nothing.
            if (index >= 0 && index < m_values.size())
                writeText(m_values.at(index));
        });
    }
}

void TJobDBComboBox::bind(TDataSet *dataSet, const QString &fieldName) {
    m_link->setFieldName(fieldName);
    m_link->setDataSet(dataSet);
    // Typing stops at the size of the field rather than every further key being refused.
    if (QLineEdit *edit = lineEdit()) {
        const TField *f = m_link->field();
        // Sized string fields limit the length to the field size; otherwise 32767, QLineEdit's
        // default maximum, is used.
        edit->setMaxLength(f && f->dataType() == FieldType::String && f->size() > 0 ? f->size() : 32767);
    }
    dataChange();
}

void TJobDBComboBox::setValueItems(const QStringList &texts, const QStringList &values) {
    // clear() also removes any note line, so setListNote must be called again after this.
    clear();
    addItems(texts);
    m_values = values;
    // Selects the item whose value is the field's among the new values.
    dataChange();
}

void TJobDBComboBox::setItemsKeepingText(const QStringList &items) {
    clear();
    addItems(items);
    // Replacing the items can change the current text; dataChange puts the field's text back.
    dataChange();
}

void TJobDBComboBox::addItemKeepingText(const QString &item) {
    addItem(item);
    dataChange();
}

void TJobDBComboBox::dataChange() {
    if (m_writing)
        return;
    const TField *f = m_link->field();
    const QString text = f ? f->asString() : QString();
    // Value lists select by value: a field holding "3" in the schedule combo selects item 2. A
    // value that is not in the list gives index -1, which leaves the box empty.
    if (m_valueList) {
        setCurrentIndex(int(m_values.indexOf(text)));
        return;
    }
    // Resets only when needed, that is when the text differs from the field or an item is
    // selected.
    if (currentText() != text || currentIndex() >= 0) {
        // The edit shows the field's text whatever item happens to be current.
        setCurrentIndex(-1);
        setEditText(text);
    }
}

void TJobDBComboBox::showPopup() {
    // dropDown is emitted synchronously before the list opens, so a listener can change the items
    // in time.
    emit dropDown();
    QComboBox::showPopup();
}

void TJobDBComboBox::hidePopup() {
    QComboBox::hidePopup();
    emit closedUp();
}

namespace {
// Marks the note line among a combo's items.
constexpr int kNoteRole = Qt::UserRole + 77;
} // namespace

QString TJobDBComboBox::listNote() const {
    // The note line is found by its role flag rather than its text, so an item with the same text
    // is never mistaken for it.
    const int row = findData(true, kNoteRole);
    return row >= 0 ? itemText(row) : QString();
}

void TJobDBComboBox::setListNote(const QString &text) {
    // Keeps at most one note: any earlier one is removed first, and an empty text only removes it.
    if (const int row = findData(true, kNoteRole); row >= 0)
        removeItem(row);
    if (!text.isEmpty()) {
        addItem(text);
        const int row = count() - 1;
        setItemData(row, true, kNoteRole);
        if (auto *items = qobject_cast<QStandardItemModel *>(model()))
            items->item(row)->setFlags(Qt::NoItemFlags);
        QFont italic = font();
        italic.setItalic(true);
        setItemData(row, italic, Qt::FontRole);
    }
    // Removing or adding a row can move the current index; dataChange restores the field's value.
    dataChange();
}

void TJobDBComboBox::writeText(const QString &text) {
    // The value the field already holds is no change. An editable combo confirms its text by
    // itself when it loses the focus (leaving the field, another window activated) whenever the
    // text names one of its items; taken as an edit, that would ask to save what nobody changed.
    if (const TField *f = m_link->field(); f && f->asString() == text)
        return;
    const bool written = writeGuarded([&] {
        // Starting the edit tells the links that the record changed; the combo must keep what the
        // user just typed or chose rather than show the old value again.
        QScopedValueRollback guard(m_writing, true);
        // As in the check box, a data set that refuses to enter edit mode aborts silently.
        if (!m_link->edit())
            throw SilentAbort();
        m_link->field()->setAsString(text);
    });
    // A refused or aborted write puts the field's value back into the combo.
    if (!written)
        dataChange();
}

// ---------------------------------------------------------------------------------------------
// TJobEditor

TJobEditor::TJobEditor(JobKind kind, WindowServices &services, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_services(services) {
    // Only a title and a close box on the editor window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // The editor's own in-memory copy of the job table; the services' main tables are separate and
    // are reloaded after each store.
    Yedek_T = new TMemTable(this);
    Yedek_T->setObjectName(QStringLiteral("Yedek_T"));
    // The database kind uses firebirdEditorJobFields, and every other kind uses jobFields(kind).
    Yedek_T->setFieldDefs(kind == JobKind::Firebird ? firebirdEditorJobFields() : jobFields(kind));
    // Opened empty here; FormShow loads the job file into it.
    Yedek_T->open();

    auto *root = new QVBoxLayout(this);
    // Fixed size: controls that come and go keep their room (keepRoom below), so the window does
    // not resize.
    root->setSizeConstraint(QLayout::SetFixedSize);
    ZBFormHeader1 = new TZBFormHeader(this);
    ZBFormHeader1->setObjectName(QStringLiteral("ZBFormHeader1"));
    setUpFormHeader(ZBFormHeader1, 30, QStringLiteral("MS Sans Serif"), Qt::white);
    root->addWidget(ZBFormHeader1);

    auto *columns = new QHBoxLayout;
    root->addLayout(columns);
    // Two columns; orderTabStops later walks the left one, then the right one, then the button
    // row.
    m_leftColumn = new QVBoxLayout;
    m_rightColumn = new QVBoxLayout;
    columns->addLayout(m_leftColumn);
    columns->addLayout(m_rightColumn);

    // Group, name and description, top left.
    auto *nameBox = new QGroupBox(this);
    nameBox->setObjectName(QStringLiteral("GroupBoxAd"));
    auto *nameForm = new QFormLayout(nameBox);
    // Editable, so a group can be typed as new or chosen from the list that ListeAktar fills.
    DBComboBox1 = new TJobDBComboBox(true, nameBox);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBComboBox1->bind(Yedek_T, QStringLiteral("GRUBU"));
    EditYEDEKNAME = makeEdit(QStringLiteral("EditYEDEKNAME"), kYedekAdi);
    EditACIKLAMA = makeEdit(QStringLiteral("EditACIKLAMA"), QStringLiteral("ACIKLAMA"));
    nameForm->addRow(new QLabel(QStringLiteral("Yedekleme Grubu"), nameBox), DBComboBox1);
    nameForm->addRow(new QLabel(QStringLiteral("Yedekleme Adı"), nameBox), EditYEDEKNAME);
    nameForm->addRow(new QLabel(QStringLiteral("Açıklama"), nameBox), EditACIKLAMA);
    m_leftColumn->addWidget(nameBox);

    // Folders, below it; the kinds fill it.
    auto *folderBox = new QGroupBox(QStringLiteral("Dosya - Dizin Bilgileri"), this);
    folderBox->setObjectName(QStringLiteral("GroupBoxDizin"));
    m_folderForm = new QFormLayout(folderBox);
    m_leftColumn->addWidget(folderBox);
    m_leftColumn->addStretch();

    // Options, on the right.
    m_optionsBox = new QGroupBox(QStringLiteral("Yedekleme Opsiyonları"), this);
    m_optionsBox->setObjectName(QStringLiteral("GroupBoxOpsiyon"));
    m_optionsLayout = new QVBoxLayout(m_optionsBox);
    CheckAKTIF = makeCheck(QStringLiteral("CheckAKTIF"), QStringLiteral("AKTIF"),
                           kind == JobKind::Folder ? QStringLiteral("Otomatik Olarak Yedekle")
                                                   : QStringLiteral("Otomatik Yedekleme Aktif"));
    CheckUZYZ = makeCheck(QStringLiteral("CheckUZYZ"), QStringLiteral("UZERINE_YAZ"),
                          QStringLiteral("Hedef Dizin Mevcutsa Üzerine Yaz"));
    m_optionsLayout->addWidget(CheckAKTIF);
    m_optionsLayout->addWidget(CheckUZYZ);
    m_rightColumn->addWidget(m_optionsBox);

    // The schedule sentence: Her, N, unit, Label1, time, "de yedekle".
    auto *scheduleBox = new QGroupBox(this);
    scheduleBox->setObjectName(QStringLiteral("GroupBoxZaman"));
    auto *scheduleLayout = new QVBoxLayout(scheduleBox);
    auto *sentence = new QHBoxLayout;
    scheduleLayout->addLayout(sentence);
    auto *her = new QLabel(QStringLiteral("Her"), scheduleBox);
    her->setObjectName(QStringLiteral("LabelHer"));
    RxDBCalcEdit1 = makeEdit(QStringLiteral("RxDBCalcEdit1"), QStringLiteral("PERYOT"));
    // Accepts 0 to 9999 in digits only; setMaxLength(4) below matches the upper bound.
    RxDBCalcEdit1->setValidator(plainIntValidator(0, 9999, RxDBCalcEdit1));
    // A message about a value the field cannot take names it as the sentence does.
    Yedek_T->fieldByName(QStringLiteral("PERYOT"))->setDisplayLabel(tr_(QStringLiteral("Her")));
    RxDBCalcEdit1->setMaxLength(4);
    RxDBCalcEdit1->setFixedWidth(50);
    RxDBComboBoxAralik = new TJobDBComboBox(false, scheduleBox);
    RxDBComboBoxAralik->setObjectName(QStringLiteral("RxDBComboBoxAralik"));
    // Item i shows a unit and stores the value i+1: "Saatte" stores "1" and "Ayda" stores "4" in
    // YEDEK_ZAMANI.
    RxDBComboBoxAralik->setValueItems(
        {QStringLiteral("Saatte"), QStringLiteral("Günde"), QStringLiteral("Haftada"),
         QStringLiteral("Ayda")},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    RxDBComboBoxAralik->bind(Yedek_T, QStringLiteral("YEDEK_ZAMANI"));
    // applyScheduleRule switches this text with the chosen unit.
    Label1 = new QLabel(QStringLiteral("bir yedekle"), scheduleBox);
    Label1->setObjectName(QStringLiteral("Label1"));
    ZbDBTimeEdit1 = new TZbDBTimeEdit(scheduleBox);
    ZbDBTimeEdit1->setObjectName(QStringLiteral("ZbDBTimeEdit1"));
    ZbDBTimeEdit1->SetDataSource(Yedek_T);
    ZbDBTimeEdit1->SetDataField(QStringLiteral("GHA_YEDEK_SAATI"));
    ZbDBTimeEdit1->setFixedWidth(60);
    Label6 = new QLabel(QStringLiteral("de yedekle"), scheduleBox);
    Label6->setObjectName(QStringLiteral("Label6"));
    sentence->addWidget(her);
    sentence->addWidget(RxDBCalcEdit1);
    sentence->addWidget(RxDBComboBoxAralik);
    sentence->addWidget(Label1);
    sentence->addWidget(ZbDBTimeEdit1);
    sentence->addWidget(Label6);
    sentence->addStretch();

    sGroupBoxOtoSil = new QGroupBox(QStringLiteral("Otomatik Yedek Dosyası Silme"), scheduleBox);
    sGroupBoxOtoSil->setObjectName(QStringLiteral("sGroupBoxOtoSil"));
    auto *cleanupLayout = new QHBoxLayout(sGroupBoxOtoSil);
    RxDBComboBoxOtoSil = new TJobDBComboBox(false, sGroupBoxOtoSil);
    RxDBComboBoxOtoSil->setObjectName(QStringLiteral("RxDBComboBoxOtoSil"));
    // The cleanup rules store "0" to "3" in YEDEKSIL. Rule 0 needs no X, and the others use
    // SILGUN.
    RxDBComboBoxOtoSil->setValueItems(
        {QStringLiteral("Hiçbir yedek dosyasını silme"),
         QStringLiteral("Son \"X\" adet yedek dosyası haricindekileri sil"),
         QStringLiteral("Son yedek tarihinden \"X\" gün önceki yedeklerin tamamını sil."),
         QStringLiteral(
             "Son yedek tarihinden \"X\" gün önceki yedeklerden günlük son alınan yedek haricini sil.")},
        {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    RxDBComboBoxOtoSil->bind(Yedek_T, QStringLiteral("YEDEKSIL"));
    // The rules are long sentences: the drop-down list shows them whole, the box need not.
    RxDBComboBoxOtoSil->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    RxDBComboBoxOtoSil->setMinimumContentsLength(32);
    LabelX = new QLabel(QStringLiteral("\"X\" :"), sGroupBoxOtoSil);
    LabelX->setObjectName(QStringLiteral("LabelX"));
    DBEditX = makeEdit(QStringLiteral("DBEditX"), QStringLiteral("SILGUN"));
    // X accepts -99999 to 99999, in digits only.
    DBEditX->setValidator(plainIntValidator(-99999, 99999, DBEditX));
    Yedek_T->fieldByName(QStringLiteral("SILGUN"))->setDisplayLabel(QStringLiteral("X"));
    DBEditX->setFixedWidth(50);
    cleanupLayout->addWidget(RxDBComboBoxOtoSil, 1);
    cleanupLayout->addWidget(LabelX);
    cleanupLayout->addWidget(DBEditX);
    scheduleLayout->addWidget(sGroupBoxOtoSil);
    m_rightColumn->addWidget(scheduleBox);

    // The hand-over to the chat program.
    auto *chatBox = new QGroupBox(this);
    chatBox->setObjectName(QStringLiteral("GroupBoxMessenger"));
    auto *chatLayout = new QVBoxLayout(chatBox);
    CheckMessenger = makeCheck(QStringLiteral("CheckMessenger"), QStringLiteral("PLKMYEDEK"),
                               QStringLiteral("Yedek Dosyasını Pelikom Üzerinden Gönder"));
    PanelMessenger = new QWidget(chatBox);
    PanelMessenger->setObjectName(QStringLiteral("PanelMessenger"));
    auto *chatForm = new QFormLayout(PanelMessenger);
    chatForm->setContentsMargins(0, 0, 0, 0);
    EditMSNIP = makeEdit(QStringLiteral("EditMSNIP"), QStringLiteral("MSN_IP"));
    EditPLKMSIFRE = makeEdit(QStringLiteral("EditPLKMSIFRE"), QStringLiteral("PLKMSIFRE"), true);
    CheckMSNFILEDELETE = makeCheck(QStringLiteral("CheckMSNFILEDELETE"), QStringLiteral("MSN_FILEDELETE"),
                                   QStringLiteral("Messenger transferinden sonra yedek dosyasını sil"));
    chatForm->addRow(new QLabel(QStringLiteral("Messenger IP"), PanelMessenger), EditMSNIP);
    chatForm->addRow(new QLabel(QStringLiteral("Yetki Şifresi"), PanelMessenger), EditPLKMSIFRE);
    chatForm->addRow(CheckMSNFILEDELETE);
    // Hidden until applyChatRule finds the box checked.
    PanelMessenger->hide();
    // The controls that the rule methods hide keep their room, so the fixed-size window does not
    // jump when they toggle.
    for (QWidget *w : std::initializer_list<QWidget *>{ZbDBTimeEdit1, Label6, sGroupBoxOtoSil, LabelX,
                                                       DBEditX, CheckMessenger, PanelMessenger, chatBox})
        keepRoom(w);
    // "bir yedekle" and "bir; saat" take turns in the sentence: room for the longer one.
    Label1->setMinimumWidth(qMax(Label1->fontMetrics().horizontalAdvance(QStringLiteral("bir yedekle")),
                                 Label1->fontMetrics().horizontalAdvance(QStringLiteral("bir; saat"))) +
                            4);
    chatLayout->addWidget(CheckMessenger);
    chatLayout->addWidget(PanelMessenger);
    m_rightColumn->addWidget(chatBox);
    m_rightColumn->addStretch();

    // The record actions and their buttons, along the bottom.
    auto makeAction = [this](const QString &name, const QString &text, const QKeySequence &key) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        // An empty key sequence sets no shortcut.
        if (!key.isEmpty())
            a->setShortcut(key);
        // WindowShortcut: the keys work anywhere in this editor window but not in other windows.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    DataSetInsert1 = makeAction(QStringLiteral("DataSetInsert1"), QStringLiteral("Yeni Kayıt"),
                                QKeySequence(Qt::CTRL | Qt::Key_F2));
    DataSetDelete1 = makeAction(QStringLiteral("DataSetDelete1"), QStringLiteral("Sil"),
                                QKeySequence(Qt::CTRL | Qt::Key_F3));
    DataSetPost1 = makeAction(QStringLiteral("DataSetPost1"), QStringLiteral("Kaydet"),
                              QKeySequence(Qt::ALT | Qt::Key_F2));
    DataSetCancel1 =
        makeAction(QStringLiteral("DataSetCancel1"), QStringLiteral("İptal Et"), QKeySequence(Qt::Key_F3));
    // A key of its own, so that a job can be started without the mouse; the caption stays as it is.
    ActionSimdiYedekle = makeAction(QStringLiteral("ActionSimdiYedekle"), QStringLiteral("Şimdi Yedekle"),
                                    QKeySequence(Qt::Key_F9));
    connect(DataSetInsert1, &QAction::triggered, this, [this] { YeniKayitEkle(); });
    connect(DataSetDelete1, &QAction::triggered, this, [this] { Sil(); });
    connect(DataSetPost1, &QAction::triggered, this, [this] { Kaydet(); });
    connect(DataSetCancel1, &QAction::triggered, this, [this] { IptalEt(); });
    connect(ActionSimdiYedekle, &QAction::triggered, this, [this] { SimdiYedekle(); });

    auto *buttons = new QHBoxLayout;
    m_buttonRow = buttons;
    // The buttons follow the bar's order; the stretch inserted at index 4 sets the fifth, "Şimdi
    // Yedekle", apart on the right.
    const std::pair<QAction *, const char *> bar[] = {{DataSetInsert1, "BtnYeni"},
                                                      {DataSetDelete1, "BtnSil"},
                                                      {DataSetPost1, "BtnKaydet"},
                                                      {DataSetCancel1, "BtnIptal"},
                                                      {ActionSimdiYedekle, "BtnSimdiYedekle"}};
    for (const auto &[action, name] : bar) {
        auto *b = new TsBitBtnZB(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        // Reached by Tab, not taken by a click: a click leaves the focus (and its pending value) in
        // the control being edited.
        b->setFocusPolicy(Qt::TabFocus);
        b->SetAction(action);
        buttons->addWidget(b);
    }
    buttons->insertStretch(4);
    root->addLayout(buttons);

    // Index changes from user choices and from dataChange alike rerun the rules, so loading or
    // moving records updates the layout too.
    connect(RxDBComboBoxAralik, &QComboBox::currentIndexChanged, this, [this] { applyScheduleRule(); });
    connect(RxDBComboBoxOtoSil, &QComboBox::currentIndexChanged, this, [this] { applyCleanupRule(); });
    connect(CheckMessenger, &QCheckBox::toggled, this, [this] { applyChatRule(); });
    // Record moves and layout changes refresh the enabled state of the record actions.
    connect(Yedek_T, &TDataSet::currentChanged, this, &TJobEditor::updateActions);
    connect(Yedek_T, &TDataSet::layoutChanged, this, &TJobEditor::updateActions);

    // Installed after every control exists, since the hooks call the rule methods on them.
    installHooks();
    // Whoever lists the jobs hears of a store through the services, whoever opened the editor.
    connect(this, &TJobEditor::jobStored, &m_services, &WindowServices::jobStored);
}

TJobEditor::~TJobEditor() {
    // The focus moves while the widgets go: nothing of that may reach this part of the editor.
    if (qApp)
        disconnect(qApp, nullptr, this, nullptr);
    // The children go after this part of the editor: nothing they signal on the way may reach it.
    const QList<QObject *> children = findChildren<QObject *>();
    for (QObject *child : children)
        child->blockSignals(true);
    // The hooks capture this; clearing them keeps table events during the rest of the teardown out
    // of a half-destroyed editor.
    Yedek_T->afterInsert = nullptr;
    Yedek_T->beforeEdit = nullptr;
    Yedek_T->beforePost = nullptr;
    Yedek_T->afterPost = nullptr;
    Yedek_T->afterCancel = nullptr;
    Yedek_T->beforeDelete = nullptr;
    Yedek_T->afterDelete = nullptr;
}

QString TJobEditor::jobFilePath() const {
    return KayitDizini() + jobFileName(m_kind);
}

// May be null when the services hold no table of this kind; ListeAktar and beforePost check it
// before use.
TMemTable *TJobEditor::mainTable() const {
    return m_services.table(m_kind);
}

QString TJobEditor::tr_(const QString &text) const {
    return m_services.translate(text);
}

bool TJobEditor::guarded(const std::function<void()> &handler) {
    return m_services.guard(handler);
}

TZbDBCustomEdit *TJobEditor::makeEdit(const QString &objectName, const QString &field, bool password) {
    auto *e = new TZbDBCustomEdit(this);
    e->setObjectName(objectName);
    e->SetButtonWidth(0);
    e->SetDataSource(Yedek_T);
    e->SetDataField(field);
    if (password)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

TJobDBCheckBox *TJobEditor::makeCheck(const QString &objectName, const QString &field, const QString &text) {
    auto *c = new TJobDBCheckBox(text, this);
    c->setObjectName(objectName);
    c->bind(Yedek_T, field);
    return c;
}

void TJobEditor::addFolderRow(const QString &label, QWidget *field) {
    // An empty label makes the field span the whole row.
    if (label.isEmpty()) {
        m_folderForm->addRow(field);
        return;
    }
    // The label is named after its field, so "EditUSER" gets a label named "LabelEditUSER".
    auto *l = new QLabel(label, field->parentWidget());
    l->setObjectName(QStringLiteral("Label") + field->objectName());
    m_folderForm->addRow(l, field);
}

void TJobEditor::addTargetEdits(const QString &targetName, const QString &target2Name) {
    // Both target edits share one chooser title; each kind aliases HedefEdit and Hedef2Edit under
    // its own member names.
    auto make = [this](const QString &name, const QString &field) {
        auto *e = new TZbDBBtnEdit(this);
        e->setObjectName(name);
        e->ZbWinButton()->SetGlyphKind(TZbEditButton::gkDefault);
        e->SetDataSource(Yedek_T);
        e->SetDataField(field);
        e->setMinimumWidth(320);
        connect(e, &TZbDBBtnEdit::OnBtnClick, this, [this](TZbDBBtnEdit *sender) {
            browseFolder(sender, tr_(QStringLiteral("Hedef dizini belirtiniz.")));
        });
        return e;
    };
    HedefEdit = make(targetName, QStringLiteral("HEDEF_DIZIN"));
    Hedef2Edit = make(target2Name, QStringLiteral("HEDEFDIZIN2"));
    addFolderRow(QStringLiteral("Hedef Dizin"), HedefEdit);
    addFolderRow(QStringLiteral("Hedef Dizin 2"), Hedef2Edit);
}

namespace {
// The controls of a layout that Tab reaches, in the layout's order, looking into the layouts of
// group boxes and panels.
void collectTabStops(const QLayout *layout, QList<QWidget *> &out) {
    // A widget with its own layout is walked into rather than added, so a group box takes no Tab
    // stop itself while its controls do.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (const QLayout *inner = item->layout())
            collectTabStops(inner, out);
        else if (QWidget *w = item->widget()) {
            if (const QLayout *own = w->layout())
                collectTabStops(own, out);
            else if (w->focusPolicy() & Qt::TabFocus)
                out << w;
        }
    }
}
} // namespace

void TJobEditor::orderTabStops() {
    // Tab goes down the left column, then down the right one, then along the buttons, whatever
    // order the kinds created their controls in.
    QList<QWidget *> stops;
    collectTabStops(m_leftColumn, stops);
    collectTabStops(m_rightColumn, stops);
    collectTabStops(m_buttonRow, stops);
    // Chains neighbours pairwise: for stops A, B and C it sets A→B and then B→C.
    for (qsizetype i = 1; i < stops.size(); ++i)
        setTabOrder(stops.at(i - 1), stops.at(i));
}

void TJobEditor::finishCreation(const QString &title) {
    // Runs after the subclass has placed all its controls, which is why every kind calls this
    // last.
    orderTabStops();
    ZBFormHeader1->setTitle(title);
    setWindowTitle(title);
    // Every form translates its own texts from the language file when it is created.
    m_services.translateForm(this);
    // Sets the action states for the still empty table before the first show.
    updateActions();
}

void TJobEditor::installHooks() {
    // After an insert there is no stored name yet; the defaults are filled in and the rules follow
    // them.
    Yedek_T->afterInsert = [this](TDataSet &t) {
        EskiYedekAdi.clear();
        applyNewJobDefaults(t, m_kind, m_services.translator());
        newRecordStarted();
        applyScheduleRule();
        applyCleanupRule();
    };
    // The name before editing: beforePost passes it as previousName and uses it to copy the
    // last-run stamps.
    Yedek_T->beforeEdit = [this](TDataSet &t) { EskiYedekAdi = t.fieldByName(kYedekAdi)->asString(); };
    Yedek_T->beforePost = [this](TDataSet &t) {
        // The check is given the scan flag, this kind's main table, the other kinds' tables that
        // exist, the previous name and the translator.
        StoreCheckContext context;
        context.scanRunning = OtoYedekCalisiyor;
        context.mainTable = mainTable();
        for (JobKind other : {JobKind::Folder, JobKind::Firebird, JobKind::MSSQL})
            if (other != m_kind && m_services.table(other))
                context.otherTables << m_services.table(other);
        context.previousName = EskiYedekAdi;
        context.tr = m_services.translator();
        // A refusal may name a control by object name; the message points to it when found, and
        // SilentAbort then stops the post.
        if (const auto refusal = checkJobStore(m_kind, t, context)) {
            QWidget *control = refusal->control.isEmpty() ? nullptr : findChild<QWidget *>(refusal->control);
            if (TZbGenelCmp *g = m_services.genelCmp())
                g->MesajBilgiExit(true, refusal->message, 1, control);
            throw SilentAbort();
        }
        // Only an edit carries the last-run stamps over from the main table under the old name. An
        // insert stores with an empty previous name.
        const bool editing = t.state() == TDataSet::State::Edit;
        if (editing && mainTable())
            copyLastRunStamps(*mainTable(), EskiYedekAdi, t);
        m_storePreviousName = editing ? EskiYedekAdi : QString();
    };
    Yedek_T->afterPost = [this](TDataSet &t) {
        // The job goes into the file as it is now; the record after it in this copy tells where a
        // new job belongs.
        const int nameIndex = t.fieldByName(kYedekAdi)->index();
        // recNo is 1-based while storedValue takes a 0-based row, so for the third of five records
        // recNo()=3 reads the fourth record. On the last record, next is empty.
        const QString next =
            t.recNo() < t.recordCount() ? t.storedValue(t.recNo(), nameIndex).toString() : QString();
        const QString name = t.fieldByName(kYedekAdi)->asString();
        // Merges this record into the job file: the previous name locates an existing entry, and
        // next tells where a new one belongs.
        mergeStoreRecord(t, jobFilePath(), m_storePreviousName, next);
        // From now on the saved name is the previous name for a later edit.
        EskiYedekAdi = name;
        // Reloads the services' tables and refreshes the group list, which may now hold a new
        // group.
        ListeAktar(true);
        emit jobStored(m_kind, name);
    };
    Yedek_T->afterCancel = [this](TDataSet &) {
        applyScheduleRule();
        applyCleanupRule();
    };
    // Asks before deleting; answering No throws SilentAbort and the record stays. Without a
    // general component the delete goes ahead unasked.
    Yedek_T->beforeDelete = [this](TDataSet &) {
        PromptRequest request;
        request.caption = tr_(TZbGenelCmp::kSoru);
        request.text = tr_(QStringLiteral("Bu yedekleme kaydını silmek istediğinizden emin misiniz?"));
        request.icon = PromptIcon::Question;
        request.buttons = {IdYes, IdNo};
        request.defaultButton = IdYes;
        if (TZbGenelCmp *g = m_services.genelCmp(); g && g->prompt().ask(request) == IdNo)
            throw SilentAbort();
        // Uses the stored name rather than the edited field, so deleting during an edit removes
        // the entry the file knows.
        m_deleteName = currentStoredName();
        // afterDelete acts only when this flag is set and clears it, so one delete is merged into
        // the file once.
        m_deletePending = true;
    };
    Yedek_T->afterDelete = [this](TDataSet &t) {
        if (!m_deletePending)
            return;
        m_deletePending = false;
        mergeDeleteRecord(t.fieldDefs(), jobFilePath(), m_deleteName);
        ListeAktar(true);
        // Reports the record that is current after the delete, or an empty name when the table is
        // now empty.
        emit jobStored(m_kind, t.isEmpty() ? QString() : t.fieldByName(kYedekAdi)->asString());
        applyScheduleRule();
        applyCleanupRule();
    };
}

// recNo is 1-based, so record 1 reads stored row 0; recNo 0 (no current record) gives an empty
// name.
QString TJobEditor::currentStoredName() const {
    const int row = Yedek_T->recNo() - 1;
    if (row < 0)
        return {};
    return Yedek_T->storedValue(row, Yedek_T->fieldByName(kYedekAdi)->index()).toString();
}

void TJobEditor::updateActions() {
    // When the actions follow the focus, all four are off unless a control bound to Yedek_T has
    // the focus.
    const bool reachable = !m_actionsFollowFocus || dataControlHasFocus();
    const bool editing = Yedek_T->isEditing();
    DataSetInsert1->setEnabled(reachable);
    DataSetPost1->setEnabled(reachable && editing);
    DataSetCancel1->setEnabled(reachable && editing);
    // Delete needs a record: either a non-empty table or a record being inserted, even into an
    // empty table.
    DataSetDelete1->setEnabled(reachable && (!Yedek_T->isEmpty() || editing));
}

void TJobEditor::setRecordActionsFollowFocus(bool follow) {
    // Calling again with the same value changes nothing, so focusChanged is never connected twice.
    if (follow == m_actionsFollowFocus)
        return;
    m_actionsFollowFocus = follow;
    // A record button with the focus would turn itself off: those buttons take none then (their
    // keys work from the data-aware controls).
    for (const char *name : {"BtnYeni", "BtnSil", "BtnKaydet", "BtnIptal"})
        if (auto *button = findChild<QPushButton *>(QLatin1String(name)))
            button->setFocusPolicy(follow ? Qt::NoFocus : Qt::TabFocus);
    // Every focus move in the application reruns updateActions; the destructor disconnects qApp
    // from the editor.
    if (follow)
        connect(qApp, &QApplication::focusChanged, this, &TJobEditor::updateActions);
    else
        disconnect(qApp, &QApplication::focusChanged, this, &TJobEditor::updateActions);
    updateActions();
}

bool TJobEditor::dataControlHasFocus() const {
    // The focused widget may be a part of a data-aware control (the line edit of a combo box).
    for (const QWidget *w = focusWidget(); w && w != this; w = w->parentWidget())
        for (const FieldDataLink *link : w->findChildren<FieldDataLink *>(Qt::FindDirectChildrenOnly))
            if (link->dataSet() == Yedek_T)
                return true;
    return false;
}

void TJobEditor::ListeAktar(bool Reload) {
    // Without a main table there is nothing to list.
    if (!mainTable())
        return;
    if (Reload)
        m_services.reloadTables();
    // The edit's text stays the field's value whatever the new group list holds.
    DBComboBox1->setItemsKeepingText(grupListesi(*mainTable(), false, m_services.translator()));
}

void TJobEditor::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Positioning and loading happen on the first show only; later shows leave both as they are.
    if (m_shown)
        return;
    m_shown = true;
    // Centred on the window that opened it, or on the screen; the size stays as it is now.
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    // A hidden owner gives no useful centre, so the primary screen is used instead.
    if (owner && owner->isVisible())
        move(owner->frameGeometry().center() - rect().center());
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // FormShow runs under the guard, so a failed load is reported instead of escaping the show
    // event.
    guarded([this] { FormShow(); });
}

void TJobEditor::FormShow() {
    setWindowTitle(m_services.caption());
    ListeAktar(false);
    // Loads the kind's job file into the editor's copy; the field links then refresh the controls.
    m_services.loadTable(*Yedek_T, jobFilePath());
    Yedek_T->first();
    // YeniKayit and AcilacakYedek are set by whoever opens the editor. A new record wins over a
    // named job, and the name is cleared once used so the next editor does not reopen it.
    if (::YeniKayit) {
        Yedek_T->append();
    } else if (!AcilacakYedek.isEmpty()) {
        Yedek_T->locate(kYedekAdi, AcilacakYedek);
        AcilacakYedek.clear();
    }
    if (QWidget *w = focusOnShow())
        w->setFocus(Qt::OtherFocusReason);
    updateActions(); // the focus may have moved while the window was not active
    // The rules follow the loaded record; applyChatRule is virtual, so the folder editor's zip
    // rule runs here.
    applyScheduleRule();
    applyCleanupRule();
    applyChatRule();
}

bool TJobEditor::Kaydet() {
    return guarded([this] {
        if (Yedek_T->isEditing())
            Yedek_T->post();
    });
}

void TJobEditor::YeniKayitEkle() {
    // insert runs afterInsert, which fills in the defaults for the new job.
    guarded([this] { Yedek_T->insert(); });
}

void TJobEditor::Sil() {
    guarded([this] {
        // Nothing to delete: the table is empty and no record is in progress.
        if (Yedek_T->isEmpty() && !Yedek_T->isEditing())
            return;
        // remove runs beforeDelete (the question) and afterDelete (the merge into the job file).
        Yedek_T->remove();
    });
}

void TJobEditor::IptalEt() {
    // cancel runs afterCancel, which reapplies the rules to the restored values.
    guarded([this] { Yedek_T->cancel(); });
}

void TJobEditor::SimdiYedekle() {
    guarded([this] {
        TZbGenelCmp *g = m_services.genelCmp();
        // A job must exist and be saved first, so the name sent is that of the saved record.
        g->MesajBilgiExit(Yedek_T->isEmpty(), tr_(QStringLiteral("Öncelikle yedek kaydı oluşturunuz.")), 1);
        g->MesajBilgiExit(Yedek_T->isEditing(), tr_(QStringLiteral("Öncelikle kaydı tamamlayınız.")), 1);
        m_services.startBackup(m_kind, Yedek_T->fieldByName(kYedekAdi)->asString(), true, false);
    });
}

void TJobEditor::applyScheduleRule() {
    const int i = RxDBComboBoxAralik->currentIndex();
    // Index 0 (hourly) hides the time and shows the cleanup box. Indexes 1 to 3 show a time of day
    // and hide the cleanup box. Index -1 (no value) hides both.
    const bool dayBased = i >= 1 && i <= 3;
    ZbDBTimeEdit1->setVisible(dayBased);
    Label6->setVisible(dayBased);
    sGroupBoxOtoSil->setVisible(i == 0);
    // Label1 switches between the two texts; its minimum width was set for the longer one.
    Label1->setText(tr_(i == 0 ? QStringLiteral("bir yedekle") : QStringLiteral("bir; saat")));
}

void TJobEditor::applyCleanupRule() {
    // Rule 0 deletes nothing and needs no X; a missing value (-1) hides X as well.
    const bool withNumber = RxDBComboBoxOtoSil->currentIndex() > 0;
    LabelX->setVisible(withNumber);
    DBEditX->setVisible(withNumber);
}

void TJobEditor::applyChatRule() {
    // The folder editor overrides this to tie the hand-over to zip.
    PanelMessenger->setVisible(CheckMessenger->isChecked());
}

void TJobEditor::browseFolder(TZbDBBtnEdit *edit, const QString &title) {
    guarded([&] {
        TField *field = edit->Field();
        // No field is bound, so there is nothing to browse for.
        if (!field)
            return;
        // Starts at the text on screen, which may be an unposted edit, and falls back to the
        // field's value.
        const QString start = edit->text().isEmpty() ? field->asString() : edit->text();
        const QString chosen = chooseFolder(this, title, start);
        // Cancelled, or the folder already stored: the record stays as it was (no edit starts).
        if (chosen.isEmpty() || chosen == field->asString())
            return;
        // Starts an edit only for a real change; the record is left in edit mode for the user to
        // save or cancel.
        if (!Yedek_T->isEditing())
            Yedek_T->edit();
        field->setAsString(chosen);
    });
}

void TJobEditor::reject() {
    guarded([this] {
        // The dialog closes when FormClose_DsKontrol returns true for Yedek_T, or when there is no
        // general component; otherwise it stays open.
        if (TZbGenelCmp *g = m_services.genelCmp(); !g || g->FormClose_DsKontrol(Yedek_T))
            QDialog::reject();
    });
}

} // namespace zb::backup
