// The file-backed language lookup and the form translator, on real language files and real widgets.
#include "FileSearch.h"
#include "QtPrinters.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using zb::TFileSearch;

namespace {

// Stands in for the dialogs' title header: an object with a Title text.
class TitleHeader : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ title WRITE setTitle)
public:
    using QObject::QObject;
    QString title() const { return m_title; }
    // This is virtual so FailingHeader can refuse a second change; the property's WRITE accessor
    // dispatches here, so the override applies when the translator sets Title.
    virtual void setTitle(const QString &title) { m_title = title; }

private:
    QString m_title;
};

// A header whose title can be set once; any later change throws, standing for a component whose
// property write fails during translation.
class FailingHeader : public TitleHeader {
    Q_OBJECT
public:
    using TitleHeader::TitleHeader;
    void setTitle(const QString &title) override {
        // The first set starts from an empty title and passes, so the test can give the header its
        // Turkish caption before translation.
        if (!this->title().isEmpty())
            throw std::runtime_error("title cannot change");
        TitleHeader::setTitle(title);
    }
};

class FileSearchTest : public ::testing::Test {
protected:
    // Writes the bytes into the test folder and returns the path. The QFile closes as the function
    // returns, so the data is on disk before the caller reads it. Reusing a name overwrites the
    // file.
    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A language file in UTF-8 with CR LF line ends.
    QString writeLng(const QString &name, const QStringList &lines) {
        // Each line gets CR LF, the last one included, and the text is stored as UTF-8 without a
        // byte-order mark.
        QString text;
        for (const QString &line : lines)
            text += line + QStringLiteral("\r\n");
        return writeFile(name, text.toUtf8());
    }

    // Each test gets its own folder for language files, removed with the fixture.
    QTemporaryDir dir;
};

} // namespace

TEST_F(FileSearchTest, ReadsLanguageFilesWithEveryLineEnd) {
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const QByteArray bom("\xEF\xBB\xBF");
    // The same three entries are spelled five ways: CR LF, LF alone or CR alone, with and without
    // a byte-order mark, and with or without a final line end.
    const std::vector<Case> cases = {
        {"CR LF", QStringLiteral("Kaydet=Save\r\nSil=Delete\r\nİptal=Cancel\r\n").toUtf8()},
        {"CR LF with byte-order mark",
         bom + QStringLiteral("Kaydet=Save\r\nSil=Delete\r\nİptal=Cancel\r\n").toUtf8()},
        {"LF only", QStringLiteral("Kaydet=Save\nSil=Delete\nİptal=Cancel\n").toUtf8()},
        {"CR only", QStringLiteral("Kaydet=Save\rSil=Delete\rİptal=Cancel").toUtf8()},
        {"CR only with byte-order mark",
         bom + QStringLiteral("Kaydet=Save\rSil=Delete\rİptal=Cancel\r").toUtf8()},
    };
    for (const Case &c : cases) {
        TFileSearch search;
        // Each case overwrites English.lng and a fresh TFileSearch reads it, so nothing carries
        // over between cases.
        search.setFilename(writeFile(QStringLiteral("English.lng"), c.bytes));
        // Every line ends with CR LF once the file is read, whatever it used.
        EXPECT_EQ(search.data(), QStringLiteral("Kaydet=Save\r\nSil=Delete\r\nİptal=Cancel\r\n")) << c.name;
        EXPECT_EQ(search.Find(QStringLiteral("Kaydet"), true), QStringLiteral("Save")) << c.name;
        EXPECT_EQ(search.Find(QStringLiteral("Sil"), true), QStringLiteral("Delete")) << c.name;
        EXPECT_EQ(search.Find(QStringLiteral("İptal"), true), QStringLiteral("Cancel")) << c.name;
        // A key with no entry comes back unchanged rather than empty.
        EXPECT_EQ(search.Find(QStringLiteral("Yok"), true), QStringLiteral("Yok")) << c.name;
    }
}

TEST_F(FileSearchTest, LookupsFollowTheLanguageFileEntries) {
    // The entries cover a lower-case key, a non-ASCII first letter, an empty value, trailing
    // spaces in a value and a repeated key.
    const QString path =
        writeLng(QStringLiteral("English.lng"),
                 {QStringLiteral("kaydet=Save"), QStringLiteral("İptal=Cancel"), QStringLiteral("Sil="),
                  QStringLiteral("Kapat=Close  "), QStringLiteral("Yeni=New"), QStringLiteral("Yeni=Fresh")});
    TFileSearch search;
    // With case-blind lookup, KAYDET still finds kaydet, but iptal misses İptal while İPTAL finds
    // it: only A-Z letters fold, and i and İ stay different letters.
    search.setCaseSensitive(false);
    search.setFilename(path);
    struct Case {
        QString key;
        QString expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Kaydet"), QStringLiteral("Save")},
        {QStringLiteral("KAYDET"), QStringLiteral("Save")},
        {QStringLiteral("iptal"), QStringLiteral("iptal")},
        {QStringLiteral("İPTAL"), QStringLiteral("Cancel")},
        {QStringLiteral("Sil"), QStringLiteral("Sil")},
        {QStringLiteral("Kapat"), QStringLiteral("Close  ")},
        {QStringLiteral("Yeni"), QStringLiteral("New")},
    };
    // An empty value (Sil) gives the key back, trailing spaces in a value are kept, and the first
    // of the two Yeni lines wins.
    for (const Case &c : cases)
        EXPECT_EQ(search.Find(c.key, true), c.expected) << c.key.toStdString();
}

TEST_F(FileSearchTest, MissingOrUnnamedFileLeavesEveryKeyUntranslated) {
    const QString path = writeLng(QStringLiteral("English.lng"), {QStringLiteral("Kaydet=Save")});
    TFileSearch search;
    // A file is loaded first, so that the switch to a missing file can be seen to drop its
    // entries.
    search.setFilename(path);
    ASSERT_EQ(search.Find(QStringLiteral("Kaydet"), true), QStringLiteral("Save"));

    const QString missing = dir.filePath(QStringLiteral("Yok.lng"));
    // A missing file keeps its name but empties the data, so every key comes back as given.
    search.setFilename(missing);
    EXPECT_EQ(search.filename(), missing);
    EXPECT_EQ(search.Find(QStringLiteral("Kaydet"), true), QStringLiteral("Kaydet"));
    EXPECT_TRUE(search.data().isEmpty());

    search.setFilename(path);
    EXPECT_EQ(search.Find(QStringLiteral("Kaydet"), true), QStringLiteral("Save"));
    // An empty name, and likewise a folder's name, leave every lookup untranslated even after a
    // good file was loaded.
    search.setFilename(QString());
    EXPECT_EQ(search.Find(QStringLiteral("Kaydet"), true), QStringLiteral("Kaydet"));
    search.setFilename(dir.path()); // a folder is not a language file
    EXPECT_EQ(search.Find(QStringLiteral("Kaydet"), true), QStringLiteral("Kaydet"));
}

TEST_F(FileSearchTest, AboutIsFixedAndIdentificationHasThreeLines) {
    TFileSearch search;
    // The property write is accepted, yet About keeps reading s1.01.
    EXPECT_TRUE(search.setProperty("About", QStringLiteral("s9.99")));
    EXPECT_EQ(search.property("About").toString(), QStringLiteral("s1.01"));
    // GetTanim's text splits on CR LF into three parts; with no font set, the character set reads
    // 1 and the font name is empty.
    EXPECT_EQ(search.GetTanim().split(QStringLiteral("\r\n")).size(), 3);
    EXPECT_EQ(search.lngFontCharSet(), 1);
    EXPECT_TRUE(search.lngFontName().isEmpty());
}

// Captions are looked up through the key encoding and the value decoded.
TEST_F(FileSearchTest, TranslatesCaptionsThroughTheKeyEncoding) {
    struct Case {
        const char *name;
        QString caption;
        QStringList lines;
        QString expected;
    };
    // Before lookup a caption loses its &, and =, ' and line breaks become ^E, ^T and ^M; a found
    // value is decoded the same way. For example, Dosya'yı aç is looked up as Dosya^Tyı aç.
    // Without an entry the caption stays, minus its &, and the line A=B=Wrong cannot match the
    // caption A=B because that caption's key is A^EB.
    const std::vector<Case> cases = {
        {"accelerator lost without entry",
         QStringLiteral("&Kaydet"),
         {QStringLiteral("Sil=Delete")},
         QStringLiteral("Kaydet")},
        {"accelerator from the value",
         QStringLiteral("&Kaydet"),
         {QStringLiteral("Kaydet=&Save")},
         QStringLiteral("&Save")},
        {"equals sign encoded in the key",
         QStringLiteral("A=B"),
         {QStringLiteral("A^EB=Equal")},
         QStringLiteral("Equal")},
        {"equals sign kept without entry",
         QStringLiteral("A=B"),
         {QStringLiteral("A=B=Wrong")},
         QStringLiteral("A=B")},
        {"quote encoded in the key",
         QStringLiteral("Dosya'yı aç"),
         {QStringLiteral("Dosya^Tyı aç=Open the file")},
         QStringLiteral("Open the file")},
        {"line break encoded and decoded",
         QStringLiteral("Satır 1\nSatır 2"),
         {QStringLiteral("Satır 1^MSatır 2=Line 1^MLine 2")},
         QStringLiteral("Line 1\nLine 2")},
        {"escapes decoded in the value",
         QStringLiteral("Eşit"),
         {QStringLiteral("Eşit=it^Ts a^Eb")},
         QStringLiteral("it's a=b")},
        {"empty value leaves the caption",
         QStringLiteral("&Kaydet"),
         {QStringLiteral("Kaydet=")},
         QStringLiteral("Kaydet")},
    };
    for (const Case &c : cases) {
        TFileSearch search;
        search.setFilename(writeLng(QStringLiteral("English.lng"), c.lines));
        // The label, button and action are children of the form, so one DilDosyasiYukle call on
        // the form reaches all three.
        QWidget form;
        auto *label = new QLabel(c.caption, &form);
        auto *button = new QPushButton(c.caption, &form);
        auto *action = new QAction(c.caption, &form);
        search.DilDosyasiYukle(&form);
        EXPECT_EQ(label->text(), c.expected) << c.name;
        EXPECT_EQ(button->text(), c.expected) << c.name;
        EXPECT_EQ(action->text(), c.expected) << c.name;
    }
}

TEST_F(FileSearchTest, ComboBoxesKeepTheirSelection) {
    TFileSearch search;
    // A=B=Equal is an entry for the raw item text A=B, since combo items are not key-encoded.
    search.setFilename(writeLng(QStringLiteral("English.lng"),
                                {QStringLiteral("Günlük=Daily"), QStringLiteral("Haftalık=Weekly"),
                                 QStringLiteral("Aylık=Monthly"), QStringLiteral("A=B=Equal")}));
    QWidget form;
    const QStringList items = {QStringLiteral("Günlük"), QStringLiteral("Haftalık"), QStringLiteral("Aylık"),
                               QStringLiteral("A=B"), QStringLiteral("&Kaydet")};
    auto *selected = new QComboBox(&form);
    selected->addItems(items);
    // One box has a selection and the other has none, to show that rewriting the items keeps each
    // current index as it was, -1 included.
    selected->setCurrentIndex(2);
    auto *unselected = new QComboBox(&form);
    unselected->addItems(items);
    unselected->setCurrentIndex(-1);

    search.DilDosyasiYukle(&form);

    // Items are looked up as they stand: no key encoding, no "&" removal.
    const QStringList expected = {QStringLiteral("Daily"), QStringLiteral("Weekly"),
                                  QStringLiteral("Monthly"), QStringLiteral("Equal"),
                                  QStringLiteral("&Kaydet")};
    for (QComboBox *combo : {selected, unselected}) {
        QStringList texts;
        // Every item is translated in both boxes, and &Kaydet stays because items keep their & and
        // no key carries one.
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        EXPECT_EQ(texts, expected);
    }
    EXPECT_EQ(selected->currentIndex(), 2);
    EXPECT_EQ(selected->currentText(), QStringLiteral("Monthly"));
    EXPECT_EQ(unselected->currentIndex(), -1);
}

// The Turkish file with an empty override list only touches combo boxes.
TEST_F(FileSearchTest, RestrictedModeTranslatesOnlyComboBoxes) {
    // The override list is either not set at all, set empty, or set with one entry.
    enum class List { None, Empty, Filled };
    struct Case {
        const char *name;
        QString fileName;
        List list;
        bool restricted;
    };
    // Restricted mode needs the file name türkçe.lng, matched with A-Z folding only (T folds, Ü
    // does not), together with an empty override list; any other mix translates the button as
    // well.
    const std::vector<Case> cases = {
        {"türkçe.lng with empty list", QStringLiteral("türkçe.lng"), List::Empty, true},
        {"capital T folds", QStringLiteral("Türkçe.lng"), List::Empty, true},
        {"capital Ü does not fold", QStringLiteral("TÜRKÇE.LNG"), List::Empty, false},
        {"no override list", QStringLiteral("türkçe.lng"), List::None, false},
        {"filled override list", QStringLiteral("türkçe.lng"), List::Filled, false},
        {"another language", QStringLiteral("english.lng"), List::Empty, false},
    };
    for (const Case &c : cases) {
        TFileSearch search;
        search.setFilename(
            writeLng(c.fileName, {QStringLiteral("Günlük=Her gün"), QStringLiteral("Kaydet=Sakla")}));
        // SList_LangCust holds a pointer to this list, so the list must outlive the
        // DilDosyasiYukle call below.
        QStringList overrides;
        if (c.list == List::Filled)
            overrides << QStringLiteral("Başka=Diğer");
        if (c.list != List::None)
            search.SList_LangCust = &overrides;

        QWidget form;
        auto *combo = new QComboBox(&form);
        combo->addItem(QStringLiteral("Günlük"));
        auto *button = new QPushButton(QStringLiteral("&Kaydet"), &form);
        search.DilDosyasiYukle(&form);

        // The combo box item is translated in every case; only the button tells restricted mode
        // apart.
        EXPECT_EQ(combo->itemText(0), QStringLiteral("Her gün")) << c.name;
        EXPECT_EQ(button->text(), c.restricted ? QStringLiteral("&Kaydet") : QStringLiteral("Sakla"))
            << c.name;
    }
}

TEST_F(FileSearchTest, OverrideListAppliesToFormTexts) {
    TFileSearch search;
    search.setFilename(writeLng(QStringLiteral("English.lng"), {QStringLiteral("Kaydet=Save")}));
    // Override keys are matched case-blind against the text after the file lookup. &Kaydet becomes
    // Save through the file and then Store through SAVE. Sil has no file entry and is replaced
    // directly.
    QStringList overrides = {QStringLiteral("SAVE=Store"), QStringLiteral("Sil=Remove")};
    search.SList_LangCust = &overrides;
    QWidget form;
    auto *save = new QPushButton(QStringLiteral("&Kaydet"), &form);
    auto *remove = new QPushButton(QStringLiteral("Sil"), &form);
    search.DilDosyasiYukle(&form);
    EXPECT_EQ(save->text(), QStringLiteral("Store"));
    EXPECT_EQ(remove->text(), QStringLiteral("Remove"));
}

// A whole form from one language file: every kind of text, each translated exactly once.
TEST_F(FileSearchTest, TranslatesARealForm) {
    // The "WRONG" lines catch a text that is looked up a second time after its translation.
    const QStringList lines = {
        QStringLiteral("; ZEMBRAKO English"),
        QStringLiteral("Dosya Yedekleme=File Backup"),
        QStringLiteral("Dosya=&File"),
        QStringLiteral("Kaydet=&Save"),
        QStringLiteral("Kaydet^Ti çalıştır=Run the save"),
        QStringLiteral("Çıkış=E&xit"),
        QStringLiteral("Kaynak klasör:=Source &folder:"),
        QStringLiteral("Değişiklikleri kaydet=Save the changes"),
        QStringLiteral("Zamanlama=Schedule"),
        QStringLiteral("Etkin=Enabled"),
        QStringLiteral("Günlük=Daily"),
        QStringLiteral("Haftalık=Weekly"),
        QStringLiteral("Dosya Adı=File name"),
        QStringLiteral("Boyut=Size"),
        QStringLiteral("Tarih=Date"),
        QStringLiteral("Durum=Status"),
        QStringLiteral("Ad=Name"),
        QStringLiteral("Tür=Type"),
        QStringLiteral("Klasörler=Folders"),
        QStringLiteral("Belgeler=Documents"),
        QStringLiteral("Klasör=Folder"),
        QStringLiteral("Açıklama satırı^Mİkinci satır=Description line^MSecond line"),
        QStringLiteral("Genel=&General"),
        QStringLiteral("Hedef=Target"),
        QStringLiteral("Hazır=Ready"),
        QStringLiteral("Bağlı=Connected"),
        QStringLiteral("Sekme ipucu=Tab hint"),
        QStringLiteral("Save=WRONG"),
        QStringLiteral("File Backup=WRONG"),
        QStringLiteral("File=WRONG"),
        QStringLiteral("Ready=WRONG"),
        QStringLiteral("Connected=WRONG"),
        QStringLiteral("Daily=WRONG"),
        QStringLiteral("Schedule=WRONG"),
        QStringLiteral("Status=WRONG"),
    };
    TFileSearch search;
    // The lookup is case-blind, so a WRONG line would match a translated text in any case if it
    // were looked up a second time.
    search.setCaseSensitive(false);
    search.setFilename(writeLng(QStringLiteral("English.lng"), lines));

    QWidget form;
    form.setObjectName(QStringLiteral("TK_YedeklemeF"));
    // The window title has an entry but stays as set, as checked below; the header's Title
    // property is the one translated.
    form.setWindowTitle(QStringLiteral("Dosya Yedekleme"));
    auto *layout = new QVBoxLayout(&form);

    auto *menuBar = new QMenuBar(&form);
    QMenu *fileMenu = menuBar->addMenu(QStringLiteral("&Dosya"));
    QAction *saveAction = fileMenu->addAction(QStringLiteral("&Kaydet"));
    saveAction->setToolTip(QStringLiteral("Kaydet'i çalıştır"));
    // The exit action has no parent in the form and is owned by the unique_ptr. The translator
    // reaches it only through the menu that shows it.
    auto exitAction =
        std::make_unique<QAction>(QStringLiteral("Çıkış")); // owned elsewhere, shown in the menu
    fileMenu->addAction(exitAction.get());

    auto *header = new TitleHeader(&form);
    header->setTitle(QStringLiteral("Dosya Yedekleme"));

    // These widgets have no parent yet; adding them to the form's layout below makes them the
    // form's children, which is where the translator finds them.
    auto *label = new QLabel(QStringLiteral("Kaynak &klasör:"));
    // A line edit holds user data, so its text is left alone even though Kaydet has an entry.
    auto *edit = new QLineEdit(QStringLiteral("Kaydet"));
    label->setBuddy(edit);
    auto *save = new QPushButton(QStringLiteral("&Kaydet"));
    save->setToolTip(QStringLiteral("Değişiklikleri kaydet"));
    auto *group = new QGroupBox(QStringLiteral("Zamanlama"));
    auto *enabled = new QCheckBox(QStringLiteral("Etkin"), group);
    auto *period = new QComboBox(group);
    period->addItems({QStringLiteral("Günlük"), QStringLiteral("Haftalık")});
    period->setCurrentIndex(1);
    for (QWidget *w : std::initializer_list<QWidget *>{label, edit, save, group})
        layout->addWidget(w);

    auto *table = new QTableWidget(0, 2);
    table->setHorizontalHeaderLabels({QStringLiteral("Dosya Adı"), QStringLiteral("Boyut")});
    layout->addWidget(table);
    // The model is a child of the form and serves two views. Its header titles must be translated
    // once only, or Status would turn into WRONG.
    auto *model = new QStandardItemModel(0, 2, &form);
    model->setHorizontalHeaderLabels({QStringLiteral("Tarih"), QStringLiteral("Durum")});
    auto *view = new QTableView;
    view->setModel(model);
    auto *secondView = new QTableView; // shares the model: its titles must not be looked up twice
    secondView->setModel(model);
    layout->addWidget(view);
    layout->addWidget(secondView);

    auto *tree = new QTreeWidget;
    tree->setHeaderLabels({QStringLiteral("Ad"), QStringLiteral("Tür")});
    // Both columns of every tree item are translated, nested items included.
    auto *folders = new QTreeWidgetItem(tree, {QStringLiteral("Klasörler"), QStringLiteral("Klasör")});
    auto *documents = new QTreeWidgetItem(folders, {QStringLiteral("Belgeler"), QStringLiteral("Klasör")});
    layout->addWidget(tree);

    // For the lookup the memo's line break is encoded as ^M, which matches the file's single entry
    // for both lines.
    auto *memo = new QPlainTextEdit(QStringLiteral("Açıklama satırı\nİkinci satır"));
    layout->addWidget(memo);

    auto *tabs = new QTabWidget;
    auto *generalPage = new QWidget;
    auto *target = new QLabel(QStringLiteral("Hedef"), generalPage);
    generalPage->setToolTip(QStringLiteral("Sekme ipucu"));
    // A tab title loses its & for the lookup and keeps the & from the value; Gelişmiş has no entry
    // and stays.
    tabs->addTab(generalPage, QStringLiteral("&Genel"));
    tabs->addTab(new QWidget, QStringLiteral("Gelişmiş"));
    layout->addWidget(tabs);

    auto *status = new QStatusBar;
    status->showMessage(QStringLiteral("Hazır"));
    auto *connection = new QLabel(QStringLiteral("Bağlı"));
    // This panel text is looked up as it stands, with its &, so the Durum entry does not match it.
    auto *state = new QLabel(QStringLiteral("&Durum"));
    status->addWidget(connection);
    status->addPermanentWidget(state);
    layout->addWidget(status);

    search.DilDosyasiYukle(&form);

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Dosya Yedekleme"));
    EXPECT_EQ(header->title(), QStringLiteral("File Backup"));
    EXPECT_EQ(fileMenu->title(), QStringLiteral("&File"));
    EXPECT_EQ(saveAction->text(), QStringLiteral("&Save"));
    EXPECT_EQ(saveAction->toolTip(), QStringLiteral("Run the save"));
    EXPECT_EQ(exitAction->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(label->text(), QStringLiteral("Source &folder:"));
    EXPECT_EQ(edit->text(), QStringLiteral("Kaydet")); // user data
    EXPECT_EQ(save->text(), QStringLiteral("&Save"));
    EXPECT_EQ(save->toolTip(), QStringLiteral("Save the changes"));
    EXPECT_EQ(group->title(), QStringLiteral("Schedule"));
    EXPECT_EQ(enabled->text(), QStringLiteral("Enabled"));
    EXPECT_EQ(period->itemText(0), QStringLiteral("Daily"));
    EXPECT_EQ(period->itemText(1), QStringLiteral("Weekly"));
    EXPECT_EQ(period->currentIndex(), 1);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("File name"));
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("Size"));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Date"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Status"));
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("Type"));
    EXPECT_EQ(folders->text(0), QStringLiteral("Folders"));
    EXPECT_EQ(folders->text(1), QStringLiteral("Folder"));
    EXPECT_EQ(documents->text(0), QStringLiteral("Documents"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Description line\nSecond line"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("&General"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Gelişmiş"));
    EXPECT_EQ(generalPage->toolTip(), QStringLiteral("Tab hint"));
    EXPECT_EQ(target->text(), QStringLiteral("Target"));
    EXPECT_EQ(status->currentMessage(), QStringLiteral("Ready"));
    EXPECT_EQ(connection->text(), QStringLiteral("Connected"));
    EXPECT_EQ(state->text(), QStringLiteral("&Durum")); // a panel text is looked up as it stands
}

TEST_F(FileSearchTest, MemoTextGoesThroughTheEscapes) {
    TFileSearch search; // no language file: every lookup gives its key back
    QWidget form;
    // With no file, each memo line is still encoded, looked up and decoded. The & is dropped and
    // ^E becomes =, which gives it's = one.
    auto *memo = new QPlainTextEdit(QStringLiteral("it's ^E &one\nsecond"), &form);
    search.DilDosyasiYukle(&form);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("it's = one\nsecond"));
}

TEST_F(FileSearchTest, AFailingComponentLeavesTheOthersTranslated) {
    TFileSearch search;
    search.setFilename(writeLng(QStringLiteral("English.lng"), {QStringLiteral("Dosya Yedekleme=File Backup"),
                                                                QStringLiteral("Kaydet=Save")}));
    QWidget form;
    // The failing header already holds a title, so the translator's write to it throws. Its title
    // must stay, and the header and button beside it must still be translated.
    auto *failing = new FailingHeader(&form);
    failing->setTitle(QStringLiteral("Dosya Yedekleme"));
    auto *header = new TitleHeader(&form);
    header->setTitle(QStringLiteral("Dosya Yedekleme"));
    auto *button = new QPushButton(QStringLiteral("Kaydet"), &form);
    search.DilDosyasiYukle(&form);
    EXPECT_EQ(failing->title(), QStringLiteral("Dosya Yedekleme"));
    EXPECT_EQ(header->title(), QStringLiteral("File Backup"));
    EXPECT_EQ(button->text(), QStringLiteral("Save"));
}

TEST_F(FileSearchTest, LanguageFontReachesWidgetsActionsAndGridTitles) {
    const QString family = QStringLiteral("DejaVu Serif");
    TFileSearch search;
    search.setFilename(writeLng(QStringLiteral("English.lng"), {QStringLiteral("Boyut=Size")}));
    QWidget form;
    auto *label = new QLabel(QStringLiteral("Etiket"), &form);
    auto *action = new QAction(QStringLiteral("Eylem"), &form);
    auto *table = new QTableWidget(0, 1, &form);
    table->setHorizontalHeaderLabels({QStringLiteral("Boyut")});

    // No font name and the default character set: fonts stay as they are.
    search.DilDosyasiYukle(&form);
    EXPECT_FALSE(label->testAttribute(Qt::WA_SetFont));

    search.setLngFontName(family);
    // A second pass with a font name sets that family on widgets, actions and table header items,
    // and translation still applies.
    search.DilDosyasiYukle(&form);
    EXPECT_EQ(label->font().family(), family);
    EXPECT_EQ(table->font().family(), family);
    EXPECT_EQ(action->font().family(), family);
    EXPECT_EQ(table->horizontalHeaderItem(0)->font().family(), family);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("Size"));
}

TEST_F(FileSearchTest, FormTranslationIsInvokableByName) {
    TFileSearch search;
    search.setFilename(writeLng(QStringLiteral("English.lng"), {QStringLiteral("Kaydet=Save")}));
    QWidget form;
    auto *button = new QPushButton(QStringLiteral("&Kaydet"), &form);
    // invokeMethod returns true only when the meta-object has a method of that name taking a
    // QObject pointer, so DilDosyasiYukle can be reached by name.
    EXPECT_TRUE(
        QMetaObject::invokeMethod(&search, "DilDosyasiYukle", Qt::DirectConnection, Q_ARG(QObject *, &form)));
    EXPECT_EQ(button->text(), QStringLiteral("Save"));
}

#include "FileSearch_test.moc"
