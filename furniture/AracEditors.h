#pragma once

#include <QDialog>
#include <QPointer>

class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListWidget;

namespace zb {

class TZBFormHeader;
class ToolMenuEntries;
class TZbBtnEdit;
class TsBitBtnZB;
struct TAraclarItem;

// The list dialog of the tools-menu editor: every entry (fixed ones first), with adding, editing
// and removing of user entries. It works on the tools menu's entries directly; the menu saves
// them and rebuilds itself when the editor closes.
class TK_ZbAracMenuF : public QDialog {
    Q_OBJECT
public:
    explicit TK_ZbAracMenuF(ToolMenuEntries *araclar, QWidget *parent = nullptr);

    ToolMenuEntries *araclar() const { return m_araclar; }
    // Fills the list: translated captions of the fixed entries, then the user entries' captions.
    void ListeyiDoldur();
    void Kaldir();
    // "Ekle" (adding) and "Düzenle".
    void EkleDuzenle(bool adding);

    TZBFormHeader *ZBFormHeader1 = nullptr;
    QLabel *Label1 = nullptr;
    QListWidget *ListBox1 = nullptr;
    TsBitBtnZB *BtnEkle = nullptr;
    TsBitBtnZB *BtnKaldir = nullptr;
    TsBitBtnZB *BtnDuzenle = nullptr;
    TsBitBtnZB *BtnKapat = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void selectionChanged();
    bool isUserRow(int row) const;
    QString tr_(const QString &text) const;

    QPointer<ToolMenuEntries> m_araclar;
};

// The entry dialog: one entry's name, program path and shortcut. "Tamam" closes it only once
// the entry is valid and stored.
class TK_ZbAracEkleF : public QDialog {
    Q_OBJECT
public:
    TK_ZbAracEkleF(TK_ZbAracMenuF *listDialog, ToolMenuEntries *araclar, bool adding,
                   QWidget *parent = nullptr);

    bool adding() const { return m_adding; }
    // "Tamam": checks the fields and stores them; true when the dialog may close.
    bool Tamam();
    // The side button of EditYOL: picks a program through the file dialog.
    void ProgramSec();

    TZBFormHeader *ZBFormHeader1 = nullptr;
    QLineEdit *EditNAME = nullptr;
    TZbBtnEdit *EditYOL = nullptr;
    QKeySequenceEdit *HotKey1 = nullptr;
    TsBitBtnZB *BtnTamam = nullptr;
    TsBitBtnZB *BtnIptal = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString tr_(const QString &text) const;
    void message(const QString &text, QWidget *control);

    QPointer<TK_ZbAracMenuF> m_list;
    QPointer<ToolMenuEntries> m_araclar;
    bool m_adding = false;
    int m_row = -1;       // the list position being edited
    bool m_fixed = false; // it stands for a fixed entry
    int m_index = -1;     // its index in Sabitler or Tanimlar
    bool m_shownOnce = false;
};

} // namespace zb
