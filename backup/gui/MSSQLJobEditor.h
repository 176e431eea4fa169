#pragma once

#include "JobEditor.h"
#include "OdbcConnection.h"

#include <QSqlDatabase>

#include <exception>
#include <functional>

namespace zb {
class SqlServerDiscovery;
class TZbDBBtnEdit;
class TZbDBCustomEdit;
} // namespace zb

namespace zb::backup {

// The MS SQL job editor: user, password, instance, authentication and database of the job.
//
// The instance list fills from the SQL Server browser when it first drops down; the search runs in
// the background, so the editor stays usable and entries appear as they answer. The database list
// fills from the chosen instance's "master" database when it drops down, again after every change
// of the instance; the connection carries every value quoted, so no value can add a key of its own.
class TK_MSSQLYedeklemeF : public TJobEditor {
    Q_OBJECT
public:
    static inline const QString kDatabaseListSql =
        QStringLiteral("SELECT NAME FROM SYS.SYSDATABASES WHERE DBID>=5 ORDER BY 1");

    explicit TK_MSSQLYedeklemeF(WindowServices &services, QWidget *parent = nullptr);
    ~TK_MSSQLYedeklemeF() override;

    TZbDBCustomEdit *EditUSER = nullptr;
    TZbDBCustomEdit *EditPAS = nullptr;
    TJobDBComboBox *sComboBox1 = nullptr;   // INSTANCE
    TJobDBCheckBox *sDBCheckBox1 = nullptr; // AUTHENTICATION
    TJobDBComboBox *ComboVT = nullptr;      // KAYNAK_DOSYA
    TZbDBBtnEdit *ZbDBBtnEdit1 = nullptr;   // HEDEF_DIZIN
    TZbDBBtnEdit *ZbDBBtnEdit2 = nullptr;   // HEDEFDIZIN2

    // The list flags (the drop-downs' Tag): 1 once the list is filled (or, for the instances, asked
    // for), 0 while it has to be filled at the next drop-down.
    int instanceListTag() const { return m_instanceTag; }
    int databaseListTag() const { return m_databaseTag; }

    // The search behind the instance list (tests point it at a browser of their own).
    SqlServerDiscovery *discovery() const { return m_discovery; }

    // The connection parameters of the database list, from the record as shown now.
    MsSqlConnectionParams databaseListParams() const;
    // Opens the connection of the database list. The default connects through the FreeTDS ODBC
    // driver with msSqlDatabase; tests may open another database that answers the same query.
    // Throws when the connection cannot be made.
    std::function<QSqlDatabase(const MsSqlConnectionParams &)> openDatabaseListConnection;
    QString connectionName() const { return m_connectionName; }

    // What the two drop-downs do before they open.
    void InstanceListDropDown();
    void DatabaseListDropDown();

protected:
    QWidget *focusOnShow() const override;
    void newRecordStarted() override;

private:
    // Shows in the open instance list that the search runs or that no server answered it.
    void updateInstanceNote(bool listOpen);
    QSqlDatabase openDefaultConnection(const MsSqlConnectionParams &params);
    // The message of a failed database list: the statement, translated, then the driver's text.
    QString databaseListError(const QString &statement, const std::exception &error) const;

    SqlServerDiscovery *m_discovery = nullptr;
    int m_instanceTag = 0;
    int m_databaseTag = 0;
    QString m_connectionName;
};

} // namespace zb::backup
