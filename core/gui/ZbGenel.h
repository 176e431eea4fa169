#pragma once

#include "DataSet.h"
#include "GenelTypes.h"
#include "LanguageSearch.h"
#include "Prompt.h"
#include "SqlServerDiscovery.h"
#include "ZbAdQuery.h"
#include "ZbConnection.h"

#include <QDateTime>
#include <QEvent>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

class QComboBox;
class QTimer;
class QWidget;

namespace zb {

class TBaseSearch;

// Message 5143: asks the general component to call a slot of a live object with the component as
// its argument. The event names the object and the slot; nothing is taken from raw addresses, and
// an event whose object is gone does nothing.
class RunCallbackEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 5143);
    RunCallbackEvent(QObject *targetObject, QByteArray slotName)
        : QEvent(kType), target(targetObject), slot(std::move(slotName)) {}
    QPointer<QObject> target;
    QByteArray slot;
};

// Message 5144: opens the settings dialog ("Customize") of the skin manager the event names.
class CustomizeSkinEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 5144);
    explicit CustomizeSkinEvent(QObject *manager) : QEvent(kType), skinManager(manager) {}
    QPointer<QObject> skinManager;
};

// The general component every form uses: translation, messages, program folders, job-table files
// and data-set checks. The program creates one and keeps it in GenelCmp.
class TZbGenelCmp : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString About READ About WRITE setAbout)
public:
    static inline const QString kBilgi = QStringLiteral("Bilgi");
    static inline const QString kSoru = QStringLiteral("Soru");
    static inline const QString kKayitSilSoru =
        QStringLiteral("Bu kaydı silmek istediğinizden emin misiniz?");
    static inline const QString kDegisiklikSoru =
        QStringLiteral("Kart üzerindeki değişiklikleri kaydetmek ister misiniz?");

    explicit TZbGenelCmp(QObject *owner = nullptr);
    ~TZbGenelCmp() override;

    QString About() const { return QStringLiteral("s1.01"); }
    void setAbout(const QString &) {}

    // The hidden receiver of messages 5143/5144: the component itself.
    QObject *Handle() { return this; }

    // Published properties.
    TDatabaseType DatabaseType() const { return FDatabaseType; }
    void setDatabaseType(TDatabaseType t) { FDatabaseType = t; }
    QString DBUserName() const { return FDBUserName; }
    void setDBUserName(const QString &v) { FDBUserName = v; }
    QString DBPassword() const { return FDBPassword; }
    void setDBPassword(const QString &v) { FDBPassword = v; }
    QString DBCharSet() const { return FDBCharSet; }
    void setDBCharSet(const QString &v) { FDBCharSet = v; }
    QString DBCollate() const { return FDBCollate; }
    void setDBCollate(const QString &v) { FDBCollate = v; }
    bool DBIsUnicode() const { return FDBIsUnicode; }
    void setDBIsUnicode(bool v);
    QString DBServer() const { return FDBServer; }
    void setDBServer(const QString &v) { FDBServer = v; }
    QObject *DBNavigator16() const { return FDBNavigator16; }
    void setDBNavigator16(QObject *v) { FDBNavigator16 = v; }
    QObject *DBNavigator32() const { return FDBNavigator32; }
    void setDBNavigator32(QObject *v) { FDBNavigator32 = v; }
    TBaseSearch *FileSearch() const { return FFileSearch; }
    void setFileSearch(TBaseSearch *v) { FFileSearch = v; }
    bool Yetkili() const { return FYetkili; }
    void setYetkili(bool v) { FYetkili = v; }
    bool YetkiliDuzeyi() const { return FYetkiliDuzeyi; }
    void setYetkiliDuzeyi(bool v) { FYetkiliDuzeyi = v; }
    quint16 Cevap() const { return FCevap; }
    void setCevap(quint16 v) { FCevap = v; }
    bool SoruSor() const { return FSoruSor; }
    void setSoruSor(bool v) { FSoruSor = v; }
    QObject *BalloonHint() const { return FBalloonHint; }
    void setBalloonHint(QObject *v) { FBalloonHint = v; }
    quint16 MesajTipi() const { return FMesajTipi; }
    void setMesajTipi(quint16 v) { FMesajTipi = v; }

    void SetComponent(QObject *BalloonHintA, TBaseSearch *FileSearchA, QObject *DBNavigator16A,
                      QObject *DBNavigator32A, QObject *MasterDBA, QWidget *AFiltreForm,
                      QObject *AOzelAlanQuery);

    // The prompt every message goes through; the message-box prompt unless another is installed.
    Prompt &prompt();
    void setPrompt(std::unique_ptr<Prompt> prompt);
    static QString applicationTitle();

    // Translation.
    QString _(const QString &Value) const;
    static QString EncodeLineBreak(const QString &Value, const QString &Seperator);
    static QString DecodeLineBreak(const QString &Value, const QString &Seperator);
    static QString AccellTemizle(const QString &MenuCaption);
    void ControlDilYukle(QObject *Control);

    // Messages. The caller translates the text first.
    void MesajBilgi(const QString &Mesaj, quint16 MesajTipiA = 0, QWidget *Control = nullptr);
    void MesajBilgiExit(bool Sart, const QString &Mesaj, quint16 MesajTipiA = 0, QWidget *Control = nullptr);
    void MesajBilgiExitDs(TDataSet *Ds, bool Sart, const QString &Mesaj, quint16 MesajTipi = 0,
                          QWidget *Control = nullptr);
    bool MesajBilgiExitF(bool Sart, const QString &Mesaj, quint16 MesajTipiA = 0, QWidget *Control = nullptr);
    int MesajGosterONAY(TMesajGosterONAYTipi MsgDrm);
    int MesajYESNO(const QString &Mesaj, int Pos, int Iconx);

    // Runs a user-interface handler: a silent abort ends it quietly, any other error is shown.
    bool guard(const std::function<void()> &handler);

    // Data-set state checks.
    bool DsKontrol(const TDataSet *DataSet, TDsKontrolStateA KontrolDrm) const;
    bool FormClose_DsKontrol(TDataSet *Ds);

    // Focus and component routines.
    void SetFocus(QObject *Comp);
    QObject *ComponentParentBulClass(QObject *ActiveComp, const QMetaObject *CompClass) const;
    void ThemeControlRefresh(QObject *Control);

    // Program folders; each ends with "/".
    QString ProgramDizini() const;
    QString DataDizini() const;
    QString IniDizini() const;
    QString GridDizini() const;
    QString KisayolDizini() const;
    QString FormAyarDizini() const;
    QString RaporIniDizini() const;
    QString TempDizini() const;
    QString RaporDizini() const;
    QString DefDizaynDizini() const;
    QString UtilsDizini() const;

    // Boolean and text routines.
    static QString BooleanToStr(bool Bool, const QString &TrueStr, const QString &FalseStr);
    static bool StrToBoolean(const QString &Str, const QString &TrueStr, const QString &FalseStr,
                             bool Default);
    static QString CutToken(QString &S, QChar Separator);

    // Job-table files; errors (a file that cannot be written or read) are thrown as FileError.
    void JvMemorySaveToFile(TDataSet *MemT, const QString &FileName);
    void JvMemoryLoadFromFile(TDataSet *MemT, const QString &FileName);

    // SQL Server discovery and database lists.
    // Empties aList, then lists the SQL Server instances that the computer's browser reports
    // (SqlServerDiscovery): it waits until one wait of receiveTimeoutMs brings nothing, so no
    // answer leaves the list empty. A socket error (the browser's port reported unreachable) is
    // thrown as SocketError, worded in the program's language; aList then holds what came before
    // it. Waits in a local event loop that takes no user input; the address and port of the
    // browser can be given.
    void FindSQLServers(QStringList &aList, const QHostAddress &address = {}, quint16 port = kSqlBrowserPort,
                        int receiveTimeoutMs = SqlServerDiscovery::kDefaultReceiveTimeoutMs);
    static QString GetLocalIP();
    static QString GetMachine();
    // Fills every combo box with column 0 of the query's rows (after one " " item each when
    // addBlank) and, when given, Values with column 1 (one value per combo box and row). The query
    // is QueryCreate's, so Sql is written in the Firebird dialect. Errors of the database are
    // thrown as SqlQueryError; the combo boxes keep what was added.
    void ComboVeriAktar(TZbConnection &Connection, const QString &Sql, const QList<QComboBox *> &Combos,
                        bool AddBlank, QStringList *Values = nullptr);
    // The same on a Qt connection whose dialect the caller states.
    void ComboVeriAktar(const QSqlDatabase &Connection, TZbConnectionKind Dialect, const QString &Sql,
                        const QList<QComboBox *> &Combos, bool AddBlank, QStringList *Values = nullptr);
    // A new rewriting query attached to Connection; the caller owns it. Unless Sql is blank it is
    // opened, its text (and text parameters) rewritten for the connection's dialect first; errors
    // are thrown as SqlQueryError. The query reads every row when it opens, so a one-way
    // (UniDirectional) query and another one read alike.
    std::unique_ptr<TZbAdQuery> QueryCreate(TZbConnection &Connection, const QString &Sql,
                                            bool UniDirectional);
    // The same on a Qt connection whose dialect the caller states.
    std::unique_ptr<TZbAdQuery> QueryCreate(const QSqlDatabase &Connection, TZbConnectionKind Dialect,
                                            const QString &Sql, bool UniDirectional);

    // Public fields.
    QString DBPath;
    QDateTime ServerDate;
    QObject *Master_DB = nullptr;
    bool ProgramiKapat = false;
    QWidget *K_FiltreForm = nullptr;
    qint16 FormGosterimTipi = 0;
    bool VeritabaniDilIslemi = false;
    QObject *OzelAlanQuery = nullptr;
    QString LoginUserName;
    QString LoginUserPass;
    QString PersonelAdi;
    QString PersonelSoyadi;
    QString PersonelBlKodu;
    bool IsSetupFileExists = false;

signals:
    // Tells the query layer that the Unicode rewriting changed.
    void dbIsUnicodeChanged(bool unicode);

protected:
    bool event(QEvent *e) override;

private:
    TDatabaseType FDatabaseType = dbtFirebird;
    QString FDBUserName;
    QString FDBPassword;
    QString FDBCharSet;
    QString FDBCollate;
    bool FDBIsUnicode = false;
    QString FDBServer;
    QPointer<QObject> FDBNavigator16;
    QPointer<QObject> FDBNavigator32;
    QPointer<TBaseSearch> FFileSearch;
    QString FUpdateError;
    QPointer<QObject> FBalloonHint;
    bool FYetkili = false;
    bool FYetkiliDuzeyi = false;
    quint16 FCevap = 0;
    bool FSoruSor = true;
    quint16 FMesajTipi = 0;
    QTimer *ServerTimer = nullptr;
    quint32 BaslangicSure = 0;

    std::unique_ptr<Prompt> m_prompt;
};

} // namespace zb

// The one general component of the program, set by the main form while it lives.
extern zb::TZbGenelCmp *GenelCmp;
