#pragma once

#include "JobEditor.h"

namespace zb {
class TZbDBBtnEdit;
class TZbDBCustomEdit;
class TZbDBFileEdit;
} // namespace zb

namespace zb::backup {

// The Firebird job editor: user, password and database of the job. Its table keeps the fields in
// its own order, which is the key order of "FBBackup.BSD" after it stores a job.
class TK_FBYedeklemeF : public TJobEditor {
    Q_OBJECT
public:
    explicit TK_FBYedeklemeF(WindowServices &services, QWidget *parent = nullptr);

    TZbDBCustomEdit *EditUSER = nullptr;
    TZbDBCustomEdit *EditPAS = nullptr;
    TZbDBFileEdit *ZbDBFileEdit1 = nullptr; // KAYNAK_DOSYA
    TZbDBBtnEdit *ZbDBBtnEdit1 = nullptr;   // HEDEF_DIZIN
    TZbDBBtnEdit *ZbDBBtnEdit2 = nullptr;   // HEDEFDIZIN2

protected:
    QWidget *focusOnShow() const override;
};

} // namespace zb::backup
