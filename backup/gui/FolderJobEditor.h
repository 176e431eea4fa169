#pragma once

#include "JobEditor.h"

class QGroupBox;
class QPushButton;

namespace zb {
class TZbDBBtnEdit;
class TZbDBCustomEdit;
} // namespace zb

namespace zb::backup {

// The folder job editor: the source folder, the sub-folder and zip options with the zip password
// pair, and the ten file masks (edited in TK_DosyaTuruF). The chat hand-over is offered only for
// zip backups, since only an archive is handed over.
class TK_DosyaYedeklemeF : public TJobEditor {
    Q_OBJECT
public:
    explicit TK_DosyaYedeklemeF(WindowServices &services, QWidget *parent = nullptr);

    TZbDBBtnEdit *ZbDBBtnEdit1 = nullptr; // KAYNAK_DIZIN
    TZbDBBtnEdit *ZbDBBtnEdit2 = nullptr; // HEDEF_DIZIN
    TZbDBBtnEdit *ZbDBBtnEdit3 = nullptr; // HEDEFDIZIN2
    TJobDBCheckBox *CheckALTDZ = nullptr;
    TJobDBCheckBox *CheckZIP = nullptr;
    QGroupBox *GroupZIP = nullptr;
    TZbDBCustomEdit *EditPWD1 = nullptr;
    TZbDBCustomEdit *EditPWD2 = nullptr;
    QPushButton *BtnDosyaTurleri = nullptr; // "Yedeklenecek Dosyalar"

    // Opens the file-mask editor on the current record.
    void DosyaTurleriAc();

    void applyChatRule() override;
};

// The file-mask editor: ten masks of the folder editor's current record. Closing it with every
// mask empty puts "*.*" into the first one.
class TK_DosyaTuruF : public QDialog {
    Q_OBJECT
public:
    explicit TK_DosyaTuruF(TK_DosyaYedeklemeF *editor);

    QList<TZbDBCustomEdit *> masks() const { return m_masks; }
    QPushButton *BtnKapat = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TK_DosyaYedeklemeF *m_editor;
    QList<TZbDBCustomEdit *> m_masks;
};

} // namespace zb::backup
