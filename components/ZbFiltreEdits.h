#pragma once

#include "FilterCode.h"
#include "ZbButtons.h"
#include "ZbCalcEdit.h"
#include "ZbDateEdit.h"
#include "ZbTimeEdit.h"

#include <QLabel>
#include <QPointer>
#include <QString>

namespace zb {

class TZbFiltreTimeEdit;

// Edits that turn what the user typed into one SQL condition of a list form's filter, in the
// Firebird dialect, beginning with " AND ". Each belongs to a filter group and gives its fragment
// only to a request for that group (case counts). When the content cannot be used (a piece that is
// not a whole number, a time out of range) the user is told and there is no fragment.

// Text or whole-number values, several in one edit separated by F_Ayirac.
class TZbFiltreEdit : public TZbBtnEdit {
    Q_OBJECT
    Q_PROPERTY(QString F_FieldName READ F_FieldName WRITE SetF_FieldName)
    Q_PROPERTY(zb::Filtre::TFilterType F_FilterType READ F_FilterType WRITE SetF_FilterType)
    Q_PROPERTY(bool F_Customized READ F_Customized WRITE SetF_Customized)
    Q_PROPERTY(QString F_FiltreGrubu READ F_FiltreGrubu WRITE SetF_FiltreGrubu)
    Q_PROPERTY(zb::Filtre::TFieldType F_FieldType READ F_FieldType WRITE SetF_FieldType)
    Q_PROPERTY(QChar F_Ayirac READ F_Ayirac WRITE SetF_Ayirac)
    Q_PROPERTY(QLabel *F_Label READ F_Label WRITE SetF_Label)
    Q_PROPERTY(QString F_Collate READ F_Collate WRITE SetF_Collate)
    Q_PROPERTY(QString F_SQLCode READ F_SQLCode WRITE SetF_SQLCode)
    Q_PROPERTY(zb::Filtre::TZBFSQLUpperType F_UpperType READ F_UpperType WRITE SetF_UpperType)
    Q_PROPERTY(zb::TZbFiltreEdit *SyncEdit READ SyncEdit WRITE SetSyncEdit)
    Q_PROPERTY(QString About READ About WRITE SetAbout)
public:
    explicit TZbFiltreEdit(QWidget *parent = nullptr);

    QString F_FieldName() const { return FFieldName; }
    void SetF_FieldName(const QString &value) { FFieldName = value; }
    Filtre::TFilterType F_FilterType() const { return FFilterType; }
    void SetF_FilterType(Filtre::TFilterType value) { FFilterType = value; }
    bool F_Customized() const { return FCustomized; }
    void SetF_Customized(bool value) { FCustomized = value; }
    QString F_FiltreGrubu() const { return FFiltreGrubu; }
    void SetF_FiltreGrubu(const QString &value) { FFiltreGrubu = value; }
    Filtre::TFieldType F_FieldType() const { return FFieldType; }
    void SetF_FieldType(Filtre::TFieldType value) { FFieldType = value; }
    QChar F_Ayirac() const { return FAyirac; }
    void SetF_Ayirac(QChar value) { FAyirac = value; }
    QLabel *F_Label() const { return FLabel; }
    void SetF_Label(QLabel *label) { FLabel = label; }
    QString F_Collate() const { return FCollate; }
    void SetF_Collate(const QString &value) { FCollate = value; }
    QString F_SQLCode() const { return FSQLCode; }
    void SetF_SQLCode(const QString &value) { FSQLCode = value; }
    Filtre::TZBFSQLUpperType F_UpperType() const { return FUpperType; }
    void SetF_UpperType(Filtre::TZBFSQLUpperType value) { FUpperType = value; }
    TZbFiltreEdit *SyncEdit() const { return FSyncEdit; }
    void SetSyncEdit(TZbFiltreEdit *edit) { FSyncEdit = edit; }
    QString About() const { return QStringLiteral("s1.03"); }
    void SetAbout(const QString &) {}
    Q_INVOKABLE QString GetTanim() const;

    // The fragment for the current text; FieldName, when not empty, names the column instead of
    // F_FieldName.
    Q_INVOKABLE QString GetFilterCode(const QString &FieldName, const QString &FiltreGrubu);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QString FFieldName;
    Filtre::TFilterType FFilterType = Filtre::ftEsit;
    bool FCustomized = false;
    QString FFiltreGrubu;
    Filtre::TFieldType FFieldType = Filtre::FtString;
    QChar FAyirac = u',';
    QPointer<QLabel> FLabel;
    QString FCollate;
    QString FSQLCode;
    Filtre::TZBFSQLUpperType FUpperType = Filtre::sutVTSART;
    QPointer<TZbFiltreEdit> FSyncEdit;
};

// A date, compared by day, or with the time of a linked time edit to the second.
class TZbFiltreDateEdit : public TsDateEdit {
    Q_OBJECT
    Q_PROPERTY(QString F_FieldName READ F_FieldName WRITE SetF_FieldName)
    Q_PROPERTY(zb::Filtre::TDateFilterType F_FilterType READ F_FilterType WRITE SetF_FilterType)
    Q_PROPERTY(bool F_Customized READ F_Customized WRITE SetF_Customized)
    Q_PROPERTY(QString F_FiltreGrubu READ F_FiltreGrubu WRITE SetF_FiltreGrubu)
    Q_PROPERTY(zb::TZbFiltreTimeEdit *F_ZbFltTimeEdit READ F_ZbFltTimeEdit WRITE SetF_ZbFltTimeEdit)
    Q_PROPERTY(QString About READ About WRITE SetAbout)
public:
    explicit TZbFiltreDateEdit(QWidget *parent = nullptr) : TsDateEdit(parent) {}

    QString F_FieldName() const { return FFieldName; }
    void SetF_FieldName(const QString &value) { FFieldName = value; }
    Filtre::TDateFilterType F_FilterType() const { return FFilterType; }
    void SetF_FilterType(Filtre::TDateFilterType value) { FFilterType = value; }
    bool F_Customized() const { return FCustomized; }
    void SetF_Customized(bool value) { FCustomized = value; }
    QString F_FiltreGrubu() const { return FFiltreGrubu; }
    void SetF_FiltreGrubu(const QString &value) { FFiltreGrubu = value; }
    TZbFiltreTimeEdit *F_ZbFltTimeEdit() const;
    void SetF_ZbFltTimeEdit(TZbFiltreTimeEdit *edit);
    QString About() const { return QStringLiteral("s1.02"); }
    void SetAbout(const QString &) {}
    Q_INVOKABLE QString GetTanim() const;

    Q_INVOKABLE QString GetFilterCode(const QString &FieldName, const QString &FiltreGrubu);

    // 0 = Firebird, 1 = MS SQL Server: the day-only form of the field and the time separator.
    qint16 DatabaseType = 0;

private:
    QString FFieldName;
    Filtre::TDateFilterType FFilterType = Filtre::dftEsit;
    bool FCustomized = false;
    QString FFiltreGrubu;
    QPointer<QObject> FTimeEdit;
};

// A number; an empty edit and 0 give no condition (0 is the starting value of a filter that asks
// for nothing).
class TZbFiltreCalcEdit : public TZbCalcEdit {
    Q_OBJECT
    Q_PROPERTY(QString F_FieldName READ F_FieldName WRITE SetF_FieldName)
    Q_PROPERTY(zb::Filtre::TDateFilterType F_FilterType READ F_FilterType WRITE SetF_FilterType)
    Q_PROPERTY(bool F_Customized READ F_Customized WRITE SetF_Customized)
    Q_PROPERTY(QString F_FiltreGrubu READ F_FiltreGrubu WRITE SetF_FiltreGrubu)
    Q_PROPERTY(QString About READ About WRITE SetAbout)
public:
    explicit TZbFiltreCalcEdit(QWidget *parent = nullptr) : TZbCalcEdit(parent) {}

    QString F_FieldName() const { return FFieldName; }
    void SetF_FieldName(const QString &value) { FFieldName = value; }
    Filtre::TDateFilterType F_FilterType() const { return FFilterType; }
    void SetF_FilterType(Filtre::TDateFilterType value) { FFilterType = value; }
    bool F_Customized() const { return FCustomized; }
    void SetF_Customized(bool value) { FCustomized = value; }
    QString F_FiltreGrubu() const { return FFiltreGrubu; }
    void SetF_FiltreGrubu(const QString &value) { FFiltreGrubu = value; }
    QString About() const { return QStringLiteral("s1.02"); }
    void SetAbout(const QString &) {}
    Q_INVOKABLE QString GetTanim() const;

    Q_INVOKABLE QString GetFilterCode(const QString &FieldName, const QString &FiltreGrubu);
    // F_FieldName, the comparison's operator and Value as given; F_FieldName alone for the
    // IS NULL comparisons.
    Q_INVOKABLE QString FiltreKoduBul(const QString &Value) const;

private:
    QString FFieldName;
    Filtre::TDateFilterType FFilterType = Filtre::dftEsit;
    bool FCustomized = false;
    QString FFiltreGrubu;
};

// A time of day, as a timestamp on 30.12.1899 or as a time alone. While linked to a date edit it
// gives no fragment of its own: the date edit carries the time.
class TZbFiltreTimeEdit : public TZbTimeEdit {
    Q_OBJECT
    Q_PROPERTY(QString F_FieldName READ F_FieldName WRITE SetF_FieldName)
    Q_PROPERTY(zb::Filtre::TDateFilterType F_FilterType READ F_FilterType WRITE SetF_FilterType)
    Q_PROPERTY(bool F_Customized READ F_Customized WRITE SetF_Customized)
    Q_PROPERTY(QString F_FiltreGrubu READ F_FiltreGrubu WRITE SetF_FiltreGrubu)
    Q_PROPERTY(zb::TZbFiltreDateEdit *F_ZbFltDateEdit READ F_ZbFltDateEdit WRITE SetF_ZbFltDateEdit)
    Q_PROPERTY(zb::Filtre::TFiltreDateType F_FieldType READ F_FieldType WRITE SetF_FieldType)
    Q_PROPERTY(QString About READ About WRITE SetAbout)
public:
    explicit TZbFiltreTimeEdit(QWidget *parent = nullptr) : TZbTimeEdit(parent) {}

    QString F_FieldName() const { return FFieldName; }
    void SetF_FieldName(const QString &value) { FFieldName = value; }
    Filtre::TDateFilterType F_FilterType() const { return FFilterType; }
    void SetF_FilterType(Filtre::TDateFilterType value) { FFilterType = value; }
    bool F_Customized() const { return FCustomized; }
    void SetF_Customized(bool value) { FCustomized = value; }
    QString F_FiltreGrubu() const { return FFiltreGrubu; }
    void SetF_FiltreGrubu(const QString &value) { FFiltreGrubu = value; }
    TZbFiltreDateEdit *F_ZbFltDateEdit() const { return FDateEdit; }
    void SetF_ZbFltDateEdit(TZbFiltreDateEdit *edit) { FDateEdit = edit; }
    Filtre::TFiltreDateType F_FieldType() const { return FFieldType; }
    void SetF_FieldType(Filtre::TFiltreDateType value) { FFieldType = value; }
    QString About() const { return QStringLiteral("s1.02"); }
    void SetAbout(const QString &) {}
    Q_INVOKABLE QString GetTanim() const;

    Q_INVOKABLE QString GetFilterCode(const QString &FieldName, const QString &FiltreGrubu);

    // The time value for a filter: 1.0 when empty; nullopt (after telling the user) when the text
    // is not a time of day.
    std::optional<double> filterTime();

    // 0 = Firebird, 1 = MS SQL Server: the time separator.
    qint16 DatabaseType = 0;

private:
    QString FFieldName;
    Filtre::TDateFilterType FFilterType = Filtre::dftEsit;
    bool FCustomized = false;
    QString FFiltreGrubu;
    QPointer<TZbFiltreDateEdit> FDateEdit;
    Filtre::TFiltreDateType FFieldType = Filtre::dtTimeStamp;
};

} // namespace zb
